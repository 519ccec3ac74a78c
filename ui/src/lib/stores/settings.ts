// Interface-wide settings. Only the main window loads and saves them; other windows keep the
// initial values and so follow the system's theme and language.
import { writable } from 'svelte/store';
import { defaultAutoPinShortcut } from '$lib/platform';
import type { AutoPinPosition } from '$lib/records';

export { languageMode, type LanguageMode } from '$lib/i18n';

export type ThemeMode = 'system' | 'light' | 'dark';
export type PageMode = 'sync' | 'a-only' | 'b-only';

export const DEFAULT_PIN_MAX_EDGE = 480;
export const MIN_PIN_MAX_EDGE = 320;
export const MAX_PIN_MAX_EDGE = 960;

export const themeMode = writable<ThemeMode>('system');
/** Bumped after each theme change so canvases that use theme colours redraw. */
export const themeRenderVersion = writable(0);
export const thumbnailCacheEnabled = writable(false);
export const pinMaxEdge = writable(DEFAULT_PIN_MAX_EDGE);
export const clipboardAutoPinEnabled = writable(false);
export const clipboardAutoPinPaused = writable(false);
export const clipboardAutoPinShortcut = writable(defaultAutoPinShortcut());
export const clipboardAutoPinPosition = writable<AutoPinPosition>('auto');
export const pageMode = writable<PageMode>('sync');

/** The pin window size limit: 480 unless a positive finite number, else rounded into 320..960. */
export function clampPinMaxEdge(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return DEFAULT_PIN_MAX_EDGE;
  return Math.min(MAX_PIN_MAX_EDGE, Math.max(MIN_PIN_MAX_EDGE, Math.round(value)));
}
