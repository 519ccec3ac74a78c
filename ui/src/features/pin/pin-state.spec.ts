import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '$lib/fake-host';
import type { PinSession } from '$lib/records';
import { pinSessionStorageKey } from './pin-geometry';
import { PinState, type ImageLoader } from './pin-state.svelte';

const session = (overrides: Partial<PinSession> = {}): PinSession => ({
  pinId: 'k1-abc',
  snapshotPath: '/cache/pin-snapshots/k1-abc.png',
  sourceKind: 'single',
  sourceTitle: 'a.png',
  initialWidth: 400,
  initialHeight: 300,
  capturedCssWidth: 400,
  capturedCssHeight: 300,
  snapshotPixelWidth: 800,
  snapshotPixelHeight: 600,
  initialOpacity: 0.8,
  alwaysOnTop: true,
  focus: false,
  createdAt: 1,
  ...overrides,
});

const image = (width: number, height: number) => ({ naturalWidth: width, naturalHeight: height }) as HTMLImageElement;
const ok = () => null;
const windowCalls = Object.fromEntries(
  ['window:destroy', 'window:show', 'window:focus', 'window:set-always-on-top', 'window:set-visible-on-all-workspaces', 'window:set-max-size', 'window:monitor', 'window:primary-monitor'].map(
    (name) => [name, ok],
  ),
);
const pinCommands = Object.fromEntries(
  [
    'set_pin_window_opacity',
    'configure_pin_content_window',
    'start_pin_controls_monitor',
    'stop_pin_controls_monitor',
    'set_pin_controls_enabled',
    'set_pin_interaction_state',
    'update_pin_controls_layout',
    'prepare_pin_window_close',
    'delete_pin_session',
    'delete_pin_snapshot',
    'exit_if_no_visible_content_windows',
    'focus_app_process',
    'start_pin_content_drag',
  ].map((name) => [name, ok]),
);
const controlsWindow = () => ({ label: 'pin-controls-k1-abc', visible: false });

async function started(
  stored: PinSession | null,
  native: PinSession | null = null,
  load: ImageLoader = async () => image(800, 600),
): Promise<{ host: FakeHost; pin: PinState }> {
  const host = installFakeHost({ ...windowCalls, ...pinCommands, 'window:find': controlsWindow, get_pin_session: () => native }, 'pin-k1-abc');
  if (stored) localStorage.setItem(pinSessionStorageKey(stored.pinId), JSON.stringify(stored));
  const pin = new PinState('k1-abc');
  pin.measure({ width: 400, height: 300 });
  const start = pin.start(load);
  await vi.runAllTimersAsync();
  await start;
  return { host, pin };
}

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  delete window.lumvexaHost;
});

