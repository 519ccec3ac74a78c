import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '$lib/fake-host';
import type { CommandName } from '$lib/host';
import type { CompareResult, FolderScanResult, ImageFileEntry } from '$lib/records';
import type { PageMode } from '../settings/settings-state.svelte';
import { FolderCompareState, PIN_TOAST_MS, SCAN_TOAST_MS, historyPopupPlace } from './folder-compare-state.svelte';

// Pins are recorded; the problem each one answers is set by the test.
const pins = vi.hoisted(() => ({ calls: [] as unknown[][], problem: null as string | null }));
vi.mock('../pin/openers', () => ({
  pinViewOrProblem: async (...args: unknown[]) => (pins.calls.push(args), pins.problem ?? { pinId: 'p1' }),
}));

const entry = (folder: string, name: string): ImageFileEntry => ({
  path: `${folder}/${name}`,
  filename: name,
  file_size: 10,
  modified: '',
  modified_unix_nanos: '1',
  content_signature: `sig:${folder}/${name}`,
  is_symlink: false,
  symlink_target_path: null,
});

const listing = (folder: string, count: number) =>
  Array.from({ length: count }, (_, i) => entry(folder, `img${i}.jpg`));

const scan = (images: ImageFileEntry[], extra: Partial<FolderScanResult> = {}): FolderScanResult => ({
  images,
  truncated: false,
  total_seen: images.length,
  limit: 5000,
  ...extra,
});

const metricsFor = (similarity: number): CompareResult => ({
  similarity,
  rms: 1 - similarity,
  width_a: 4,
  height_a: 3,
  width_b: 4,
  height_b: 3,
  norm_width: 4,
  norm_height: 3,
});

interface Call {
  args: Record<string, unknown>;
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
}

type Handlers = Partial<Record<CommandName, (args: Record<string, unknown>) => unknown>>;

/** A host whose `held` commands answer only when the test settles them; others answer at once. */
function controllableHost(folders: Record<string, ImageFileEntry[]>, held: CommandName[] = [], overrides: Handlers = {}) {
  const waiting = new Map<string, Call[]>();
  const hold = (name: string) => (args: Record<string, unknown>) =>
    new Promise((resolve, reject) => {
      const list = waiting.get(name) ?? [];
      waiting.set(name, list);
      list.push({ args, resolve, reject });
    });
  const handlers: Handlers = {
    scan_compare_folder: ({ folder }) => scan(folders[folder as string] ?? []),
    get_folder_position: () => null,
    add_history: () => null,
    set_folder_position: () => null,
    scan_tree_children: () => [],
    get_file_identity: ({ path }) => ({ path, content_signature: `sig:${path}` }),
    prepare_compare_pair: ({ jobId }) => ({ job_id: jobId, pair_key: '', metrics: metricsFor(1) }),
    cancel_compare_job: () => null,
    get_history: () => ({ single_folder_history: [], compare_a_history: [], compare_b_history: [] }),
  };
  Object.assign(handlers, overrides);
  for (const name of held) handlers[name] = hold(name);
  const host = installFakeHost(handlers);
  return { host, waiting: (name: CommandName) => waiting.get(name) ?? [] };
}

function settings(pageMode: PageMode = 'sync') {
  return {
    pageMode,
    pinMaxEdge: 480,
    setPageMode(mode: PageMode) {
      this.pageMode = mode;
    },
  };
}

const fakeImage = { naturalWidth: 4, naturalHeight: 3 } as HTMLImageElement;
const loadImage = vi.fn(async () => ({ image: fakeImage, rgbReadable: true }));

function newState(pageMode: PageMode = 'sync', onsave = vi.fn()) {
  return new FolderCompareState({ settings: settings(pageMode), onsave, loadImage });
}

const settle = async () => {
  for (let i = 0; i < 20; i++) await Promise.resolve();
};

const positions = (host: FakeHost) => host.callsOf('set_folder_position').map((args) => args.filename);

afterEach(() => {
  delete window.lumvexaHost;
  vi.useRealTimers();
});

