import { describe, expect, it, vi } from 'vitest';
import type { ImageFileEntry } from '$lib/records';
import { A, B, entry, flush, hostWith, newBrowse, useBrowseHost, type Browse, type Handlers } from './browse-fixture';

// Pins are recorded; the problem each one answers is set by the test.
const pins = vi.hoisted(() => ({ calls: [] as unknown[][], problem: null as string | null }));
vi.mock('../pin/openers', () => ({
  pinViewOrProblem: async (...args: unknown[]) => (pins.calls.push(args), pins.problem ?? { pinId: 'p1' }),
}));

useBrowseHost();

function deferred<T>() {
  let resolve!: (value: T) => void;
  let reject!: (error: unknown) => void;
  const promise = new Promise<T>((yes, no) => {
    resolve = yes;
    reject = no;
  });
  return { promise, resolve, reject };
}

describe('opening a folder', () => {
  it.each([
    ['the remembered file', () => 'a2.jpg', 1],
    ['a remembered file that is gone', () => 'deleted.jpg', 0],
    ['no remembered file', () => null, 0],
    [
      'a failing position lookup',
      () => {
        throw new Error('history unreadable');
      },
      0,
    ],
  ])('starts at %s', async (_, position, index) => {
    const host = hostWith({ get_folder_position: position });
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    expect(browse.images).toEqual(A);
    expect(browse.index).toBe(index);
    expect(host.callsOf('add_history')).toEqual([{ category: 'single', folder: '/a' }]);
  });

  it('opens a file at itself with the sidebar collapsed, and a missing file at the first image', async () => {
    const host = hostWith();
    const browse = newBrowse();
    await browse.openPath('/a/a3.jpg');
    expect([browse.folder, browse.index, browse.sidebar.collapsed]).toEqual(['/a', 2, true]);
    await browse.openPath('/a/hidden.txt');
    expect(browse.index).toBe(0);
    await browse.openPath('no-folder.jpg');
    expect(browse.folder).toBe('/a');
    expect(host.callsOf('get_folder_position')).toHaveLength(0);
  });

  it.each([
    ['/photos/locked', 'permission_denied: read_dir: Permission denied', { key: 'single.directoryAccessDenied' }, false],
    ['/photos/holiday 2019/', 'not_found: metadata: No such file or directory', { key: 'single.namedFolderGone', values: { name: 'holiday 2019' } }, true],
    ['/photos/odd', 'scan_failed: metadata: Too many levels of symbolic links', { key: 'single.directoryLoadFailed' }, false],
  ])('keeps %s open with an empty list and says why its scan failed', async (folder, failure, said, forgotten) => {
    const host = hostWith({
      scan_folder: (args) => {
        if (args.folder === folder) throw new Error(failure);
        return A;
      },
    });
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    browse.setSearchText('a2');
    browse.playback.setMode('loop');
    await expect(browse.openFolderPath(folder)).rejects.toThrow(failure);
    expect([browse.folder, browse.images, browse.searchText, browse.playback.mode]).toEqual([folder, [], '', 'manual']);
    expect(browse.emptyText).toEqual(said);
    // Only a folder that is gone leaves the history, which drops folders that no longer exist.
    expect(host.callsOf('add_history')).toEqual([{ category: 'single', folder: '/a' }, ...(forgotten ? [{ category: 'single', folder }] : [])]);
    await browse.openFolderPath('/a');
    expect(browse.emptyText).toEqual({ key: 'single.noImagesInFolder' });
    browse.closeFolder();
    expect(browse.emptyText).toEqual({ key: 'single.emptyTitle' });
  });

  it('lets the newest of two overlapping opens set the list', async () => {
    const slowA = deferred<ImageFileEntry[]>();
    const host = hostWith({ scan_folder: ({ folder }) => (folder === '/a' ? slowA.promise : B) });
    const browse = newBrowse();
    const first = browse.openFolderPath('/a');
    await browse.openFolderPath('/b');
    slowA.resolve(A);
    await first;
    expect([browse.folder, browse.images]).toEqual(['/b', B]);
    browse.recordPosition();
    const recorded = host.callsOf('set_folder_position');
    expect(recorded.every((call) => call.folder === '/b' && String(call.filename).startsWith('b'))).toBe(true);
  });

  it('lets a sort during an open win, and records no position before its list arrives', async () => {
    const slowA = deferred<ImageFileEntry[]>();
    const sorted = [...A].reverse();
    const host = hostWith({ scan_folder: ({ sortMode }) => (sortMode === 'size' ? sorted : slowA.promise) });
    const browse = newBrowse();
    const opening = browse.openFolderPath('/a');
    browse.recordPosition();
    expect(host.callsOf('set_folder_position')).toHaveLength(0);
    await browse.setSortMode('size');
    slowA.resolve(A);
    await opening;
    expect([browse.images, browse.index]).toEqual([sorted, 0]);
  });

  it('closing empties the list and the picture', async () => {
    hostWith();
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    browse.showCurrent();
    await flush();
    expect(browse.picture.shown).not.toBeNull();
    browse.closeFolder();
    expect([browse.folder, browse.images, browse.current, browse.picture.shown]).toEqual(['', [], null, null]);
  });
});

