import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { LoadedImage } from '$lib/canvas';
import type { CheckedPicture } from '$lib/picture-failure';
import type { ImageFailure } from '$lib/records';
import { normaliseFullscreenSession, normaliseMultiSession, type IndexReport, type PlaybackReport, type ViewerImage } from './session';
import { FullscreenViewerState, readKeptViewerView, type ViewerEnvironment } from './viewer-state.svelte';

// Pins are recorded; the problem each one answers is set by the test.
const pins = vi.hoisted(() => ({ calls: [] as unknown[][], problem: null as string | null }));
vi.mock('../pin/openers', () => ({
  pinViewOrProblem: async (...args: unknown[]) => (pins.calls.push(args), pins.problem ?? { pinId: 'p1' }),
}));

const images = (count: number): ViewerImage[] =>
  Array.from({ length: count }, (_, i) => ({ path: `/photos/${i}.jpg`, filename: `${i}.jpg`, content_signature: `s${i}` }));

const loaded = (width = 400, height = 300): LoadedImage => ({
  image: { naturalWidth: width, naturalHeight: height } as HTMLImageElement,
  rgbReadable: true,
});
const showing = (picture: LoadedImage) => ({ picture, failure: null });

function viewerWith(session: Record<string, unknown>, env: Partial<ViewerEnvironment> = {}) {
  const indexReports: IndexReport[] = [];
  const playbackReports: PlaybackReport[] = [];
  const closeWindow = vi.fn(async () => undefined);
  const viewer = new FullscreenViewerState({
    loadPicture: async () => showing(loaded()),
    reportIndex: (report) => indexReports.push(report),
    reportPlayback: (report) => playbackReports.push(report),
    closeWindow,
    ...env,
  });
  viewer.applySession({ images: images(3), currentIndex: 0, mode: 'manual', interval: 3, ...session }, { report: false });
  return { viewer, indexReports, playbackReports, closeWindow };
}

describe('reading a session', () => {
  const list = images(3);
  it.each([
    ['nothing at all', null, { images: [], currentIndex: 0, mode: 'manual', running: false, interval: 3, pinMaxEdge: 480, simple: false }],
    ['images not a list', { images: 'a.jpg', currentIndex: 4 }, { images: [], currentIndex: 0 }],
    ['index past the end', { images: list, currentIndex: 9 }, { currentIndex: 2 }],
    ['negative index', { images: list, currentIndex: -3 }, { currentIndex: 0 }],
    ['index not a number', { images: list, currentIndex: '1' }, { currentIndex: 0 }],
    ['unknown mode runs nothing', { mode: 'shuffle', running: true }, { mode: 'manual', running: false }],
    ['manual never runs', { mode: 'manual', running: true }, { running: false }],
    ['loop keeps running', { mode: 'loop', running: true }, { mode: 'loop', running: true }],
    ['interval outside the choices', { interval: 4 }, { interval: 3 }],
    ['interval among the choices', { interval: 10 }, { interval: 10 }],
    ['rotation as quarter turns', { rotationDeg: -90 }, { rotationDeg: 270 }],
    ['rotation not a number', { rotationDeg: 'right' }, { rotationDeg: 0 }],
    ['flips only when true', { flippedHorizontal: 1, flippedVertical: true }, { flippedHorizontal: false, flippedVertical: true }],
    ['simple', { simple: true }, { simple: true }],
    ['pin edge missing or not above 0', { pinMaxEdge: 0 }, { pinMaxEdge: 480 }],
    ['pin edge rounded and limited', { pinMaxEdge: 2000.4 }, { pinMaxEdge: 960 }],
    ['session id echoed', { sessionId: 'browse-7' }, { sessionId: 'browse-7' }],
  ])('%s', (_name, value, expected) => {
    expect(normaliseFullscreenSession(value)).toMatchObject(expected);
  });

  it('keeps what the viewer reads of each image and drops records without a path', () => {
    const session = normaliseFullscreenSession({
      images: [{ path: '/a/b c#.jpg', filename: 'b c#.jpg', file_size: 5, modified_unix_nanos: '9', extra: 1 }, { filename: 'x' }, 3],
    });
    expect(session.images).toEqual([{ path: '/a/b c#.jpg', filename: 'b c#.jpg', file_size: 5, modified_unix_nanos: '9' }]);
  });

  it('takes the first nine well-formed items of a multi-viewer session', () => {
    const items = Array.from({ length: 12 }, (_, i) => ({ id: `i${i}`, path: `/p/${i}.png`, filename: `${i}.png`, content_signature: 'x' }));
    expect(normaliseMultiSession({ items }).map((item) => item.id)).toEqual(items.slice(0, 9).map((item) => item.id));
    expect(normaliseMultiSession({ items: 'none' })).toEqual([]);
    expect(normaliseMultiSession({ items: [{ id: 'a' }, { path: '/p/a.png' }] })).toEqual([
      { id: '0', path: '/p/a.png', filename: '', content_signature: '' },
    ]);
  });
});