describe('loading folders', () => {
  beforeEach(() => loadImage.mockClear());

  it('starts at the remembered file and carries the position over to the other side in sync', async () => {
    const folders = { '/a': listing('/a', 10), '/b': listing('/b', 5) };
    for (const [mode, expectedB] of [['sync', 4], ['a-only', 2]] as const) {
      const { host } = controllableHost(folders, [], {
        get_folder_position: ({ category }) => (category === 'compare_a' ? 'img7.jpg' : null),
      });
      const state = newState(mode);
      await state.loadSide('B', '/b', 2);
      await state.loadSide('A', '/a');
      expect([state.a.index, state.b.index], mode).toEqual([7, expectedB]);
      expect(host.callsOf('add_history')).toEqual([
        { category: 'compare_b', folder: '/b' },
        { category: 'compare_a', folder: '/a' },
      ]);
    }
  });

  it('records no position before the list arrives, nor for a folder whose scan failed', async () => {
    const folders = { '/a': listing('/a', 3), '/b': listing('/b', 3) };
    const { host, waiting } = controllableHost(folders, ['scan_compare_folder']);
    const state = newState();
    const first = state.loadSide('A', '/a');
    await settle();
    expect(state.a.folder).toBe('/a');
    expect(positions(host)).toEqual([]);
    waiting('scan_compare_folder')[0].resolve(scan(folders['/a']));
    await first;
    expect(positions(host)).toEqual(['img0.jpg']);
    state.stepPair(1);
    expect(positions(host)).toEqual(['img0.jpg', 'img1.jpg']);

    const failing = state.loadSide('A', '/b');
    await settle();
    waiting('scan_compare_folder')[1].reject(new Error('scan_failed'));
    await expect(failing).rejects.toThrow('scan_failed');
    // The side names the new folder over its previous list; nothing is recorded for either.
    expect([state.a.folder, state.a.images.length, state.a.index]).toEqual(['/b', 3, 1]);
    state.stepPair(1);
    expect(positions(host)).toEqual(['img0.jpg', 'img1.jpg']);
  });

  it('drops the answers of a superseded load', async () => {
    const folders = { '/old': listing('/old', 2), '/new': listing('/new', 4) };
    const { waiting } = controllableHost(folders, ['scan_compare_folder']);
    const state = newState();
    const older = state.loadSide('A', '/old');
    const newer = state.loadSide('A', '/new');
    await settle();
    const [oldScan, newScan] = waiting('scan_compare_folder');
    newScan.resolve(scan(folders['/new']));
    await newer;
    oldScan.resolve(scan(folders['/old']));
    expect(await older).toEqual([]);
    expect([state.a.folder, state.a.images.length]).toEqual(['/new', 4]);
  });

  it('announces a cut list only when scanning with subfolders', async () => {
    vi.useFakeTimers();
    const cut = scan(listing('/t', 2), { truncated: true, total_seen: 12000, limit: 5000 });
    controllableHost({}, [], { scan_compare_folder: () => cut });
    const state = newState();
    await state.loadSide('A', '/t');
    expect(state.scanToast).toBeNull();
    await state.toggleScope();
    expect(state.scope).toBe('recursive');
    expect(state.scanToast).toEqual({ count: 5000, total: 12000 });
    vi.advanceTimersByTime(SCAN_TOAST_MS);
    expect(state.scanToast).toBeNull();
  });

  it('opens a dropped image, staying put when two entries bear its name', async () => {
    const twins = [entry('/p/x', 'b.jpg'), entry('/p/y', 'b.jpg'), entry('/p', 'c.jpg')];
    controllableHost({ '/p': twins });
    const state = newState();
    await state.openPathInSide('/p/c.jpg', 'B');
    expect(state.b.index).toBe(2);
    await state.openPathInSide('/p/b.jpg', 'B');
    expect(state.b.index).toBe(0);
  });
});

