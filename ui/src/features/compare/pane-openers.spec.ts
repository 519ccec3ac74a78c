import { afterEach, describe, expect, it, vi } from 'vitest';
import { FolderCompareState } from './folder-compare-state.svelte';
import { controllableHost, fakeImage, listing, newState, paneCanvas, settings, settle } from './fake-folders';
import { PIN_TOAST_MS } from './pane-openers.svelte';

// Pins are recorded; the problem each one answers is set by the test.
const pins = vi.hoisted(() => ({ calls: [] as unknown[][], problem: null as string | null }));
vi.mock('../pin/openers', () => ({
  pinViewOrProblem: async (...args: unknown[]) => (pins.calls.push(args), pins.problem ?? { pinId: 'p1' }),
}));

afterEach(() => {
  delete window.lumvexaHost;
  vi.useRealTimers();
});

describe('full screen', () => {
  it('hands the viewer the present images, starting at the chosen side', async () => {
    controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) });
    const state = newState();
    await state.loadSide('B', '/b');
    expect(state.openers.fullscreenSession('B')).toMatchObject({ images: [{ path: '/b/img0.jpg' }], currentIndex: 0 });
    await state.loadSide('A', '/a');
    expect(state.openers.fullscreenSession('B')).toEqual({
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
    expect(state.openers.fullscreenSession('A').currentIndex).toBe(0);
  });

  it('reports a viewer that cannot open', async () => {
    controllableHost({ '/a': listing('/a', 1) });
    const reportError = vi.fn();
    const state = newState('sync', vi.fn(), reportError);
    await state.loadSide('A', '/a');
    // The fake host makes no windows.
    await state.openers.openFullscreen('A');
    expect(reportError).toHaveBeenCalledWith(expect.any(Error), 'viewer.openFailed');
  });
});

describe('pinning a pane', () => {
  it.each([
    ['compare-a', 'side-by-side', null, 'compare-a', 'img0.jpg'],
    ['compare-b', 'side-by-side', null, 'compare-b', 'img0.jpg'],
    ['compare-result', 'difference', null, 'compare-b', 'Difference'],
    ['compare-result', 'overlay', 'pin.errorCreate', 'compare-b', 'Overlay'],
  ] as const)('%s in %s', async (source, mode, problem, kind, title) => {
    vi.useFakeTimers();
    controllableHost({ '/a': listing('/a', 2), '/b': listing('/b', 2) });
    const state = newState();
    const canvases = { A: paneCanvas(), B: paneCanvas() };
    for (const letter of ['A', 'B'] as const) state.setPane(letter, canvases[letter], { width: 440, height: 320 });
    await state.loadSide('A', '/a');
    await state.loadSide('B', '/b');
    state.setCompareMode(mode);
    await vi.advanceTimersByTimeAsync(0);
    pins.calls.length = 0;
    pins.problem = problem;
    const letter = kind === 'compare-a' ? 'A' : 'B';
    expect(state.openers.canPin(letter)).toBe(true);
    expect(await state.pinCurrentSource(source, { opacity: 0.5 })).toEqual(problem ? null : { pinId: 'p1' });
    expect(pins.calls).toEqual([
      [canvases[letter], { x: 20, y: 10, width: 400, height: 300 }, kind, title, { opacity: 0.5, maxEdge: 480 }],
    ]);
    expect(state.openers.pinToast).toBe(problem);
    await vi.advanceTimersByTimeAsync(PIN_TOAST_MS);
    expect(state.openers.pinToast).toBeNull();
  });

  it('waits for the images on their way', async () => {
    controllableHost({ '/a': listing('/a', 1), '/b': listing('/b', 1) });
    let arrive = () => {};
    const arrived = new Promise<void>((resolve) => (arrive = resolve));
    const state = new FolderCompareState({
      settings: settings(),
      reportError: vi.fn(),
      loadImage: async () => (await arrived, { image: fakeImage, rgbReadable: true }),
    });
    for (const letter of ['A', 'B'] as const) state.setPane(letter, paneCanvas(), { width: 440, height: 320 });
    await state.openTemporaryPair('/a/img0.jpg', '/b/img0.jpg');
    pins.calls.length = 0;
    pins.problem = null;
    const pinned = state.pinCurrentSource('compare-b');
    await settle();
    expect(pins.calls).toEqual([]);
    arrive();
    expect(await pinned).toEqual({ pinId: 'p1' });
  });

  it('measures panes whose tab showed after the view last reported them', async () => {
    controllableHost({ '/a': listing('/a', 1), '/b': listing('/b', 1) });
    const state = newState();
    // Reported while the tab was hidden; the page has not rendered since it showed.
    const canvases = { A: paneCanvas(), B: paneCanvas() };
    for (const letter of ['A', 'B'] as const) state.setPane(letter, canvases[letter], { width: 0, height: 0 });
    await state.openTemporaryPair('/a/img0.jpg', '/b/img0.jpg', 'difference');
    pins.calls.length = 0;
    pins.problem = null;
    expect(await state.pinCurrentSource('compare-result')).toEqual({ pinId: 'p1' });
    expect(pins.calls[0].slice(0, 3)).toEqual([canvases.B, { x: 20, y: 10, width: 400, height: 300 }, 'compare-b']);
    expect(state.b.box).toEqual({ width: 440, height: 320 });
  });
});
