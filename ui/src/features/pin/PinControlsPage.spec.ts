import { fireEvent, render } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { tooltips } from '$lib/components/tooltip.svelte';
import { installFakeHost } from '$lib/fake-host';
import PinControlsPage from './PinControlsPage.svelte';

afterEach(() => {
  delete window.lumvexaHost;
});

const state = (overrides: object = {}) => ({
  pinId: 'k1',
  opacity: 1,
  canPan: false,
  isImagePanning: false,
  interactionMode: 'default',
  controlsMode: 'full',
  alwaysOnTop: true,
  ...overrides,
});

function mounted() {
  const host = installFakeHost({ 'window:set-visible-on-all-workspaces': () => null }, 'pin-controls-k1');
  const page = render(PinControlsPage);
  const labels = () => [...page.container.querySelectorAll('button')].map((button) => button.getAttribute('aria-label'));
  return { host, page, labels };
}

describe('the pin controls page', () => {
  it('says it is ready to its pin, and sends its buttons and Escape there', async () => {
    const { host, page } = mounted();
    expect(host.emitted).toEqual([['pin-k1', 'pin:controls-ready', { pinId: 'k1' }]]);
    await fireEvent.click(page.getByLabelText('Fit to window'));
    await fireEvent.keyDown(window, { key: 'Escape' });
    expect(host.emitted.slice(1)).toEqual([
      ['pin-k1', 'pin:control-command', { action: 'fit', pinId: 'k1' }],
      ['pin-k1', 'pin:control-command', { action: 'close', pinId: 'k1' }],
    ]);
  });

  it.each([
    ['full', ['Zoom out', 'Zoom in', 'Fit to window', 'Actual size 1:1', 'Hold left mouse button and drag to pan', 'Inspect pixels', 'Close pinned image'], true],
    ['compact', ['Zoom out', 'Zoom in', 'Fit to window', 'Actual size 1:1', 'Hold left mouse button and drag to pan', 'Inspect pixels', 'Close pinned image'], false],
    ['minimal', ['Close pinned image'], false],
  ])('shows the %s buttons', async (controlsMode, buttons, slider) => {
    const { host, page, labels } = mounted();
    host.emit('pin:state', state({ controlsMode }));
    host.emit('pin:state', state({ pinId: 'other', controlsMode: 'full' }));
    await Promise.resolve();
    expect(labels()).toEqual(buttons);
    expect(page.container.querySelector('input[type=range]') !== null).toBe(slider);
  });

  it('leaves its tooltips to the desktop: none is drawn inside the 44-pixel window', async () => {
    vi.useFakeTimers();
    try {
      const { page } = mounted();
      const fit = page.getByLabelText('Fit to window');
      await fireEvent.pointerEnter(fit.parentElement!);
      vi.advanceTimersByTime(1000);
      // The pointer stays: a tooltip that had shown would still show.
      expect(tooltips.shown).toBeNull();
      expect(fit.parentElement!.getAttribute('title')).toBe('Fit to window');
      expect(page.container.querySelector('.opacity')!.getAttribute('title')).toBe('Opacity');
    } finally {
      vi.useRealTimers();
    }
  });

  it('sets the opacity by the slider and shows the pin’s', async () => {
    const { host, page } = mounted();
    host.emit('pin:state', state({ opacity: 0.5, canPan: true, interactionMode: 'pan' }));
    await Promise.resolve();
    expect(page.container.querySelector('.opacity span')?.textContent).toBe('50%');
    expect(page.getByLabelText('Hold left mouse button and drag to pan').hasAttribute('disabled')).toBe(false);
    await fireEvent.input(page.container.querySelector('input[type=range]')!, { target: { value: '37' } });
    expect(host.emitted.at(-1)).toEqual(['pin-k1', 'pin:control-command', { action: 'set-opacity', opacity: 0.37, pinId: 'k1' }]);
  });
});