describe('keeping the view', () => {
  it('reopens the kept folder at the kept picture, then its zoom once the picture shows', async () => {
    hostWith({ get_folder_position: () => 'a1.jpg' });
    const browse = newBrowse();
    expect(browse.keptView).toBeNull();
    browse.picture.setCanvasSize({ width: 400, height: 300 });
    await browse.restoreView({ folder: '/a', path: '/a/a2.jpg', zoom: 2, pan: { x: 30, y: -900 } });
    expect([browse.folder, browse.current?.path, browse.sidebar.collapsed]).toEqual(['/a', '/a/a2.jpg', false]);
    await flush();
    // The pan stays within the picture's overflow (40 × 30 fitted to 400 × 300, zoomed twice).
    expect(browse.keptView).toEqual({ folder: '/a', path: '/a/a2.jpg', zoom: 2, pan: { x: 30, y: -150 } });
  });

  it.each([
    ['a picture gone since', '/a/gone.jpg', false],
    ['another picture chosen before the kept one shows', '/a/a3.jpg', true],
  ])('keeps the fitted view for %s', async (_, path, chooseMeanwhile) => {
    hostWith();
    const browse = newBrowse();
    await browse.restoreView({ folder: '/a', path, zoom: 3, pan: { x: 0, y: 0 } });
    if (chooseMeanwhile) browse.select(0);
    await flush();
    expect([browse.current?.path, browse.picture.zoom]).toEqual(['/a/a1.jpg', 1]);
  });

  it('fails as opening the folder by hand fails when the folder is gone', async () => {
    hostWith({
      scan_folder: () => {
        throw new Error('not_found: /gone');
      },
    });
    const browse = newBrowse();
    await expect(browse.restoreView({ folder: '/gone', path: '/gone/a.jpg', zoom: 2, pan: { x: 0, y: 0 } })).rejects.toThrow('not_found');
    expect([browse.folder, browse.images]).toEqual(['/gone', []]);
  });
});

describe('search', () => {
  it('filters 200 ms after the last keystroke, by name in any case, from the first match', async () => {
    hostWith();
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    browse.select(2);
    browse.playback.setMode('auto');
    browse.setSearchText('A');
    await vi.advanceTimersByTimeAsync(150);
    browse.setSearchText('A3');
    await vi.advanceTimersByTimeAsync(199);
    expect(browse.total).toBe(3);
    await vi.advanceTimersByTimeAsync(1);
    expect([browse.total, browse.index, browse.current?.filename, browse.playback.mode]).toEqual([1, 0, 'a3.jpg', 'manual']);
    browse.setSearchText('  ');
    await vi.advanceTimersByTimeAsync(200);
    expect(browse.total).toBe(3);
  });
});

describe('the counter and the canvas', () => {
  it('count the picture on screen, or the file that failed, and move with it; a failure gives way to the next load', async () => {
    let identity = deferred<void>();
    hostWith({
      scan_folder: () => [A[0], entry('/a', 'broken.jpg'), A[2]],
      get_metadata: () => null,
      get_file_identity: async ({ path }) => (await identity.promise, { content_signature: `sig-${String(path).split('/').pop()}` }),
    });
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    const said = () => [browse.index, browse.pageText];
    const stepOn = async () => {
      identity = deferred();
      browse.next();
      browse.showCurrent();
      await flush();
    };
    const shown = async () => {
      identity.resolve();
      await flush();
    };
    // Before the first picture, the current image.
    browse.showCurrent();
    expect(said()).toEqual([0, '1/3']);
    await shown();
    await stepOn();
    expect(said()).toEqual([1, '1/3']);
    await shown();
    expect([...said(), browse.failure?.path]).toEqual([1, '2/3', '/a/broken.jpg']);
    // The canvas then says that the next picture is on its way, and the counter counts it.
    await stepOn();
    expect([...said(), browse.failure, browse.picture.loading]).toEqual([2, '3/3', null, true]);
    await shown();
    expect(said()).toEqual([2, '3/3']);
    // A search that leaves the picture shown out counts the current image.
    browse.setSearchText('a1');
    await vi.advanceTimersByTimeAsync(200);
    expect(browse.pageText).toBe('1/1');
  });
});

