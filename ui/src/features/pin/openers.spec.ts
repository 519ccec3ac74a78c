import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { pinSessionStorageKey } from './pin-geometry';
import { pinImageFile, pinViewOrProblem } from './openers';

const monitor = { x: 0, y: 0, width: 1440, height: 900, scaleFactor: 1, workArea: { x: 0, y: 25, width: 1440, height: 875 } };

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  delete window.lumvexaHost;
});

function host(windowCreate: () => unknown = () => null, metadata: object = { width: 4000, height: 3000, failure: null }) {
  return installFakeHost({
    get_metadata: () => metadata,
    'window:find': () => null,
    'window:primary-monitor': () => monitor,
    'window:create': windowCreate,
    'window:set-always-on-top': () => null,
    'window:set-visible-on-all-workspaces': () => null,
    'window:set-position': () => null,
    'window:show': () => null,
    'window:focus': () => null,
    focus_app_process: () => null,
    create_pin_controls_window: () => null,
  });
}

describe('the pin openers', () => {
  it('refuse an image file whose picture cannot be shown, with the reason, and open no window', async () => {
    const fake = host(undefined, { width: 0, height: 0, failure: { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 } });
    await expect(pinImageFile('/photos/broken.png', 'broken.png', 'free-compare')).rejects.toThrow('/photos/broken.png: Cannot be decoded');
    expect(fake.callsOf('window:create')).toEqual([]);
  });

  it('open an image file as a hidden window, place and show it, then ask for its controls', async () => {
    const fake = host();
    const session = await pinImageFile('/photos/a.jpg', 'a.jpg', 'single', { opacity: 3, alwaysOnTop: false });
    expect(session).toMatchObject({
      snapshotPath: '/photos/a.jpg',
      initialWidth: 480,
      initialHeight: 360,
      capturedCssWidth: 4000,
      snapshotPixelHeight: 3000,
      initialOpacity: 1,
      alwaysOnTop: false,
    });
    expect(session.pinId).toMatch(/^[0-9a-z]+-[0-9a-z]{1,6}$/);
    const [created] = fake.callsOf('window:create');
    expect(created).toMatchObject({
      label: `pin-${session.pinId}`,
      url: `/?view=pin&id=${session.pinId}`,
      title: 'Lumvexa Pin',
      width: 480,
      height: 360,
      minWidth: 96,
      maxWidth: 1392,
      maxHeight: 827,
      decorations: false,
      skipTaskbar: true,
      alwaysOnTop: false,
      visible: false,
    });
    expect(fake.callsOf('window:set-position')).toEqual([{ label: `pin-${session.pinId}`, x: 936, y: 49 }]);
    expect(JSON.parse(localStorage.getItem(pinSessionStorageKey(session.pinId))!)).toEqual(session);
    expect(fake.emitted).toEqual([[`pin-${session.pinId}`, 'pin:session', session]]);

    expect(fake.callsOf('create_pin_controls_window')).toEqual([]);
    await vi.advanceTimersByTimeAsync(150);
    expect(fake.callsOf('create_pin_controls_window')).toEqual([{ pinId: session.pinId, controlsMode: 'full', alwaysOnTop: false }]);
  });

  it('step each new pin away from the last, and take the focus only from a window of this application', async () => {
    const fake = host();
    const hasFocus = vi.spyOn(document, 'hasFocus');
    const places: { x: number; y: number }[] = [];
    for (const active of [true, false]) {
      hasFocus.mockReturnValue(active);
      const session = await pinImageFile('/photos/a.jpg', 'a.jpg', 'single');
      expect([session.focus, fake.callsOf('window:create').at(-1)!.focus]).toEqual([active, active]);
      places.push(fake.callsOf('window:set-position').at(-1) as { x: number; y: number });
    }
    expect(fake.callsOf('window:focus')).toHaveLength(1);
    // From the top-right corner, towards the middle.
    expect([places[1].x - places[0].x, places[1].y - places[0].y]).toEqual([-28, 28]);
    // A request that says so takes the focus all the same.
    hasFocus.mockReturnValue(false);
    expect((await pinImageFile('/photos/a.jpg', 'a.jpg', 'single', { focus: true })).focus).toBe(true);
  });

  it.each([
    ['nothing of the picture is on the canvas', { x: 500, y: 0, width: 100, height: 100 }, 'pin.errorNoVisibleContent'],
    ['no snapshot can be drawn', { x: -50, y: 0, width: 100, height: 100 }, 'pin.errorCreate'],
  ])('name the problem when %s', async (_, display, problem) => {
    const fake = installFakeHost({});
    const canvas = document.createElement('canvas');
    Object.defineProperties(canvas, { clientWidth: { value: 400 }, clientHeight: { value: 300 } });
    vi.spyOn(canvas, 'getContext').mockReturnValue(null);
    expect(await pinViewOrProblem(canvas, display, 'single', 'a.png', {})).toBe(problem);
    expect(fake.calls).toEqual([]);
  });
});