describe('the pin page state', () => {
  it.each([
    ['the native session file', null, session({ initialOpacity: 0.5 }), 0.5, ''],
    ['local storage when the native side has none', session(), null, 0.8, ''],
    ['local storage when the native side has none, with an opacity out of range', session({ initialOpacity: 7 }), null, 1, ''],
    ['nothing', null, null, 1, 'pin.errorMissing'],
  ])('loads its session from %s', async (_, stored, native, opacity, error) => {
    const { host, pin } = await started(stored, native);
    expect(pin.error).toBe(error);
    expect(pin.loading).toBe(false);
    expect(pin.opacity).toBe(opacity);
    if (!error) {
      expect(host.callsOf('set_pin_window_opacity')).toEqual([{ pinId: 'k1-abc', opacity }]);
      expect(host.callsOf('start_pin_controls_monitor')).toEqual([{ pinId: 'k1-abc', contentHideDelayMs: 1700 }]);
      // A snapshot taken at device pixel ratio 2 shows at half its pixel size at "actual".
      pin.actual();
      expect(pin.effectiveZoom).toBe(0.5);
    }
  });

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
    expect(pin.displayRect).toMatchObject({ width: 225, height: 300 });
    expect(pin.fullImage).toBeNull();
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action });
    await vi.runAllTimersAsync();
    expect(urls).toEqual([`${file}?lumvexaFit=512`, file]);
    expect(pin.fullImage?.naturalWidth).toBe(3000);
  });

  it('closes once, in order, deleting the session and the snapshot', async () => {
    const { host, pin } = await started(session());
    host.calls.length = 0;
    await Promise.all([pin.close(), pin.close()]);
    expect(host.calls.map(([name]) => name)).toEqual([
      'prepare_pin_window_close',
      'stop_pin_controls_monitor',
      'window:destroy',
      'delete_pin_session',
      'delete_pin_snapshot',
      'exit_if_no_visible_content_windows',
      'window:destroy',
    ]);
    expect(host.calls[2][1]).toEqual({ label: 'pin-controls-k1-abc' });
    expect(host.callsOf('delete_pin_snapshot')).toEqual([{ path: '/cache/pin-snapshots/k1-abc.png' }]);
    expect(localStorage.getItem(pinSessionStorageKey('k1-abc'))).toBeNull();
  });

  it('follows the controls window: zoom, modes and opacity', async () => {
    const { host, pin } = await started(session());
    pin.perform({ action: 'zoom-in', pinId: 'k1-abc' });
    expect(pin.zoomMode).toBe('manual');
    expect(pin.effectiveZoom).toBeCloseTo(0.5 * 1.2);
    pin.perform({ action: 'toggle-pan' });
    expect(pin.mode).toBe('pan');
    // Any other action leaves the pan mode first.
    pin.perform({ action: 'toggle-inspect' });
    expect(pin.mode).toBe('inspect');
    pin.perform({ action: 'toggle-inspect' });
    expect(pin.mode).toBe('default');

    host.calls.length = 0;
    pin.perform({ action: 'set-opacity', opacity: 0.2 });
    pin.perform({ action: 'set-opacity', opacity: 1.7 });
    await vi.advanceTimersByTimeAsync(20);
    // Applied once per frame, clamped.
    expect(host.callsOf('set_pin_window_opacity')).toEqual([{ pinId: 'k1-abc', opacity: 1 }]);
    const states = host.emitted.filter(([label, event]) => label === 'pin-controls-k1-abc' && event === 'pin:state');
    expect(states.at(-1)?.[2]).toMatchObject({ pinId: 'k1-abc', opacity: 1, interactionMode: 'default' });
  });

  it.each([
    ['a window drag', 'default', 'overlay-inside', false],
    ['an image pan inside the pin', 'pan', 'overlay-inside', false],
    ['an image pan with the controls below', 'pan', 'below-external', true],
  ] as const)('sends the controls enabled flag during %s', async (_, mode, placement, enabled) => {
    const { host, pin } = await started(session());
    host.emit('pin:controls-placement-changed', { pinId: 'k1-abc', placement });
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action: 'zoom-in' });
    if (mode === 'pan') pin.perform({ action: 'toggle-pan' });
    host.calls.length = 0;
    expect(pin.pointerDown({ x: 10, y: 10 })).toBe(mode === 'pan' ? 'pan' : 'drag');
    expect(host.callsOf('set_pin_controls_enabled').at(-1)).toEqual({ pinId: 'k1-abc', enabled, contentHideDelayMs: 1700 });
    expect(host.callsOf('set_pin_interaction_state').at(-1)).toMatchObject({ interactionMode: mode, isImagePanning: mode === 'pan' });
    // An event for another pin changes nothing.
    host.emit('pin:window-drag-ended', { pinId: 'other' });
    expect(pin.dragging).toBe(mode === 'default');
  });

  it('returns to the default mode when the pointer leaves, unless a pan is under way', async () => {
    const { host, pin } = await started(session());
    pin.perform({ action: 'toggle-inspect' });
    host.emit('pin:pointer-region-changed', { pinId: 'k1-abc', region: 'outside' });
    expect(pin.mode).toBe('default');
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action: 'toggle-pan' });
    pin.pointerDown({ x: 10, y: 10 });
    host.emit('pin:controls-hidden', { pinId: 'k1-abc', reason: 'outside' });
    expect([pin.mode, pin.panning]).toEqual(['pan', true]);
    host.emit('pin:image-pan-ended', { pinId: 'k1-abc' });
    expect([pin.panning, pin.region]).toEqual([false, 'content']);
  });
});
