import { afterEach, describe, expect, it } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import type { TextKey } from '$lib/i18n';
import { ExternalOpenIntake } from './external-open';
import { fakeViews, type FakeViews } from './fake-views';

function intake(classified: { folders: string[]; images: string[] }, queue: string[][] = [], classify = () => ({ ...classified, rejected_count: 0 })) {
  const host = installFakeHost({
    classify_external_paths: classify,
    take_pending_external_open_paths: () => queue.shift() ?? [],
    'window:show': () => null,
    'window:focus': () => null,
  });
  const views = fakeViews();
  const tabs: string[] = [];
  const reported: [unknown, TextKey][] = [];
  const routed = new ExternalOpenIntake({
    accepted: () => true,
    stateLoaded: () => true,
    views: () => views,
    switchTab: (tab) => tabs.push(tab),
    reportError: (error, key) => reported.push([error, key]),
  });
  return { host, routed, views, tabs, reported };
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
  ])('%s, then the main window comes forward', async (_, folders, images, tab, operation, argument) => {
    const { host, routed, views, tabs } = intake({ folders, images });
    await routed.route(['x']);
    expect(tabs).toEqual([tab]);
    const calls = { ...views.browse, ...views.board }[operation as 'openPath'].mock.calls;
    expect(calls).toEqual([[argument]]);
    expect(host.calls.slice(-2).map(([name]) => name)).toEqual(['window:show', 'window:focus']);
  });

  it('opens nothing and leaves the window alone when nothing is an image or a folder', async () => {
    const { host, routed, views, tabs } = intake({ folders: [], images: [] });
    await routed.route(['/notes.txt']);
    expect(tabs).toEqual([]);
    expect(views.browse.openFolderPath).not.toHaveBeenCalled();
    expect(host.callsOf('window:show')).toEqual([]);
  });

  it('sends at most nine images to the board and drops duplicate and empty paths before classifying', async () => {
    const images = Array.from({ length: 12 }, (_, i) => `/f${i}/x.jpg`);
    const { host, routed, views } = intake({ folders: [], images });
    await routed.route(['/p', '', '/p', '/q']);
    expect(host.callsOf('classify_external_paths')).toEqual([{ paths: ['/p', '/q'] }]);
    expect(views.board.replacePaths.mock.calls[0][0]).toHaveLength(9);
  });

  it.each([
    ['the paths cannot be told apart', () => { throw new Error('no answer'); }, () => {}],
    ['Browse cannot read the folder', undefined, (views: FakeViews) => views.browse.openFolderPath.mockRejectedValueOnce(new Error('permission_denied: /b'))],
  ])('reports a batch it cannot open, in the main window brought forward, when %s', async (_, classify, breakViews) => {
    const { host, routed, views, reported } = intake({ folders: ['/b'], images: [] }, [['/b']], classify);
    breakViews(views);
    await routed.drain();
    expect(reported).toEqual([[expect.any(Error), 'app.externalOpenFailed']]);
    expect(host.calls.slice(-2).map(([name]) => name)).toEqual(['window:show', 'window:focus']);
  });

  it('takes the queue exactly once more when announcements arrive during a drain', async () => {
    const { host, routed, views } = intake({ folders: [], images: ['/a/1.jpg'] }, [['/a/1.jpg'], ['/a/1.jpg']]);
    const first = routed.drain();
    void routed.drain();
    void routed.drain();
    await first;
    expect(host.callsOf('take_pending_external_open_paths')).toHaveLength(2);
    expect(views.browse.openPath).toHaveBeenCalledTimes(2);
  });
});