describe('the single viewer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('shows 0/0 and allows nothing with an empty list', () => {
    const { viewer } = viewerWith({ images: [] });
    expect(viewer.pageLabel).toBe('0/0');
    expect(viewer.playback.canGoBack).toBe(false);
    expect(viewer.playback.canGoForward).toBe(false);
    expect(viewer.canPin).toBe(false);
  });

  it('auto playback stops at the last image, returns to manual and reports it', async () => {
    const { viewer, indexReports, playbackReports } = viewerWith({ mode: 'auto', running: true, interval: 2, sessionId: 'b1' });
    await vi.advanceTimersByTimeAsync(1999);
    expect(viewer.index).toBe(0);
    await vi.advanceTimersByTimeAsync(1);
    expect(viewer.index).toBe(1);
    await vi.advanceTimersByTimeAsync(2000);
    expect(viewer.index).toBe(2);
    await vi.advanceTimersByTimeAsync(2000);
    expect(viewer.index).toBe(2);
    expect([viewer.playback.mode, viewer.playback.running]).toEqual(['manual', false]);
    expect(indexReports.map((report) => report.path)).toEqual(['/photos/1.jpg', '/photos/2.jpg']);
    expect(playbackReports).toEqual([{ mode: 'manual', running: false, interval: 2, sessionId: 'b1' }]);
    await vi.advanceTimersByTimeAsync(10000);
    expect(indexReports).toHaveLength(2);
  });

  it('pausing stops the timer; a wheel stops running playback', async () => {
    const { viewer, playbackReports } = viewerWith({ mode: 'loop', running: true, interval: 1 });
    viewer.playback.toggle();
    await vi.advanceTimersByTimeAsync(5000);
    expect(viewer.index).toBe(0);
    viewer.playback.toggle();
    viewer.wheel(-1);
    await vi.advanceTimersByTimeAsync(5000);
    expect(viewer.index).toBe(0);
    expect(playbackReports.map((report) => report.running)).toEqual([false, true, false]);
  });

  it('counts each slideshow interval from when the picture is on screen, however long it took to come', async () => {
    const pending = new Map<string, (value: CheckedPicture<LoadedImage>) => void>();
    const { viewer } = viewerWith(
      { mode: 'loop', running: true, interval: 1 },
      { loadPicture: (image) => new Promise((resolve) => pending.set(image.path, resolve)) },
    );
    await vi.advanceTimersByTimeAsync(5000);
    expect(viewer.index).toBe(0);
    pending.get('/photos/0.jpg')?.(showing(loaded()));
    await vi.advanceTimersByTimeAsync(1000);
    expect(viewer.index).toBe(1);
    await vi.advanceTimersByTimeAsync(3000);
    pending.get('/photos/1.jpg')?.(showing(loaded()));
    await vi.advanceTimersByTimeAsync(999);
    expect([viewer.index, viewer.shownImage?.filename]).toEqual([1, '1.jpg']);
    await vi.advanceTimersByTimeAsync(1);
    expect(viewer.index).toBe(2);
  });

  it('reports the same playback state only once', () => {
    const { viewer, playbackReports } = viewerWith({ mode: 'auto', interval: 3 });
    viewer.playback.setInterval(5);
    viewer.playback.setInterval(5);
    viewer.playback.setMode('auto');
    expect(playbackReports.map(({ mode, running, interval }) => `${mode}:${running}:${interval}`)).toEqual([
      'auto:false:5',
      'auto:true:5',
    ]);
  });

  describe('keys', () => {
    it.each([
      ['manual at the last image stays with a toast', { mode: 'manual', currentIndex: 2 }, 'ArrowRight', 2, 'navigation.lastImage'],
      ['auto at the last image stays with a toast', { mode: 'auto', currentIndex: 2 }, 'ArrowDown', 2, 'navigation.lastImage'],
      ['loop at the last image wraps', { mode: 'loop', currentIndex: 2 }, 'ArrowRight', 0, null],
      ['first image going back', { currentIndex: 0 }, 'Backspace', 0, 'navigation.firstImage'],
      ['loop going back from the first image', { mode: 'loop', currentIndex: 0 }, 'ArrowUp', 2, null],
      ['space in manual goes on', { currentIndex: 0 }, ' ', 1, null],
    ])('%s', (_name, session, key, index, toast) => {
      const { viewer } = viewerWith(session);
      expect(viewer.handleKey(key)).toBe(true);
      expect(viewer.index).toBe(index);
      expect(viewer.toast).toBe(toast);
    });

    it('space toggles playback when it can play; a simple session leaves space alone', () => {
      const { viewer } = viewerWith({ mode: 'loop', running: false });
      expect(viewer.handleKey(' ')).toBe(true);
      expect(viewer.playback.running).toBe(true);
      const simple = viewerWith({ simple: true }).viewer;
      expect(simple.handleKey(' ')).toBe(false);
      expect(simple.index).toBe(0);
    });

    it('leaves other keys to the page', () => {
      expect(viewerWith({}).viewer.handleKey('a')).toBe(false);
    });

    it('the toast goes after 1.4 s', async () => {
      const { viewer } = viewerWith({ currentIndex: 2 });
      viewer.handleKey('ArrowRight');
      await vi.advanceTimersByTimeAsync(1399);
      expect(viewer.toast).toBe('navigation.lastImage');
      await vi.advanceTimersByTimeAsync(1);
      expect(viewer.toast).toBeNull();
    });

    it('Escape reports the position and playback, then closes once', async () => {
      const { viewer, indexReports, playbackReports, closeWindow } = viewerWith({ currentIndex: 1, sessionId: 's' });
      viewer.handleKey('Escape');
      viewer.handleKey('Escape');
      await vi.advanceTimersByTimeAsync(0);
      expect(indexReports).toEqual([{ index: 1, path: '/photos/1.jpg', sessionId: 's' }]);
      expect(playbackReports).toEqual([{ mode: 'manual', running: false, interval: 3, sessionId: 's' }]);
      expect(closeWindow).toHaveBeenCalledTimes(1);
    });
  });

  it('a session by event replaces the list and is reported', () => {
    const { viewer, indexReports, playbackReports } = viewerWith({});
    viewer.applySession({ images: images(5), currentIndex: 4, mode: 'loop', running: true, interval: 1, sessionId: 'n' }, { report: true });
    expect(viewer.pageLabel).toBe('5/5');
    expect(indexReports).toEqual([{ index: 4, path: '/photos/4.jpg', sessionId: 'n' }]);
    expect(playbackReports).toEqual([{ mode: 'loop', running: true, interval: 1, sessionId: 'n' }]);
  });

  it('drops the answer of a superseded load, and says why an image cannot be shown in its place', async () => {
    const pending = new Map<string, (value: CheckedPicture<LoadedImage>) => void>();
    const { viewer } = viewerWith({}, { loadPicture: (image) => new Promise((resolve) => pending.set(image.path, resolve)) });
    viewer.next();
    pending.get('/photos/1.jpg')?.(showing(loaded(10, 10)));
    pending.get('/photos/0.jpg')?.(showing(loaded(20, 20)));
    await vi.advanceTimersByTimeAsync(0);
    expect([viewer.image?.naturalWidth, viewer.failure]).toEqual([10, null]);

    viewer.next();
    await vi.advanceTimersByTimeAsync(0);
    // The picture shown before stays while the next one loads...
    expect([viewer.image?.naturalWidth, viewer.loading]).toEqual([10, true]);
    const damaged: ImageFailure = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };
    pending.get('/photos/2.jpg')?.({ picture: null, failure: damaged });
    await vi.advanceTimersByTimeAsync(0);
    // ...and gives way to the reason once it fails.
    expect([viewer.image, viewer.failure, viewer.loading, viewer.canPin]).toEqual([null, damaged, false, false]);

    viewer.previous();
    pending.get('/photos/1.jpg')?.(showing(loaded(10, 10)));
    await vi.advanceTimersByTimeAsync(0);
    expect([viewer.image?.naturalWidth, viewer.failure]).toEqual([10, null]);
  });

  it('names and counts the picture on screen: a step shows them with its picture or its failure', async () => {
    const pending = new Map<string, (value: CheckedPicture<LoadedImage>) => void>();
    const { viewer } = viewerWith({}, { loadPicture: (image) => new Promise((resolve) => pending.set(image.path, resolve)) });
    const said = () => [viewer.shownImage?.filename, viewer.pageLabel];
    // Before the first picture, the one on its way.
    expect(said()).toEqual(['0.jpg', '1/3']);
    pending.get('/photos/0.jpg')?.(showing(loaded()));
    await vi.advanceTimersByTimeAsync(0);

    viewer.next();
    expect([...said(), viewer.index]).toEqual(['0.jpg', '1/3', 1]);
    const damaged: ImageFailure = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };
    pending.get('/photos/1.jpg')?.({ picture: null, failure: damaged });
    await vi.advanceTimersByTimeAsync(0);
    expect([...said(), viewer.failure]).toEqual(['1.jpg', '2/3', damaged]);

    // A new list keeps saying the failure on screen until its own picture is there.
    viewer.applySession({ images: images(5), currentIndex: 4 }, { report: false });
    expect(said()).toEqual(['1.jpg', '2/3']);
    pending.get('/photos/4.jpg')?.(showing(loaded()));
    await vi.advanceTimersByTimeAsync(0);
    expect([...said(), viewer.failure]).toEqual(['4.jpg', '5/5', null]);

    // An empty list drops the load under way.
    viewer.previous();
    viewer.applySession({ images: [] }, { report: false });
    pending.get('/photos/3.jpg')?.(showing(loaded()));
    await vi.advanceTimersByTimeAsync(0);
    expect([...said(), viewer.image]).toEqual([undefined, '0/0', null]);
  });

  describe('its place kept for a page loaded anew', () => {
    it('comes back at the kept image and zoom, without a report', async () => {
      const { viewer } = viewerWith({});
      viewer.setCanvasSize({ width: 1000, height: 500 });
      viewer.next();
      viewer.next();
      await vi.advanceTimersByTimeAsync(0);
      viewer.actualSize();
      const kept = readKeptViewerView(JSON.parse(JSON.stringify(viewer.keptView)));
      expect(kept).toEqual({ path: '/photos/2.jpg', index: 2, zoom: viewer.zoom, pan: { x: 0, y: 0 } });

      const { viewer: again, indexReports } = viewerWith({});
      again.setCanvasSize({ width: 1000, height: 500 });
      await again.restoreView(kept!);
      expect([again.index, again.pageLabel, again.zoom, indexReports]).toEqual([2, '3/3', viewer.zoom, []]);
    });

    it.each([
      ['a list that lost the image stays where it opened', { path: '/photos/9.jpg', index: 2 }, 0],
      ['a moved image is found by its path', { path: '/photos/1.jpg', index: 0 }, 1],
    ])('%s', async (_, place, index) => {
      const { viewer } = viewerWith({});
      await viewer.restoreView({ ...place, zoom: 2, pan: { x: 0, y: 0 } });
      expect([viewer.index, viewer.zoom]).toEqual([index, index === 0 ? 1 : 2]);
    });

    it('keeps the fitted view for another image chosen before the kept one shows', async () => {
      const pending = new Map<string, (value: CheckedPicture<LoadedImage>) => void>();
      const { viewer } = viewerWith({}, { loadPicture: (image) => new Promise((resolve) => pending.set(image.path, resolve)) });
      const restored = viewer.restoreView({ path: '/photos/2.jpg', index: 2, zoom: 3, pan: { x: 0, y: 0 } });
      viewer.previous();
      pending.get('/photos/2.jpg')?.(showing(loaded()));
      pending.get('/photos/1.jpg')?.(showing(loaded()));
      await restored;
      expect([viewer.index, viewer.zoom]).toEqual([1, 1]);
    });

    it.each([
      ['nothing', null, null],
      ['no path', { index: 1, zoom: 2 }, null],
      ['fields of the wrong kind as their defaults', { path: '/p.jpg', index: '1', zoom: 'big' }, { path: '/p.jpg', index: -1, zoom: 1, pan: { x: 0, y: 0 } }],
    ])('reads %s back', (_, value, expected) => {
      expect(readKeptViewerView(value)).toEqual(expected);
    });
  });

  describe('zoom and pan', () => {
    async function shown(width: number, height: number) {
      const setup = viewerWith({}, { loadPicture: async () => showing(loaded(width, height)) });
      setup.viewer.setCanvasSize({ width: 1000, height: 500 });
      await vi.advanceTimersByTimeAsync(0);
      return setup.viewer;
    }

    it('pans only along the axis that overflows', async () => {
      const viewer = await shown(2000, 500);
      viewer.actualSize();
      viewer.startPan(0, 0);
      viewer.movePan(-5000, 300);
      viewer.endPan();
      expect(viewer.pan).toEqual({ x: -500, y: 0 });
    });

    it('wheel zoom stops at 100 and at 0.05 times the fit scale', async () => {
      const viewer = await shown(400, 300);
      for (let i = 0; i < 60; i++) viewer.wheel(-1);
      expect(viewer.zoom).toBe(100);
      for (let i = 0; i < 120; i++) viewer.wheel(1);
      expect(viewer.zoom).toBe(0.05);
    });

    it('double click goes between fit and actual size', async () => {
      const viewer = await shown(4000, 3000);
      viewer.toggleActualSize();
      expect(viewer.zoom).toBeCloseTo(6, 9);
      expect(viewer.fitScale * viewer.zoom).toBeCloseTo(1, 9);
      viewer.toggleActualSize();
      expect(viewer.zoom).toBe(1);
    });
  });

  it('the bar hides 1.7 s after the pointer rests, but not while it is over the bar', async () => {
    const { viewer } = viewerWith({});
    viewer.showControls();
    expect(viewer.cursorHidden).toBe(false);
    await vi.advanceTimersByTimeAsync(1700);
    expect(viewer.controlsVisible).toBe(false);
    expect(viewer.cursorHidden).toBe(true);
    viewer.setPointerOverBar(true);
    await vi.advanceTimersByTimeAsync(5000);
    expect(viewer.controlsVisible).toBe(true);
    viewer.setPointerOverBar(false);
    await vi.advanceTimersByTimeAsync(1700);
    expect(viewer.controlsVisible).toBe(false);
  });
});

describe('pinning the viewer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    [null, null],
    ['pin.errorNoVisibleContent', 'pin.errorNoVisibleContent'],
  ])('pins the drawn view and shows the problem %s', async (problem, toast) => {
    const { viewer } = viewerWith({ pinMaxEdge: 640 });
    viewer.setCanvasSize({ width: 800, height: 600 });
    await vi.advanceTimersByTimeAsync(0);
    pins.calls.length = 0;
    pins.problem = problem;
    const canvas = document.createElement('canvas');
    const redraw = vi.fn();
    expect(viewer.canPin).toBe(true);
    await viewer.pinCurrentView(canvas, redraw);
    expect(redraw).toHaveBeenCalledOnce();
    expect(pins.calls).toEqual([[canvas, { x: 0, y: 0, width: 800, height: 600 }, 'fullscreen', '0.jpg', { maxEdge: 640 }]]);
    expect([viewer.toast, viewer.canPin]).toEqual([toast, true]);
  });
});
