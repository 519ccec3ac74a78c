import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { FakeHost } from '$lib/fake-host';
import { FolderCompareState, SCAN_TOAST_MS } from './folder-compare-state.svelte';
import { firstJobOfPage } from './comparison-queue';
import { controllableHost, entry, listing, loadImage, metricsFor, newState, scan, settings, settle } from './fake-folders';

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
    waiting('scan_compare_folder')[1].reject(new Error('permission_denied: read_dir: Permission denied'));
    await expect(failing).rejects.toThrow('permission_denied');
    // The side names the new folder, empty, with the reason; nothing is recorded for it.
    expect([state.a.folder, state.a.images.length, state.a.folderError]).toEqual(['/b', 0, 'single.directoryAccessDenied']);
    state.stepPair(1);
    expect(positions(host)).toEqual(['img0.jpg', 'img1.jpg']);

    // A folder listed again clears the reason and says how many images the listing could not take.
    const listed = state.loadSide('A', '/b');
    await settle();
    waiting('scan_compare_folder')[2].resolve(scan(folders['/b'], { total_seen: 5, unlisted: 2 }));
    await listed;
    expect([state.a.folderError, state.a.images.length, state.a.unlisted]).toEqual(['', 3, 2]);
  });

  it('says that a folder chosen from the history is gone, and lets the history forget it', async () => {
    const { host } = controllableHost({ '/b': listing('/b', 3) }, [], {
      scan_compare_folder: ({ folder }) => {
        if (folder === '/gone') throw new Error('not_found: metadata: No such file or directory (os error 2)');
        return scan(listing('/b', 3));
      },
    });
    const state = newState();
    await state.loadSide('B', '/b');
    await state.chooseHistory('A', { folder: '/gone' });
    expect([state.a.folder, state.a.images.length, state.a.folderError, state.b.images.length]).toEqual(['/gone', 0, 'single.folderGone', 3]);
    expect(host.callsOf('add_history')).toEqual([
      { category: 'compare_b', folder: '/b' },
      { category: 'compare_a', folder: '/gone' },
    ]);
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
    await expect(state.openTemporaryPair(pathA, pathB, 'difference')).rejects.toThrow(message);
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
    await state.openDirectoriesForAutomation('/a', '/b', 'difference');
    expect([state.a.index, state.b.index, state.compareMode]).toEqual([0, 0, 'difference']);
    await expect(state.openDirectoriesForAutomation('', '/b')).rejects.toThrow('Folder A is not given');
    expect(host.callsOf('scan_compare_folder')).toHaveLength(2);
  });
});

describe('keeping the view', () => {
  it('loads the kept folders, selects the kept pair and takes the zoom back once it shows', async () => {
    const { host } = controllableHost({ '/a': listing('/a', 3), '/b': listing('/b', 4) }, [], {
      get_folder_position: () => 'img0.jpg',
    });
    const state = newState('a-only');
    expect(state.keptView).toBeNull();
    state.setPane('A', null, { width: 400, height: 300 });
    state.setPane('B', null, { width: 400, height: 300 });
    const kept = {
      scope: 'current' as const,
      mode: 'difference' as const,
      a: { folder: '/a', path: '/a/img2.jpg' },
      b: { folder: '/b', path: '/b/img3.jpg' },
      zoom: 2,
      pan: { x: 10, y: -5 },
    };
    await state.restoreView(kept);
    expect([state.a.index, state.b.index, state.compareMode]).toEqual([2, 3, 'difference']);
    await settle();
    expect(state.keptView).toEqual(kept);
    expect(state.metrics?.similarity).toBe(1);
    expect(host.callsOf('prepare_compare_pair').at(-1)).toMatchObject({ pathA: '/a/img2.jpg', pathB: '/b/img3.jpg' });
  });

  it('leaves a side whose kept folder is gone empty, as a folder chosen from the history', async () => {
    controllableHost({ '/b': listing('/b', 2) }, [], {
      scan_compare_folder: ({ folder }) => {
        if (folder === '/gone') throw new Error('not_found: /gone');
        return scan(listing('/b', 2));
      },
    });
    const state = newState();
    const side = (folder: string, path: string) => ({ folder, path });
    await state.restoreView({ scope: 'current', mode: 'overlay', a: side('/gone', '/gone/x.jpg'), b: side('/b', '/b/img1.jpg'), zoom: 2, pan: { x: 0, y: 0 } });
    await settle();
    expect([state.a.images.length, state.b.index, state.panes.zoom]).toEqual([0, 1, 1]);
  });
});

