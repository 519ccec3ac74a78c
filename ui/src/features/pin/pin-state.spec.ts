import { describe, expect, it, vi } from 'vitest';
import { Toast } from '$lib/components/toast.svelte';
import { pinSessionStorageKey } from './pin-geometry';
import { session, started, usePinHost } from './pin-fixture';

usePinHost();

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
      expect(pin.view.zoom).toBe(0.5);
    }
  });

  it('says why its picture cannot be shown when not even its file loads', async () => {
    const { pin } = await started(session(), null, () => Promise.reject(new Error('Image load failed')));
    expect([pin.loading, pin.error, pin.failure?.kind]).toEqual([false, '', 'not_readable']);
  });

  it.each([
    ['a window that the page shows', false, 1],
    ['a window that its opener showed already', true, 0],
  ])('puts on top, shows and focuses, as its session asks, %s, and only that', async (_, shown, count) => {
    const { host } = await started(session({ focus: true }), null, undefined, shown);
    const steps = ['window:set-always-on-top', 'window:set-visible-on-all-workspaces', 'window:show', 'window:focus', 'focus_app_process'] as const;
    for (const call of steps)
      expect(host.callsOf(call), call).toHaveLength(count);
  });

  it.each([
    ['its controls window comes', true, []],
    ['its controls window does not come', false, [['pin.controlsMissing']]],
  ])('tells for a moment of missing controls only: %s', async (_, controlled, shown) => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const show = vi.spyOn(Toast.prototype, 'show');
    const { host, pin } = await started(session(), null, undefined, false, controlled);
    expect(show.mock.calls).toEqual(shown);
    expect(pin.status.text).toBe('');
    // The pointer watch runs all the same: the controls may still come, announced.
    expect(host.callsOf('start_pin_controls_monitor')).toHaveLength(1);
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
    expect(pin.view.zoomMode).toBe('manual');
    expect(pin.view.zoom).toBeCloseTo(0.5 * 1.2);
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
});
