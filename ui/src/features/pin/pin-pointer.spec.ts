import { describe, expect, it } from 'vitest';
import { session, started, usePinHost } from './pin-fixture';

usePinHost();

describe('the pointer on a pin', () => {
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
    expect(pin.pointer.press({ x: 100, y: 100 })).toBe(mode === 'pan' ? 'pan' : 'press');
    pin.pointer.pressMoved({ x: 110, y: 100 });
    expect(host.callsOf('set_pin_controls_enabled').at(-1)).toEqual({ pinId: 'k1-abc', enabled, contentHideDelayMs: 1700 });
    expect(host.callsOf('set_pin_interaction_state').at(-1)).toMatchObject({ interactionMode: mode, isImagePanning: mode === 'pan' });
    // An event for another pin changes nothing.
    host.emit('pin:window-drag-ended', { pinId: 'other' });
    expect(pin.pointer.dragging).toBe(mode === 'default');
  });

  it('moves the window only once the pointer moves with the button held: a click or a double click leaves it', async () => {
    const { host, pin } = await started(session());
    const drags = () => host.callsOf('start_pin_content_drag').length;
    for (let click = 0; click < 2; click++) {
      expect(pin.pointer.press({ x: 100, y: 100 })).toBe('press');
      pin.pointer.pressMoved({ x: 102, y: 101 }); // within the threshold: a hand's jitter
      pin.pointer.released();
    }
    pin.pointer.pressMoved({ x: 200, y: 200 }); // no button held any more
    expect([drags(), pin.pointer.dragging]).toEqual([0, false]);
    pin.pointer.press({ x: 100, y: 100 });
    pin.pointer.pressMoved({ x: 100, y: 104 });
    expect([drags(), pin.pointer.dragging, pin.pointer.cursor]).toEqual([1, true, 'move']);
  });

  it.each([
    [{ x: 5, y: 150 }, 'left', 'ew-resize'],
    [{ x: 398, y: 297 }, 'bottom-right', 'nwse-resize'],
    [{ x: 200, y: 1 }, 'top', 'ns-resize'],
    [{ x: 395, y: 4 }, 'top-right', 'nesw-resize'],
  ] as const)('resizes by the edge band at %o (%s) in every mode, with its cursor', async (point, edge, cursor) => {
    const { host, pin } = await started(session());
    pin.perform({ action: 'toggle-inspect' });
    pin.pointer.hover(point);
    expect(pin.pointer.cursor).toBe(cursor);
    expect(pin.pointer.press(point)).toBe('resize');
    expect(host.callsOf('start_pin_edge_drag')).toEqual([{ pinId: 'k1-abc', edge }]);
    expect(host.callsOf('start_pin_content_drag')).toEqual([]);
    pin.pointer.released();
    pin.pointer.hover({ x: 200, y: 150 });
    expect(pin.pointer.cursor).not.toBe(cursor);
  });

  it('returns to the default mode when the pointer leaves, unless a pan is under way', async () => {
    const { host, pin } = await started(session());
    pin.perform({ action: 'toggle-inspect' });
    host.emit('pin:pointer-region-changed', { pinId: 'k1-abc', region: 'outside' });
    expect(pin.pointer.mode).toBe('default');
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action: 'toggle-pan' });
    pin.pointer.press({ x: 100, y: 100 });
    host.emit('pin:controls-hidden', { pinId: 'k1-abc', reason: 'outside' });
    expect([pin.pointer.mode, pin.pointer.panning]).toEqual(['pan', true]);
    host.emit('pin:image-pan-ended', { pinId: 'k1-abc' });
    expect([pin.pointer.panning, pin.pointer.region]).toEqual([false, 'content']);
  });
});
