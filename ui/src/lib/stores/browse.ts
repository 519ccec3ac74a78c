// The Browse workspace's list and playback state, shared by the Browse view, the playback popover
// and the full-screen viewer.
import { derived, get, writable } from 'svelte/store';
import type { ImageFileEntry, SortMode } from '$lib/records';

export type PlaybackMode = 'manual' | 'auto' | 'loop';

export const playbackIntervals = [1, 2, 3, 5, 10] as const;
const DEFAULT_INTERVAL = 3;
const MODE_KEY = 'lumvexa.single.playbackMode';
const INTERVAL_KEY = 'lumvexa.single.playbackIntervalSeconds';

function readStored(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function store(key: string, value: string): void {
  try {
    localStorage.setItem(key, value);
  } catch {
    // Without local storage the choice only lasts for this page.
  }
}

function isInterval(value: number): boolean {
  return (playbackIntervals as readonly number[]).includes(value);
}

function initialMode(): PlaybackMode {
  const stored = readStored(MODE_KEY);
  return stored === 'auto' || stored === 'loop' ? stored : 'manual';
}

function initialInterval(): number {
  const stored = Number(readStored(INTERVAL_KEY));
  return isInterval(stored) ? stored : DEFAULT_INTERVAL;
}

export const currentFolder = writable('');
export const images = writable<ImageFileEntry[]>([]);
export const currentIndex = writable(0);
export const sortMode = writable<SortMode>('natural');
export const searchQuery = writable('');

export const filteredImages = derived([images, searchQuery], ([list, query]) => {
  const needle = query.trim().toLowerCase();
  return needle ? list.filter((entry) => entry.filename.toLowerCase().includes(needle)) : list;
});
export const currentImage = derived(
  [filteredImages, currentIndex],
  ([list, index]) => list[index] ?? null,
);
export const totalCount = derived(filteredImages, (list) => list.length);

const startMode = initialMode();
export const playbackMode = writable<PlaybackMode>(startMode);
export const playbackIntervalSeconds = writable(initialInterval());
export const playbackRunning = writable(startMode !== 'manual');

export function resetIndex(): void {
  currentIndex.set(0);
}

export function setPlaybackMode(mode: PlaybackMode): void {
  playbackMode.set(mode);
  playbackRunning.set(mode !== 'manual');
  store(MODE_KEY, mode);
}

export function setPlaybackInterval(seconds: number): void {
  playbackIntervalSeconds.set(seconds);
  store(INTERVAL_KEY, String(seconds));
}

export function restorePlayback(mode: PlaybackMode, running: boolean, seconds: number): void {
  const interval = isInterval(seconds) ? seconds : DEFAULT_INTERVAL;
  playbackMode.set(mode);
  playbackRunning.set(mode === 'manual' ? false : running);
  setPlaybackInterval(interval);
  store(MODE_KEY, mode);
}

export function setPlaybackRunning(running: boolean): void {
  playbackRunning.set(get(playbackMode) === 'manual' ? false : running);
}

export function stopPlayback(): void {
  setPlaybackMode('manual');
  playbackRunning.set(false);
}

export function togglePlayback(count: number): void {
  if (get(playbackMode) === 'manual' || count <= 1) return;
  playbackRunning.update((running) => !running);
}
