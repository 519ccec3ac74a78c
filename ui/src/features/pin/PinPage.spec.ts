import { render } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { image, pinHost, session } from './pin-fixture';
import PinPage from './PinPage.svelte';

vi.mock('$lib/canvas', async (original) => ({
  ...(await original<typeof import('$lib/canvas')>()),
  loadImageWithReadability: async () => ({ image: image(300, 200) }),
}));

// The canvas's layout, as a test sets it, and the observers that would report its changes.
let layout = { width: 0, height: 0 };
const observers: (() => void)[] = [];
const drawn: number[][] = [];

beforeEach(() => {
  vi.stubGlobal(
    'ResizeObserver',
    class {
      constructor(private report: () => void) {}
      observe() {
        observers.push(this.report);
      }
      disconnect() {}
    },
  );
  Object.defineProperties(HTMLCanvasElement.prototype, {
    clientWidth: { configurable: true, get: () => layout.width },
    clientHeight: { configurable: true, get: () => layout.height },
  });
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue({
    setTransform() {},
    clearRect() {},
    drawImage: (_: unknown, ...rect: number[]) => drawn.push(rect),
  } as unknown as CanvasRenderingContext2D);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  observers.length = drawn.length = 0;
  delete window.lumvexaHost;
});

describe('the pin page', () => {
  it('draws once its canvas is laid out, and again at every size it takes', async () => {
    const pinned = session({ initialWidth: 300, initialHeight: 200, capturedCssWidth: 300, capturedCssHeight: 200, snapshotPixelWidth: 300, snapshotPixelHeight: 200 });
    installFakeHost(pinHost(pinned), 'pin-k1-abc');
    const page = render(PinPage);
    const canvas = page.container.querySelector('canvas')!;
    await vi.waitFor(() => expect(observers.length).toBe(1));

    // Before the page's style applies, the canvas has a default size of its own; then its real one.
    for (const size of [{ width: 300, height: 150 }, { width: 300, height: 200 }]) {
      layout = size;
      observers[0]();
      await vi.waitFor(() => expect([canvas.width, canvas.height]).toEqual([size.width, size.height]));
    }
    await vi.waitFor(() => expect(drawn.at(-1)).toEqual([0, 0, 300, 200]));
    page.unmount();
  });
});