describe('automation calls', () => {
  it.each([
    ['a path without a folder', 'a.jpg', '/b/img0.jpg', 'Image path has no folder: a.jpg'],
    ['a file missing from its folder', '/a/img0.jpg', '/b/gone.jpg', 'Image not found in its folder: /b/gone.jpg'],
  ])('a temporary pair with %s fails, naming it', async (_name, pathA, pathB, message) => {
    controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) });
    const state = newState('a-only');
    await expect(state.openTemporaryPair(pathA, pathB, 'diff')).rejects.toThrow(message);
    expect(state.compareMode).toBe('side-by-side');
  });

  it('opens a temporary pair in sync mode with its compare mode', async () => {
    controllableHost({ '/a': listing('/a', 3), '/b': listing('/b', 3) });
    const state = newState('b-only');
    await state.openTemporaryPair('/a/img2.jpg', '/b/img1.jpg', 'overlay');
    expect([state.a.index, state.b.index, state.compareMode, state.pageMode]).toEqual([2, 1, 'overlay', 'sync']);
  });

  it('opens two folders afresh at their first images, whatever is remembered', async () => {
    const { host } = controllableHost({ '/a': listing('/a', 3), '/b': listing('/b', 2) }, [], {
      get_folder_position: () => 'img2.jpg',
    });
    const state = newState();
    await state.openDirectoriesForAutomation('/a', '/b', 'diff');
    expect([state.a.index, state.b.index, state.compareMode]).toEqual([0, 0, 'diff']);
    await expect(state.openDirectoriesForAutomation('', '/b')).rejects.toThrow('Folder A is not given');
    expect(host.callsOf('scan_compare_folder')).toHaveLength(2);
  });
});

describe('comparisons', () => {
  it('keeps at most one job running through ten fast pair changes; the figure is the shown pair’s', async () => {
    const folders = { '/a': listing('/a', 12), '/b': listing('/b', 12) };
    const { host, waiting } = controllableHost(folders, ['prepare_compare_pair']);
    const state = newState();
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    const jobs = () => waiting('prepare_compare_pair');
    expect(jobs()).toHaveLength(1);
    for (let i = 0; i < 10; i++) state.stepPair(1);
    await settle();
    // The first job is still running: nothing new started, and it was told to stop.
    expect(jobs()).toHaveLength(1);
    expect(host.callsOf('cancel_compare_job')).toEqual([{ jobId: 1 }]);
    jobs()[0].reject(new Error('cancelled'));
    await settle();
    expect(jobs()).toHaveLength(2);
    expect(jobs()[1].args).toMatchObject({ pathA: '/a/img10.jpg', pathB: '/b/img10.jpg', jobId: 2 });
    expect(state.metrics).toBeNull();
    // An answer for a pair no longer shown is dropped; the shown pair's answer counts.
    state.stepPair(1);
    jobs()[1].resolve({ job_id: 2, metrics: metricsFor(0.5) });
    await settle();
    expect(state.metrics).toBeNull();
    jobs()[2].resolve({ job_id: 3, metrics: metricsFor(0.9) });
    await settle();
    expect(state.metrics?.similarity).toBe(0.9);
    expect(jobs()[2].args).toMatchObject({ pathA: '/a/img11.jpg', pathB: '/b/img11.jpg' });
  });

  it('runs the job again when only the compare mode changes', async () => {
    const { host } = controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) });
    const state = newState();
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    await settle();
    expect(state.metrics?.similarity).toBe(1);
    state.setCompareMode('diff');
    expect(state.metrics).toBeNull();
    await settle();
    expect(state.metrics?.similarity).toBe(1);
    expect(host.callsOf('prepare_compare_pair').map((args) => args.jobId)).toEqual([1, 2]);
  });

  it('cancels the running job when a side is cleared', async () => {
    const { host } = controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) }, ['prepare_compare_pair']);
    const state = newState();
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    state.clearSide('B');
    expect(host.callsOf('cancel_compare_job')).toEqual([{ jobId: 1 }]);
    expect(state.b.folder).toBe('');
  });
});

