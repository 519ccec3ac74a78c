// A pin page's state started against a fake host, for the pin specs.

import { afterEach, beforeEach, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '$lib/fake-host';
import type { PinSession } from '$lib/records';
import { pinSessionStorageKey } from './pin-geometry';
import type { ImageLoader } from './pin-source.svelte';
import { PinState } from './pin-state.svelte';

export const session = (overrides: Partial<PinSession> = {}): PinSession => ({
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

export const image = (width: number, height: number) => ({ naturalWidth: width, naturalHeight: height }) as HTMLImageElement;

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
    'start_pin_edge_drag',
  ].map((name) => [name, ok]),
);
const PIN_LABEL = 'pin-k1-abc';

/** What a pin page asks of the host, answered for pin "k1-abc" with its controls window there, hidden,
 * unless not `controlled`, and its own window hidden until the page shows it unless `shown`. */
export const pinHost = (native: PinSession | null, shown = false, controlled = true) => ({
  ...windowCalls,
  ...pinCommands,
  'window:find': ({ label }: { label?: string }) =>
    label === PIN_LABEL ? { label, visible: shown } : controlled ? { label: 'pin-controls-k1-abc', visible: false } : null,
  get_pin_session: () => native,
});

/** Each test of the calling spec runs on fake timers with empty local storage, and leaves no host or spy over. */
export function usePinHost(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
  });
  afterEach(() => {
    vi.useRealTimers();
    vi.restoreAllMocks();
    delete window.lumvexaHost;
  });
}

/** Pin "k1-abc" on a 400 × 300 canvas, started with its session in local storage or the native file;
 * its window `shown` already when the page loads, its controls window there when `controlled`. */
export async function started(
  stored: PinSession | null,
  native: PinSession | null = null,
  load: ImageLoader = async () => image(800, 600),
  shown = false,
  controlled = true,
): Promise<{ host: FakeHost; pin: PinState }> {
  const host = installFakeHost(pinHost(native, shown, controlled), PIN_LABEL);
  if (stored) localStorage.setItem(pinSessionStorageKey(stored.pinId), JSON.stringify(stored));
  const pin = new PinState('k1-abc');
  pin.measure({ width: 400, height: 300 });
  const start = pin.start(load);
  await vi.runAllTimersAsync();
  await start;
  return { host, pin };
}
