import { describe, expect, it, vi } from 'vitest';
import { image, session, started, usePinHost } from './pin-fixture';

usePinHost();

describe('the pin picture', () => {
  it.each([
    ['zoomed to its own size', 'actual'],
    ['inspecting its pixels', 'toggle-inspect'],
  ] as const)('draws a photograph from a copy scaled to the window and loads the file only when %s', async (_, action) => {
    const file = 'asset://localhost/photos/big.jpg';
    const urls: string[] = [];
    // The session holds the picture's size as shown, and the copies come back in that shape.
    const load = async (url: string) => {
      urls.push(url);
      const box = Number(new URL(url).searchParams.get('lumvexaFit'));
      return box ? image(box * 0.75, box) : image(3000, 4000);
    };
    const photo = { snapshotPath: '/photos/big.jpg', snapshotPixelWidth: 3000, snapshotPixelHeight: 4000, capturedCssWidth: 3000, capturedCssHeight: 4000 };
    const { pin } = await started(null, session(photo), load);
    expect(urls).toEqual([`${file}?lumvexaFit=512`]);
    expect(pin.view.displayRect).toMatchObject({ width: 225, height: 300 });
    expect(pin.source.fullImage).toBeNull();
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action });
    await vi.runAllTimersAsync();
    expect(urls).toEqual([`${file}?lumvexaFit=512`, file]);
    expect(pin.source.fullImage?.naturalWidth).toBe(3000);
  });
});