describe('pictures', () => {
  // Copies stand 100 pixels wide; the file itself is 4000 × 3000.
  const sized = (width: number, height: number) => ({ naturalWidth: width, naturalHeight: height }) as HTMLImageElement;
  const loadByUrl = vi.fn(async (url: string) => ({
    image: url.includes('lumvexaFit') ? sized(100, 75) : sized(4000, 3000),
    rgbReadable: true,
  }));

  it('draws copies scaled for the panes and loads the files only for true pixels', async () => {
    controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) }, [], {
      prepare_compare_pair: ({ jobId }) => ({
        job_id: jobId,
        pair_key: '',
        metrics: { ...metricsFor(0.5), width_a: 3000, height_a: 4000, width_b: 4000, height_b: 3000 },
      }),
    });
    const state = new FolderCompareState({ settings: settings(), loadImage: loadByUrl });
    for (const letter of ['A', 'B'] as const) state.setPane(letter, null, { width: 500, height: 400 });
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    await settle();
    expect(loadByUrl.mock.calls.map(([url]) => url.replace(/^.*\/|\?lumvexaSig=[^&]*/g, ''))).toEqual([
      'img0.jpg&lumvexaFit=512',
      'img0.jpg&lumvexaFit=512',
    ]);
    // The comparison's sizes stand for the files', turned as the copies are drawn.
    expect([state.a.naturalSize, state.b.naturalSize]).toEqual([
      { width: 4000, height: 3000 },
      { width: 4000, height: 3000 },
    ]);

    // At fit nothing more loads; the pointer over a pane fetches both files before any colour shows.
    state.syncSources();
    expect(loadByUrl).toHaveBeenCalledTimes(2);
    state.hoverPane('A', { x: 250, y: 200 });
    expect(state.readout).toBeNull();
    state.syncSources();
    await settle();
    expect(loadByUrl.mock.calls.slice(2).map(([url]) => url.includes('lumvexaFit'))).toEqual([false, false]);
    expect(state.a.image?.naturalWidth).toBe(4000);
    expect(state.readout).not.toBeNull();

    // The next pair starts from copies again.
    state.stepPair(1);
    await settle();
    expect(loadByUrl.mock.calls.at(-1)?.[0]).toContain('img1.jpg?lumvexaSig');
    expect(loadByUrl.mock.calls.at(-1)?.[0]).toContain('lumvexaFit');
  });

  it('learns the size from the file itself before showing one side at actual size', async () => {
    controllableHost({ '/a': listing('/a', 1) });
    const state = new FolderCompareState({ settings: settings(), loadImage: loadByUrl });
    state.setPane('A', null, { width: 500, height: 400 });
    await state.loadSide('A', '/a');
    await settle();
    state.actualSize();
    expect(state.zoom).toBe(1);
    state.syncSources();
    await settle();
    expect(state.a.image?.naturalWidth).toBe(4000);
    expect(state.paneGeometry('A')?.displayScale).toBeCloseTo(1);
  });
});

describe('keys', () => {
  const key = (key: string, init: KeyboardEventInit = {}) => new KeyboardEvent('keydown', { key, cancelable: true, ...init });

  it('steps pairs and fits, but not while typing, in a modal, or with Ctrl, Meta or Alt', async () => {
    controllableHost({ '/a': listing('/a', 5), '/b': listing('/b', 5) });
    const state = newState();
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    for (const [name, init] of [['ArrowRight', {}], [' ', {}], ['ArrowDown', {}]] as const) {
      const event = key(name, init);
      state.handleKey(event);
      expect(event.defaultPrevented).toBe(true);
    }
    expect(state.a.index).toBe(3);
    state.handleKey(key('Backspace'));
    expect(state.a.index).toBe(2);

    for (const init of [{ ctrlKey: true }, { metaKey: true }, { altKey: true }]) state.handleKey(key('ArrowRight', init));
    const field = document.body.appendChild(document.createElement('input'));
    field.focus();
    state.handleKey(key('ArrowRight'));
    field.remove();
    const modal = document.body.appendChild(document.createElement('div'));
    modal.setAttribute('aria-modal', 'true');
    state.handleKey(key('ArrowRight'));
    modal.remove();
    expect(state.a.index).toBe(2);
  });
});

describe('directory groups', () => {
  it('steps both sides to their next sibling folders, at their first images', async () => {
    const children = (parent: string, names: string[]) =>
      names.map((name) => ({ entry_type: 'folder', path: `${parent}/${name}`, name, has_images: true, file_size: 0 }));
    const folders = { '/a/1': listing('/a/1', 3), '/a/2': listing('/a/2', 3), '/b/x1': listing('/b/x1', 3), '/b/x2': listing('/b/x2', 1) };
    const { host } = controllableHost(folders, [], {
      scan_tree_children: ({ folder }) => (folder === '/a' ? children('/a', ['2', '1']) : children('/b', ['x1', 'x2'])),
    });
    const state = newState();
    await state.loadSide('A', '/a/1', 2);
    await state.loadSide('B', '/b/x1', 2);
    await settle();
    expect([state.canStepGroup(1), state.canStepGroup(-1)]).toEqual([true, false]);
    await state.stepGroup(1);
    await settle();
    expect([state.a.folder, state.b.folder, state.a.index, state.b.index]).toEqual(['/a/2', '/b/x2', 0, 0]);
    expect(state.canStepGroup(1)).toBe(false);
    expect(host.callsOf('scan_compare_folder').at(-1)).toMatchObject({ folder: '/b/x2', recursive: false, limit: 5000 });
  });
});

