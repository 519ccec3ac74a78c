// The slideshow of a list of images, as Browse and the full-screen viewer play it: the mode, whether
// it runs, the interval, where a step leads, its one timer, and the remembered choice in local
// storage.

import { bestEffort } from '$lib/best-effort';
import { icons } from '$lib/components/icons';
import type { TextKey } from '$lib/i18n';

export type PlaybackMode = 'manual' | 'auto' | 'loop';

export const playbackIntervals = [1, 2, 3, 5, 10] as const;
export const DEFAULT_PLAYBACK_INTERVAL = 3;
const MODE_KEY = 'lumvexa.single.playbackMode';
const INTERVAL_KEY = 'lumvexa.single.playbackIntervalSeconds';

/** How each mode is shown: its icon, its name and hint in the popover, and the mode button's title. */
export const playbackModes = [
  { mode: 'manual', icon: icons.playbackManual, label: 'playback.manual', hint: 'playback.manualHint', title: 'toolbar.playbackManual' },
  { mode: 'auto', icon: icons.playbackAuto, label: 'playback.auto', hint: 'playback.autoHint', title: 'toolbar.playbackAuto' },
  { mode: 'loop', icon: icons.playbackLoop, label: 'playback.loop', hint: 'playback.loopHint', title: 'toolbar.playbackLoop' },
] as const satisfies readonly { mode: PlaybackMode; icon: string; label: TextKey; hint: TextKey; title: TextKey }[];

export const playbackModeLook = (mode: PlaybackMode) => playbackModes.find((entry) => entry.mode === mode) ?? playbackModes[0];

export interface PlaybackSettings {
  mode: PlaybackMode;
  running: boolean;
  interval: number;
}

function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  bestEffort(() => localStorage.setItem(key, value), 'without local storage the choice only lasts for this page');
}

export function isPlaybackMode(value: unknown): value is PlaybackMode {
  return value === 'manual' || value === 'auto' || value === 'loop';
}

/** One of the offered intervals, else the default. */
export function playbackInterval(value: unknown): number {
  return (playbackIntervals as readonly unknown[]).includes(value) ? (value as number) : DEFAULT_PLAYBACK_INTERVAL;
}

/** The remembered mode and interval; a remembered mode other than manual starts running. */
export function storedPlayback(): PlaybackSettings {
  const stored = readStored(MODE_KEY);
  const mode = stored === 'auto' || stored === 'loop' ? stored : 'manual';
  return { mode, running: mode !== 'manual', interval: playbackInterval(Number(readStored(INTERVAL_KEY))) };
}

export function storePlayback({ mode, interval }: PlaybackSettings): void {
  writeStored(MODE_KEY, mode);
  writeStored(INTERVAL_KEY, String(interval));
}

/** The list being played: how many images, which one is current, and the step to the next. */
export interface PlaybackList {
  count(): number;
  index(): number;
  /** The current image's picture, or why it cannot be shown, is on screen. */
  shown(): boolean;
  next(): void;
}

export interface PlaybackHooks {
  /** After any change of mode, running or interval but a restore. */
  changed?: () => void;
  /** When the timer fires, before it steps. */
  tick?: () => void;
}

const idle = () => undefined;

export class Playback {
  #mode = $state<PlaybackMode>('manual');
  #running = $state(false);
  #interval = $state(DEFAULT_PLAYBACK_INTERVAL);
  #list: PlaybackList;
  #hooks: PlaybackHooks;

  constructor(list: PlaybackList, hooks: PlaybackHooks = {}, settings?: PlaybackSettings) {
    this.#list = list;
    this.#hooks = hooks;
    if (settings) this.restore(settings);
  }

  get mode() {
    return this.#mode;
  }
  get running() {
    return this.#running;
  }
  get interval() {
    return this.#interval;
  }
  get settings(): PlaybackSettings {
    return { mode: this.#mode, running: this.#running, interval: this.#interval };
  }
  get canPlay() {
    return this.#mode !== 'manual' && this.#list.count() > 1;
  }
  get canGoBack() {
    return this.#list.count() > 1 && (this.#mode === 'loop' || this.#list.index() > 0);
  }
  get canGoForward() {
    const count = this.#list.count();
    return count > 1 && (this.#mode === 'loop' || this.#list.index() < count - 1);
  }
  /** The play button's title: why it cannot play, or what a click does. */
  get playTitle(): TextKey {
    if (this.#mode === 'manual') return 'toolbar.playbackUnavailable';
    return this.#running ? 'toolbar.playbackPause' : 'toolbar.playbackStart';
  }

  /** The image before the shown one; from the first, the last in loop mode; else null. */
  previousIndex(): number | null {
    const count = this.#list.count();
    const index = this.#list.index();
    if (index > 0) return index - 1;
    return this.#mode === 'loop' && count > 1 ? count - 1 : null;
  }

  /** The image after the shown one; from the last, the first in loop mode; else null. */
  nextIndex(): number | null {
    const count = this.#list.count();
    const index = this.#list.index();
    if (index < count - 1) return index + 1;
    return this.#mode === 'loop' && count > 1 ? 0 : null;
  }

  /** Takes settings from elsewhere (a session, the remembered choice), normalised, without telling. */
  restore({ mode, running, interval }: PlaybackSettings): void {
    this.#mode = mode;
    this.#running = mode !== 'manual' && running;
    this.#interval = playbackInterval(interval);
  }

  /** A chosen mode runs at once, unless it is manual. */
  setMode(mode: PlaybackMode): void {
    this.#mode = mode;
    this.#running = mode !== 'manual';
    this.#changed();
  }

  setInterval(seconds: number): void {
    this.#interval = playbackInterval(seconds);
    this.#changed();
  }

  /** Plays or pauses when there is something to play; answers whether it did. */
  toggle(): boolean {
    if (!this.canPlay) return false;
    this.#running = !this.#running;
    this.#changed();
    return true;
  }

  /** Pauses a running slideshow; the mode stays. */
  pause(): void {
    if (!this.#running) return;
    this.#running = false;
    this.#changed();
  }

  /** Back to manual stepping. */
  stop(): void {
    this.setMode('manual');
  }

  /**
   * Arms the one timer while `active` and the slideshow runs over more than one image, from the
   * moment the current picture is on screen, so that a picture that is slow to come still shows
   * for a whole interval; answers the function that disarms it. It reads every value that
   * restarts the interval (mode, running, interval, count, index and whether the picture is on
   * screen), so an effect that calls it arms the timer again on each change.
   */
  run(active: boolean): () => void {
    // Each value is read before any is decided on, so that an effect depends on all of them.
    const [mode, running, seconds, count, shown] = [this.#mode, this.#running, this.#interval, this.#list.count(), this.#list.shown()];
    void this.#list.index();
    if (!active || mode === 'manual' || !running || count <= 1 || !shown) return idle;
    const timer = setTimeout(() => {
      this.#hooks.tick?.();
      if (this.#mode === 'auto' && this.#list.index() >= this.#list.count() - 1) this.stop();
      else this.#list.next();
    }, seconds * 1000);
    return () => clearTimeout(timer);
  }

  #changed(): void {
    this.#hooks.changed?.();
  }
}
