import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { ExternalOpenIntake } from './external-open';

function intake(classified: { folders: string[]; images: string[] }, queue: string[][] = []) {
  const host = installFakeHost({
    classify_external_paths: () => ({ ...classified, rejected_count: 0 }),
    take_pending_external_open_paths: () => queue.shift() ?? [],
  });
  const browse = { openPath: vi.fn(), openFolderPath: vi.fn() };
  const board = { addPaths: vi.fn(), replacePaths: vi.fn() };
  const switchTab = vi.fn();
  const routed = new ExternalOpenIntake({ accepted: () => true, views: () => ({ browse, board }), switchTab });
  return { host, routed, browse, board, switchTab };
}

afterEach(() => {
  delete window.lumvexaHost;
});

describe('opening paths from outside', () => {
  it.each([
    ['images of one folder open the first in Browse', [], ['/a/1.jpg', '/a/2.jpg', '/a/3.jpg'], 'single', 'openPath', '/a/1.jpg'],
    ['a folder and an image open the image', ['/b'], ['/a/1.jpg'], 'single', 'openPath', '/a/1.jpg'],
    ['folders alone open the first folder', ['/b', '/c'], [], 'single', 'openFolderPath', '/b'],
    ['images of two folders go to the board', [], ['/a/1.jpg', '/b/2.jpg', '/a/1.jpg', ''], 'multi', 'replacePaths', ['/a/1.jpg', '/b/2.jpg']],
  ])('%s', async (_, folders, images, tab, operation, argument) => {
    const { routed, browse, board, switchTab } = intake({ folders, images });
    await routed.route(['x']);
    expect(switchTab).toHaveBeenCalledWith(tab);
    const calls = { ...browse, ...board }[operation as 'openPath'].mock.calls;
    expect(calls).toEqual([[argument]]);
  });

  it('sends at most nine images to the board and drops duplicate and empty paths before classifying', async () => {
    const images = Array.from({ length: 12 }, (_, i) => `/f${i}/x.jpg`);
    const { host, routed, board } = intake({ folders: [], images });
    await routed.route(['/p', '', '/p', '/q']);
    expect(host.callsOf('classify_external_paths')).toEqual([{ paths: ['/p', '/q'] }]);
    expect(board.replacePaths.mock.calls[0][0]).toHaveLength(9);
  });

  it('takes the queue exactly once more when announcements arrive during a drain', async () => {
    const { host, routed, browse } = intake({ folders: [], images: ['/a/1.jpg'] }, [['/a/1.jpg'], ['/a/1.jpg']]);
    const first = routed.drain();
    void routed.drain();
    void routed.drain();
    await first;
    expect(host.callsOf('take_pending_external_open_paths')).toHaveLength(2);
    expect(browse.openPath).toHaveBeenCalledTimes(2);
  });
});
