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
    expect(pin.pointer.press({ x: 10, y: 10 })).toBe(mode === 'pan' ? 'pan' : 'drag');
    expect(host.callsOf('set_pin_controls_enabled').at(-1)).toEqual({ pinId: 'k1-abc', enabled, contentHideDelayMs: 1700 });
    expect(host.callsOf('set_pin_interaction_state').at(-1)).toMatchObject({ interactionMode: mode, isImagePanning: mode === 'pan' });
    // An event for another pin changes nothing.
    host.emit('pin:window-drag-ended', { pinId: 'other' });
    expect(pin.pointer.dragging).toBe(mode === 'default');
  });

  it('returns to the default mode when the pointer leaves, unless a pan is under way', async () => {
    const { host, pin } = await started(session());
    pin.perform({ action: 'toggle-inspect' });
    host.emit('pin:pointer-region-changed', { pinId: 'k1-abc', region: 'outside' });
    expect(pin.pointer.mode).toBe('default');
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action: 'zoom-in' });
    pin.perform({ action: 'toggle-pan' });
    pin.pointer.press({ x: 10, y: 10 });
    host.emit('pin:controls-hidden', { pinId: 'k1-abc', reason: 'outside' });
    expect([pin.pointer.mode, pin.pointer.panning]).toEqual(['pan', true]);
    host.emit('pin:image-pan-ended', { pinId: 'k1-abc' });
    expect([pin.pointer.panning, pin.pointer.region]).toEqual([false, 'content']);
  });
});
