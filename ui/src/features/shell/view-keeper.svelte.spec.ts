import { afterEach, describe, expect, it, vi } from 'vitest';
import { flushSync } from 'svelte';
import { installFakeHost } from '$lib/fake-host';
import type { KeepsView } from '$lib/kept-view';
import { readKeptView, ViewKeeper } from './view-keeper.svelte';

/** A workspace whose kept view the test sets, recording what it is asked to show again. */
class FakeWorkspace<T> implements KeepsView<T> {
  #view = $state.raw<T | null>(null);
  restored: T[] = [];
  failure: Error | null = null;
  get keptView() {
    return this.#view;
  }
  set(view: T | null) {
    this.#view = view;
  }
  async restoreView(view: T) {
    this.restored.push(view);
    if (this.failure) throw this.failure;
  }
}

const BROWSE = { folder: '/photos', path: '/photos/b.jpg', zoom: 2, pan: { x: 4, y: -3 } };
const COMPARE = {
  scope: 'recursive' as const,
  mode: 'overlay' as const,
  a: { folder: '/a', path: '/a/1.jpg' },
  b: { folder: '/b', path: '' },
  zoom: 1,
  pan: { x: 0, y: 0 },
};

function workspaces() {
  return {
    browse: new FakeWorkspace<typeof BROWSE>(),
    compare: new FakeWorkspace<typeof COMPARE>(),
    board: new FakeWorkspace<string[]>(),
  };
}

afterEach(() => {
  delete window.lumvexaHost;
});

describe('reading a kept view back', () => {
  it.each([
    ['nothing', null, null],
    ['a list', [1], null],
    ['workspaces with nothing to show', { browse: { folder: '' }, compare: { a: {}, b: null }, board: [] }, null],
    [
      'fields of the wrong kind as their defaults',
      { browse: { folder: '/f', path: 7, zoom: 'big', pan: { x: '1' } }, board: ['/x.png', 3, ''] },
      { browse: { folder: '/f', path: '', zoom: 1, pan: { x: 0, y: 0 } }, compare: null, board: ['/x.png'] },
    ],
    ['a zoom beyond its bounds, within them', { browse: { folder: '/f', zoom: 1e9 } }, { browse: { folder: '/f', path: '', zoom: 100, pan: { x: 0, y: 0 } }, compare: null, board: null }],
    ['a whole view unchanged', { browse: BROWSE, compare: COMPARE, board: ['/x.png'] }, { browse: BROWSE, compare: COMPARE, board: ['/x.png'] }],
  ])('%s', (_, value, expected) => {
    expect(readKeptView(value)).toEqual(expected);
  });
});

describe('keeping the view', () => {
  it('a normal start shows nothing, and every change of the view is kept once', async () => {
    const host = installFakeHost({ 'window:take-view': () => null, 'window:keep-view': () => null });
    const views = workspaces();
    const keeper = new ViewKeeper(() => views, vi.fn());
    await keeper.restore();
    expect([views.browse.restored, views.compare.restored, views.board.restored]).toEqual([[], [], []]);
    keeper.start();
    flushSync();
    expect(host.callsOf('window:keep-view')).toEqual([{ view: { browse: null, compare: null, board: null } }]);

    // Changes of one update go together; an update back to the view last kept sends nothing.
    views.browse.set({ ...BROWSE, zoom: 1.15 });
    views.browse.set(BROWSE);
    flushSync();
    views.board.set(['/x.png']);
    flushSync();
    views.board.set(['/x.png']);
    flushSync();
    expect(host.callsOf('window:keep-view').slice(1)).toEqual([
      { view: { browse: BROWSE, compare: null, board: null } },
      { view: { browse: BROWSE, compare: null, board: ['/x.png'] } },
    ]);
    keeper.destroy();
    views.board.set([]);
    flushSync();
    expect(host.callsOf('window:keep-view')).toHaveLength(3);
  });

  it('shows the view taken back in each workspace, a failed Browse folder reported as by hand', async () => {
    installFakeHost({ 'window:take-view': () => ({ browse: BROWSE, compare: COMPARE, board: ['/x.png'] }) });
    const views = workspaces();
    views.browse.failure = new Error('not_found: /photos');
    const reportError = vi.fn();
    await new ViewKeeper(() => views, reportError).restore();
    expect([views.browse.restored, views.compare.restored, views.board.restored]).toEqual([[BROWSE], [COMPARE], [['/x.png']]]);
    expect(reportError).toHaveBeenCalledWith(views.browse.failure, 'single.directoryLoadFailed');
  });
});
