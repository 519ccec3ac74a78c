import { describe, expect, it, vi } from 'vitest';
import type { ImageFailure } from '$lib/records';
import { automationIntake, automationRequest as request, setUpAutomationSpec } from '../shell/fake-automation';
import { fakeViews, type FakeViews } from '../shell/fake-views';
import { PICTURE_WAIT_MS, pictureWarnings } from './pictures';

setUpAutomationSpec();

const damaged: ImageFailure = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };
const tooLarge: ImageFailure = { kind: 'too_large', width: 20000, height: 20000, limit_megapixels: 256 };
const notReadable: ImageFailure = { kind: 'not_readable', width: 0, height: 0, limit_megapixels: 256 };

/** Views whose verdicts come from `failures` by path; a path not in it shows. */
function viewsWith(failures: Record<string, ImageFailure>): FakeViews {
  const views = fakeViews();
  const verdict = (path: string) => Promise.resolve(failures[path] ?? null);
  views.board.verdicts.mockImplementation((paths) => paths.map(verdict));
  views.compare.verdicts.mockImplementation(() => ['/a/text.png', '/b/fine.jpg'].map(verdict));
  const failed = Object.entries(failures).find(([path]) => path.startsWith('/photos/'));
  views.browse.picture.failure = failed ? { path: failed[0], failure: failed[1] } : null;
  return views;
}

describe('a request that opens pictures', () => {
  const failures = { '/a/text.png': damaged, '/a/huge.png': tooLarge, '/photos/locked.jpg': notReadable };
  it.each([
    ['show of an image', { command: 'show', image: '/a/text.png', folder: null, select: null, view: 'fit' }, ['Cannot show text.png: Cannot be decoded']],
    ['board of images', { command: 'board', images: ['/a/fine.jpg', '/a/huge.png', '/a/text.png'], replace: true },
      ['Cannot show huge.png: 20000 × 20000 is larger than the 256-megapixel limit', 'Cannot show text.png: Cannot be decoded']],
    ['compare of a pair', { command: 'compare', a_path: '/a/text.png', b_path: '/b/fine.jpg', mode: 'difference' }, ['Cannot show text.png: Cannot be decoded']],
    ['show of a folder at an image', { command: 'show', image: null, folder: '/photos', select: 'locked.jpg', view: 'fit' }, ['Cannot show locked.jpg: Cannot be read']],
  ])('%s answers ok, naming each picture its view cannot show with the reason', async (_, fields, warnings) => {
    const { run, acks } = automationIntake({ views: viewsWith(failures) });
    await run.run(request(fields));
    expect(acks[0].result).toMatchObject({ ok: true, warnings });
  });

  it('names what its views know within the wait and answers without the rest', async () => {
    vi.useFakeTimers();
    try {
      const never = new Promise<ImageFailure | null>(() => {});
      const answer = pictureWarnings(['/a/slow.png', '/a/text.png'], [never, Promise.resolve(damaged)]);
      await vi.advanceTimersByTimeAsync(PICTURE_WAIT_MS);
      expect(await answer).toEqual(['Cannot show text.png: Cannot be decoded']);
    } finally {
      vi.useRealTimers();
    }
  });
});