describe('playback', () => {
  async function playing(mode: 'auto' | 'loop', from: number, handlers: Handlers = {}): Promise<Browse> {
    hostWith(handlers);
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    browse.select(from);
    browse.showCurrent();
    await flush();
    browse.playback.setMode(mode);
    browse.playback.setInterval(2);
    return browse;
  }

  // The view arms the timer again after every change, as its effect does.
  async function tick(browse: Browse, ms: number) {
    const disarm = browse.playback.run(true);
    await vi.advanceTimersByTimeAsync(ms);
    disarm();
  }

  it('plays its list and remembers the mode and interval, and the return to manual at the end', async () => {
    const browse = await playing('auto', 1);
    expect(newBrowse().playback.settings).toEqual({ mode: 'auto', running: true, interval: 2 });
    await tick(browse, 1999);
    expect(browse.index).toBe(1);
    await tick(browse, 2000);
    expect(browse.index).toBe(2);
    await tick(browse, 2000);
    expect([browse.index, browse.playback.mode, browse.playback.running]).toEqual([2, 'manual', false]);
    expect(localStorage.getItem('lumvexa.single.playbackMode')).toBe('manual');
  });

  it('loop playback wraps from the last image to the first, and back', async () => {
    const browse = await playing('loop', 2);
    await tick(browse, 2000);
    expect([browse.index, browse.playback.mode]).toEqual([0, 'loop']);
    browse.previous();
    expect(browse.index).toBe(2);
  });

  it('selects the next image once its picture or failure is on screen, and counts the interval from then', async () => {
    let identity = deferred<void>();
    identity.resolve();
    const browse = await playing('loop', 0, {
      scan_folder: () => [A[0], entry('/a', 'broken.jpg'), A[2]],
      get_metadata: () => null,
      get_file_identity: async ({ path }) => (await identity.promise, { content_signature: `sig-${String(path).split('/').pop()}` }),
    });
    const said = () => [browse.index, browse.pageText, browse.picture.path, browse.failure?.path];
    identity = deferred();
    await tick(browse, 2000);
    // The step is on its way: the picture, its name and its counter stay, and no interval runs.
    expect(said()).toEqual([0, '1/3', '/a/a1.jpg', undefined]);
    await tick(browse, 10_000);
    expect(said()).toEqual([0, '1/3', '/a/a1.jpg', undefined]);
    identity.resolve();
    await flush();
    expect(said()).toEqual([1, '2/3', '', '/a/broken.jpg']);
    await tick(browse, 1999);
    expect(browse.index).toBe(1);
    await tick(browse, 2000);
    expect(said()).toEqual([2, '3/3', '/a/a3.jpg', undefined]);

    // A step by hand meanwhile takes over: the slideshow's picture never moves the selection.
    identity = deferred();
    await tick(browse, 2000);
    browse.previous();
    browse.showCurrent();
    identity.resolve();
    await flush();
    expect(said()).toEqual([1, '2/3', '', '/a/broken.jpg']);
  });

  it('goes back to manual when the search leaves at most one image', async () => {
    const browse = await playing('loop', 0);
    expect(browse.stopPlaybackWithoutImages()).toBe(false);
    browse.setSearchText('a2');
    await vi.advanceTimersByTimeAsync(200);
    browse.playback.setMode('loop');
    expect(browse.stopPlaybackWithoutImages()).toBe(true);
    expect(browse.playback.mode).toBe('manual');
  });

  it('shows the end toasts only when asked', async () => {
    hostWith();
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    browse.previous();
    expect(browse.toasts.navigation.text).toBe('');
    browse.previous(true);
    expect(browse.toasts.navigation.text).toBe('navigation.firstImage');
    await vi.advanceTimersByTimeAsync(1400);
    expect(browse.toasts.navigation.text).toBe('');
  });
});

