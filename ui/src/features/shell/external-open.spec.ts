import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { ExternalOpenIntake } from './external-open';
import type { Tab } from './shell-state.svelte';

/** Classifies paths ending in "/" as folders and the rest as images. */
const classify = (args: Record<string, unknown>) => {
  const paths = args.paths as string[];
  return {
    folders: paths.filter((path) => path.endsWith('/')).map((path) => path.slice(0, -1)),
    images: paths.filter((path) => !path.endsWith('/')),
    rejected_count: 0,
  };
};

const legal = { accepted: true };

function intake() {
  const views = {
    browse: { openPath: vi.fn(), openFolderPath: vi.fn() },
    board: { addPaths: vi.fn(), replacePaths: vi.fn(), setSyncPan: vi.fn(), applyView: vi.fn(), firstImagePath: () => null },
  };
  const tabs: Tab[] = [];
  const opener = new ExternalOpenIntake(legal, { stateLoaded: true }, () => views, (tab) => tabs.push(tab));
  return { views, tabs, intake: opener };
}

beforeEach(() => {
  legal.accepted = true;
});

afterEach(() => {
  delete window.lumvexaHost;
});

describe('routing opened paths', () => {
  const nine = Array.from({ length: 11 }, (_, i) => `/${i % 2 ? 'a' : 'b'}/${i}.jpg`);
  it.each([
    // opened paths, tab, Browse call, board paths
    [['/p/1.jpg', '/p/2.jpg', '/p/3.jpg'], 'single', ['openPath', '/p/1.jpg'], null],
    [['/p/1.jpg'], 'single', ['openPath', '/p/1.jpg'], null],
    [['/p/', '/q/1.jpg'], 'single', ['openPath', '/q/1.jpg'], null],
    [['/p/', '/q/'], 'single', ['openFolderPath', '/p'], null],
    [['/p/1.jpg', '', '/q/2.jpg', '/p/1.jpg'], 'multi', null, ['/p/1.jpg', '/q/2.jpg']],
    [nine, 'multi', null, nine.slice(0, 9)],
    [[], null, null, null],
  ] as const)('%j', async (paths, tab, browseCall, boardPaths) => {
    const host = installFakeHost({ classify_external_paths: classify, take_pending_external_open_paths: () => paths });
    const { views, tabs, intake: opener } = intake();
    await opener.drain();
    expect(tabs).toEqual(tab ? [tab] : []);
    if (browseCall) expect(views.browse[browseCall[0]]).toHaveBeenCalledWith(browseCall[1]);
    expect(views.board.replacePaths.mock.calls).toEqual(boardPaths ? [[boardPaths]] : []);
    if (paths.length > 0) expect(host.callsOf('classify_external_paths')[0].paths).not.toContain('');
  });

  it('takes the queue once more however many announcements come during a drain, and not before acceptance', async () => {
    let release = () => {};
    let takes = 0;
    installFakeHost({
      classify_external_paths: classify,
      take_pending_external_open_paths: () => {
        takes += 1;
        return takes === 1 ? new Promise<string[]>((resolve) => (release = () => resolve([]))) : [];
      },
    });
    const { intake: opener } = intake();
    legal.accepted = false;
    await opener.drain();
    expect(takes).toBe(0);

    legal.accepted = true;
    const first = opener.drain();
    await opener.drain();
    await opener.drain();
    release();
    await first;
    expect(takes).toBe(2);
  });
});