describe('full screen', () => {
  it('hands the viewer the present images, starting at the chosen side', async () => {
    controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) });
    const state = newState();
    await state.loadSide('B', '/b');
    expect(state.fullscreenSession('B')).toMatchObject({ images: [{ path: '/b/img0.jpg' }], currentIndex: 0 });
    await state.loadSide('A', '/a');
    expect(state.fullscreenSession('B')).toEqual({
      images: [state.a.current, state.b.current],
      currentIndex: 1,
      mode: 'manual',
      running: false,
      interval: 3,
      rotationDeg: 0,
      flippedHorizontal: false,
      flippedVertical: false,
      simple: true,
      pinMaxEdge: 480,
    });
    expect(state.fullscreenSession('A').currentIndex).toBe(0);
  });
});

describe('history popup', () => {
  it('opens below its button within the window', () => {
    const button = { left: 300, right: 324, top: 40, bottom: 64 } as DOMRect;
    expect(historyPopupPlace(button, { width: 1200, height: 800 })).toEqual({
      style: 'left: 236px; top: 70px; width: 920px; max-height: 710px;',
      bounds: { left: 236, right: 1156, top: 40, bottom: 70 },
    });
    expect(historyPopupPlace(button, { width: 600, height: 200 }).style).toBe(
      'left: 20px; top: 70px; width: 560px; max-height: 160px;',
    );
  });
});

describe('pinning a pane', () => {
  it.each([
    ['compare-a', 'side-by-side', null, 'compare-a', 'img0.jpg'],
    ['compare-b', 'side-by-side', null, 'compare-b', 'img0.jpg'],
    ['compare-result', 'diff', null, 'compare-b', 'Difference'],
    ['compare-result', 'overlay', 'pin.errorCreate', 'compare-b', 'Overlay'],
  ] as const)('%s in %s', async (source, mode, problem, kind, title) => {
    vi.useFakeTimers();
    controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) });
    const state = newState();
    const canvases = { A: document.createElement('canvas'), B: document.createElement('canvas') };
    for (const letter of ['A', 'B'] as const) state.setPane(letter, canvases[letter], { width: 440, height: 320 });
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    state.setCompareMode(mode);
    await vi.advanceTimersByTimeAsync(0);
    pins.calls.length = 0;
    pins.problem = problem;
    const letter = kind === 'compare-a' ? 'A' : 'B';
    expect(state.canPin(letter)).toBe(true);
    expect(await state.pinCurrentSource(source, { opacity: 0.5 })).toEqual(problem ? null : { pinId: 'p1' });
    expect(pins.calls).toEqual([
      [canvases[letter], { x: 20, y: 10, width: 400, height: 300 }, kind, title, { opacity: 0.5, maxEdge: 480 }, `Failed to pin compare pane ${letter}`],
    ]);
    expect(state.pinToast).toBe(problem);
    await vi.advanceTimersByTimeAsync(PIN_TOAST_MS);
    expect(state.pinToast).toBeNull();
  });

  it('waits for the images on their way', async () => {
    controllableHost({ '/a': listing('/a', 1), '/b': listing('/b', 1) });
    let arrive = () => {};
    const arrived = new Promise<void>((resolve) => (arrive = resolve));
    const state = new FolderCompareState({
      settings: settings(),
      loadImage: async () => (await arrived, { image: fakeImage, rgbReadable: true }),
    });
    for (const letter of ['A', 'B'] as const) state.setPane(letter, document.createElement('canvas'), { width: 440, height: 320 });
    await state.openTemporaryPair('/a/img0.jpg', '/b/img0.jpg');
    pins.calls.length = 0;
    pins.problem = null;
    const pinned = state.pinCurrentSource('compare-b');
    await settle();
    expect(pins.calls).toEqual([]);
    arrive();
    expect(await pinned).toEqual({ pinId: 'p1' });
  });
});