describe('the full-screen viewer', () => {
  async function withViewer(): Promise<[Browse, ReturnType<typeof vi.fn>]> {
    hostWith();
    const openFullscreenViewer = vi.fn(async () => undefined);
    const browse = newBrowse({ openFullscreenViewer });
    await browse.openFolderPath('/a');
    return [browse, openFullscreenViewer];
  }

  it('follows the reports of the viewer it opened last, by path', async () => {
    const [browse, open] = await withViewer();
    await browse.openFullscreen(480);
    const first = open.mock.calls[0][0].sessionId;
    await browse.openFullscreen(480);
    const latest = open.mock.calls[1][0].sessionId;
    expect(open.mock.calls[1][0]).toMatchObject({ images: A, currentIndex: 0, mode: 'manual', pinMaxEdge: 480 });

    browse.followViewerIndex({ sessionId: first, index: 2, path: '/a/a3.jpg' });
    browse.followViewerIndex({ index: 2, path: '/a/a3.jpg' });
    browse.followViewerPlayback({ sessionId: first, mode: 'loop', running: true, interval: 5 });
    expect([browse.index, browse.playback.mode]).toEqual([0, 'manual']);

    browse.followViewerIndex({ sessionId: latest, index: 0, path: '/a/a2.jpg' });
    expect(browse.index).toBe(1);
    browse.followViewerIndex({ sessionId: latest, index: 1, path: '/elsewhere/x.jpg' });
    expect(browse.index).toBe(1);
    browse.followViewerPlayback({ sessionId: latest, mode: 'loop', running: true, interval: 7 });
    expect(browse.playback.settings).toEqual({ mode: 'loop', running: true, interval: 3 });
    expect(localStorage.getItem('lumvexa.single.playbackMode')).toBe('loop');
  });

  it('follows nothing before it opened a viewer, nor after the opening failed, which it reports', async () => {
    const [browse, open] = await withViewer();
    browse.followViewerIndex({ sessionId: '', path: '/a/a3.jpg' });
    const refusal = new Error('no window');
    open.mockRejectedValueOnce(refusal);
    await browse.openFullscreen(480);
    expect(browse.reportError).toHaveBeenCalledWith(refusal, 'viewer.openFailed');
    const failed = open.mock.calls[0][0].sessionId;
    browse.followViewerIndex({ sessionId: failed, path: '/a/a3.jpg' });
    expect(browse.index).toBe(0);
  });
});

describe('pinning the view', () => {
  it.each([
    ['pins what the canvas shows', null, ''],
    ['shows the problem of a pin', 'pin.errorNoVisibleContent', 'pin.errorNoVisibleContent'],
  ])('%s', async (_, problem, toast) => {
    hostWith();
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    browse.showCurrent();
    await flush();
    browse.picture.setCanvasSize({ width: 400, height: 300 });
    pins.calls.length = 0;
    pins.problem = problem;
    const canvas = document.createElement('canvas');
    expect(browse.canPin).toBe(true);
    const pinning = browse.pinCurrentView(canvas, { maxEdge: 640 });
    expect(browse.canPin).toBe(false);
    expect(await browse.pinCurrentView(canvas, {})).toBeNull();
    expect(await pinning).toEqual(problem ? null : { pinId: 'p1' });
    expect(pins.calls).toEqual([
      [canvas, { x: 0, y: 0, width: 400, height: 300 }, 'single', 'a1.jpg', { maxEdge: 640 }],
    ]);
    expect([browse.toasts.pin.text, browse.canPin]).toEqual([toast, true]);
  });

  it('tells a pin from outside where the picture stands: on its way, drawn, or why there is none', async () => {
    hostWith({ scan_folder: ({ folder }) => (folder === '/a' ? [A[0], entry('/a', 'broken.jpg')] : []), get_metadata: () => null });
    const browse = newBrowse();
    const canvas = document.createElement('canvas');
    expect(browse.pinSource(canvas)).toEqual({ problem: 'Browse has no image to pin' });
    await browse.openFolderPath('/a');
    expect(browse.pinSource(canvas)).toBe('pending'); // asking started the load
    await flush();
    // Loaded, but the canvas has not yet drawn it at a size of its own.
    expect(browse.pinSource(canvas)).toBe('pending');
    browse.picture.setCanvasSize({ width: 400, height: 300 });
    browse.picture.setDrawn(true);
    expect(browse.pinSource(canvas)).toBe('ready');
    expect(browse.pinSource(undefined)).toBe('pending');
    browse.picture.setDrawn(false); // a change waits for the next frame
    expect(browse.pinSource(canvas)).toBe('pending');

    browse.next();
    browse.showCurrent();
    await flush();
    expect(browse.pinSource(canvas)).toEqual({ problem: 'Browse cannot show broken.jpg: Cannot be read' });
  });

  it('pins an image selected just before, once its picture is loaded', async () => {
    hostWith();
    const browse = newBrowse();
    await browse.openFolderPath('/a');
    browse.picture.setCanvasSize({ width: 400, height: 300 });
    pins.calls.length = 0;
    pins.problem = null;
    expect(await browse.pinCurrentView(document.createElement('canvas'), {})).toEqual({ pinId: 'p1' });
    expect(pins.calls[0][3]).toBe('a1.jpg');
  });
});
