// Slideshow settings shared by Browse, the playback popover and the full-screen viewer: the modes,
// the offered intervals and the remembered choice in local storage.

export type PlaybackMode = 'manual' | 'auto' | 'loop';

export const playbackIntervals = [1, 2, 3, 5, 10] as const;
export const DEFAULT_PLAYBACK_INTERVAL = 3;
const MODE_KEY = 'lumvexa.single.playbackMode';
const INTERVAL_KEY = 'lumvexa.single.playbackIntervalSeconds';

function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeStored(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Without local storage the choice only lasts for this page.
  }
}

export function isPlaybackMode(value: unknown): value is PlaybackMode {
  return value === 'manual' || value === 'auto' || value === 'loop';
}

/** One of the offered intervals, else the default. */
export function playbackInterval(value: unknown): number {
  return (playbackIntervals as readonly unknown[]).includes(value) ? (value as number) : DEFAULT_PLAYBACK_INTERVAL;
}

export function storedPlaybackMode(): PlaybackMode {
  const stored = readStored(MODE_KEY);
  return stored === 'auto' || stored === 'loop' ? stored : 'manual';
}

export function storedPlaybackInterval(): number {
  return playbackInterval(Number(readStored(INTERVAL_KEY)));
}

export function storePlaybackMode(mode: PlaybackMode): void {
  writeStored(MODE_KEY, mode);
}

export function storePlaybackInterval(seconds: number): void {
  writeStored(INTERVAL_KEY, String(seconds));
}