describe('comparisons', () => {
  it('runs the job again when only the compare mode changes', async () => {
    const { host } = controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) });
    const state = newState();
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    await settle();
    expect(state.metrics?.similarity).toBe(1);
    state.setCompareMode('difference');
    expect(state.metrics).toBeNull();
    await settle();
    expect(state.metrics?.similarity).toBe(1);
    const [first, second] = host.callsOf('prepare_compare_pair').map((args) => Number(args.jobId));
    expect([second - first, first]).toEqual([1, firstJobOfPage()]);
  });

  it('names the side whose picture its comparison found damaged, and answers its verdicts once the comparison settles', async () => {
    const damaged = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };
    // Folders of its own: the page's metadata cache outlives a test. The comparison's decode is the
    // one that finds the damage.
    let decoded = false;
    const { waiting } = controllableHost({ '/judged': listing('/judged', 2), '/fine': listing('/fine', 2) }, ['prepare_compare_pair'], {
      get_metadata: ({ path }) => ({ path, width: 4, height: 3, failure: decoded && path === '/judged/img0.jpg' ? damaged : null }),
    });
    const state = newState();
    await state.loadSide('A', '/judged');
    await state.loadSide('B', '/fine');
    await settle();
    let answered = false;
    const verdicts = Promise.all(state.verdicts()).finally(() => (answered = true));
    await settle();
    expect([state.a.image !== null, state.b.image !== null, answered]).toEqual([true, true, false]);

    decoded = true;
    waiting('prepare_compare_pair').at(-1)!.reject(new Error('Cannot be decoded'));
    expect(await verdicts).toEqual([damaged, null]);
    expect([state.a.image, state.a.failure, state.b.failure, state.metrics, state.comparisonFailed]).toEqual([null, damaged, null, null, true]);

    // The next pair has its figures again.
    state.stepPair(1);
    expect(state.comparisonFailed).toBe(false);
    await settle();
    const job = waiting('prepare_compare_pair').at(-1)!;
    job.resolve({ job_id: job.args.jobId, pair_key: '', metrics: metricsFor(0.5) });
    expect(await Promise.all(state.verdicts())).toEqual([null, null]);
    expect([state.metrics?.similarity, state.comparisonFailed]).toEqual([0.5, false]);
  });

  it('cancels the running job when a side is cleared', async () => {
    const { host } = controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) }, ['prepare_compare_pair']);
    const state = newState();
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    state.clearSide('B');
    expect(host.callsOf('cancel_compare_job')).toEqual([{ jobId: firstJobOfPage() }]);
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
        metrics: { ...metricsFor(0.5), width_a: 4000, height_a: 3000, width_b: 4000, height_b: 3000 },
      }),
    });
    const state = new FolderCompareState({ settings: settings(), reportError: vi.fn(), loadImage: loadByUrl });
    for (const letter of ['A', 'B'] as const) state.setPane(letter, null, { width: 500, height: 400 });
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    await settle();
    expect(loadByUrl.mock.calls.map(([url]) => url.replace(/^.*\/|\?lumvexaSig=[^&]*/g, ''))).toEqual([
      'img0.jpg&lumvexaFit=512',
      'img0.jpg&lumvexaFit=512',
    ]);
    // The comparison's sizes stand for the files' while the copies are drawn.
    expect([state.a.naturalSize, state.b.naturalSize]).toEqual([
      { width: 4000, height: 3000 },
      { width: 4000, height: 3000 },
    ]);

    // At fit nothing more loads; the pointer over a pane fetches both files before any colour shows.
    state.syncSources();
    expect(loadByUrl).toHaveBeenCalledTimes(2);
    state.inspector.togglePickMode();
    state.input.hoverPane('A', { x: 250, y: 200 });
    expect(state.inspector.readout).toBeNull();
    // The loupe names the file's pixel and, until the file is in, magnifies the copy at that place.
    expect(state.inspector.loupe).toMatchObject({ imgX: 2000, imgY: 1500, sourceX: 50, sourceY: 37 });
    state.syncSources();
    await settle();
    expect(loadByUrl.mock.calls.slice(2).map(([url]) => url.includes('lumvexaFit'))).toEqual([false, false]);
    expect(state.a.image?.naturalWidth).toBe(4000);
    expect(state.inspector.readout).not.toBeNull();

    // The next pair starts from copies again.
    state.stepPair(1);
    await settle();
    expect(loadByUrl.mock.calls.at(-1)?.[0]).toContain('img1.jpg?lumvexaSig');
    expect(loadByUrl.mock.calls.at(-1)?.[0]).toContain('lumvexaFit');
  });

  it('reads true pixels from the copies of pictures their boxes hold whole, loading nothing more', async () => {
    controllableHost({ '/a': listing('/a', 1), '/b': listing('/b', 1) }, [], {
      prepare_compare_pair: ({ jobId }) => ({
        job_id: jobId,
        pair_key: '',
        metrics: { ...metricsFor(1), width_a: 400, height_a: 300, width_b: 400, height_b: 300 },
      }),
    });
    const whole = vi.fn(async (_url: string) => ({ image: sized(400, 300), rgbReadable: true }));
    const state = new FolderCompareState({ settings: settings(), reportError: vi.fn(), loadImage: whole });
    for (const letter of ['A', 'B'] as const) state.setPane(letter, null, { width: 500, height: 400 });
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    await settle();
    state.inspector.togglePickMode();
    state.input.hoverPane('A', { x: 250, y: 200 });
    state.syncSources();
    await settle();
    expect(state.inspector.readout).not.toBeNull();
    expect(whole.mock.calls.map(([url]) => url.includes('lumvexaFit'))).toEqual([true, true]);
  });

  it.each([
    ['difference', 4000],
    ['overlay', 4000],
    ['side-by-side', 100],
  ] as const)('in %s draws side A at %i pixels wide when side B has no copy and draws its file', async (mode, width) => {
    controllableHost({ '/a': listing('/a', 1), '/b': listing('/b', 1) }, [], {
      prepare_compare_pair: ({ jobId }) => ({
        job_id: jobId,
        pair_key: '',
        metrics: { ...metricsFor(1), width_a: 4000, height_a: 3000, width_b: 4000, height_b: 3000 },
      }),
    });
    const noCopyOfB = (url: string) => (url.includes('/b/') && url.includes('lumvexaFit') ? Promise.reject(new Error('no copy')) : loadByUrl(url));
    const state = new FolderCompareState({ settings: settings(), reportError: vi.fn(), loadImage: noCopyOfB });
    for (const letter of ['A', 'B'] as const) state.setPane(letter, null, { width: 500, height: 400 });
    state.setCompareMode(mode);
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    await settle();
    expect([state.a.image?.naturalWidth, state.b.image?.naturalWidth]).toEqual([100, 4000]);
    state.syncSources();
    await settle();
    expect(state.a.image?.naturalWidth).toBe(width);
  });

  it('says why a side cannot show its picture while the other side shows its own', async () => {
    const tooLarge = { kind: 'too_large', width: 20000, height: 20000, limit_megapixels: 256 };
    // Folders of its own: the page's metadata cache outlives a test.
    const damaged = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };
    const failures: Record<string, unknown> = { '/large/img0.jpg': tooLarge, '/large/img2.jpg': damaged };
    controllableHost({ '/large': listing('/large', 3), '/b': listing('/b', 3) }, [], {
      get_metadata: ({ path }) => ({ path, width: 0, height: 0, failure: failures[path as string] ?? null }),
      prepare_compare_pair: () => {
        throw new Error(`20000 × 20000 is larger than the 256-megapixel limit`);
      },
    });
    const noFirstOfA = (url: string) => (url.includes('/large/img0.jpg') ? Promise.reject(new Error('refused')) : loadByUrl(url));
    const state = new FolderCompareState({ settings: settings(), reportError: vi.fn(), loadImage: noFirstOfA });
    await state.loadSide('A', '/large');
    await state.loadSide('B', '/b');
    await settle();
    expect([state.a.image, state.a.failure, state.b.failure, state.comparisonFailed]).toEqual([null, tooLarge, null, true]);
    expect(state.b.image).not.toBeNull();
    expect([state.panes.showsContent('A'), state.panes.showsContent('B')]).toEqual([false, true]);

    // The next pair shows on both sides.
    state.stepPair(1);
    await settle();
    expect([state.a.failure, state.a.image !== null]).toEqual([null, true]);

    // A picture the page made of damaged data gives way to the reason.
    state.stepPair(1);
    await settle();
    expect([state.a.failure, state.a.image, state.b.image !== null]).toEqual([damaged, null, true]);
  });

  it('learns the size from the file itself before showing one side at actual size', async () => {
    controllableHost({ '/a': listing('/a', 1) });
    const state = new FolderCompareState({ settings: settings(), reportError: vi.fn(), loadImage: loadByUrl });
    state.setPane('A', null, { width: 500, height: 400 });
    await state.loadSide('A', '/a');
    await settle();
    state.panes.actualSize();
    expect(state.panes.zoom).toBe(1);
    state.syncSources();
    await settle();
    expect(state.a.image?.naturalWidth).toBe(4000);
    expect(state.panes.paneGeometry('A')?.displayScale).toBeCloseTo(1);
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

