// The records that open the full-screen viewers, and how a viewer reads one that may come from an
// older version or be damaged: every key falls back to a safe value.

import { bestEffort } from '$lib/best-effort';
import type { Transform } from '$lib/canvas';
import type { SignedRecord } from '$lib/image-url';
import { clampPinMaxEdge } from '../settings/settings-state.svelte';
import { isPlaybackMode, playbackInterval, type PlaybackMode } from '$lib/playback.svelte';

/** One image of the single viewer; other keys of the record are ignored. */
export interface ViewerImage extends SignedRecord {
  filename: string;
}

export interface FullscreenSession {
  images: ViewerImage[];
  currentIndex: number;
  mode: PlaybackMode;
  running: boolean;
  interval: number;
  rotationDeg: number;
  flippedHorizontal: boolean;
  flippedVertical: boolean;
  /** Hides playback (sessions from the compare views). */
  simple?: boolean;
  pinMaxEdge: number;
  /**
   * Chosen by the opener's caller and echoed in every report of the viewer, so that a view can
   * tell the reports of the session it opened from those of a later one opened elsewhere.
   */
  sessionId?: string;
}

/** A session as the viewer uses it. */
export interface ViewerSession extends Omit<FullscreenSession, 'simple' | 'sessionId' | 'rotationDeg'> {
  rotationDeg: Transform['rotationDeg'];
  simple: boolean;
  sessionId: string | null;
}

export interface MultiFullscreenItem {
  id: string;
  path: string;
  filename: string;
  content_signature: string;
}

export interface MultiFullscreenSession {
  items: MultiFullscreenItem[];
}

/** What the single viewer reports to the main window. */
export interface IndexReport {
  index: number;
  /** The image shown, so that the receiver can select it by path. */
  path: string | null;
  sessionId: string | null;
}

export interface PlaybackReport {
  mode: PlaybackMode;
  running: boolean;
  interval: number;
  sessionId: string | null;
}

/** A simple viewer on `images` at `currentIndex`: stepped by hand, nothing rotated or playing. */
export function stillViewerSession(images: ViewerImage[], currentIndex: number, pinMaxEdge: number): FullscreenSession {
  return {
    images,
    currentIndex,
    mode: 'manual',
    running: false,
    interval: 3,
    rotationDeg: 0,
    flippedHorizontal: false,
    flippedVertical: false,
    simple: true,
    pinMaxEdge,
  };
}

export const MULTI_VIEWER_CAPACITY = 9;

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown) => (typeof value === 'string' ? value : '');

export function normaliseMode(value: unknown): PlaybackMode {
  return isPlaybackMode(value) ? value : 'manual';
}

function viewerImage(value: unknown): ViewerImage | null {
  if (!isRecord(value) || typeof value.path !== 'string') return null;
  const image: ViewerImage = { path: value.path, filename: text(value.filename) || value.path.split('/').pop() || '' };
  if (typeof value.content_signature === 'string') image.content_signature = value.content_signature;
  if (typeof value.file_size === 'number') image.file_size = value.file_size;
  if (typeof value.modified_unix_nanos === 'string') image.modified_unix_nanos = value.modified_unix_nanos;
  return image;
}

/** Reads a single-viewer session; anything but an object reads as an empty one. */
export function normaliseFullscreenSession(value: unknown): ViewerSession {
  const record = isRecord(value) ? value : {};
  const images = Array.isArray(record.images)
    ? record.images.map(viewerImage).filter((image): image is ViewerImage => image !== null)
    : [];
  const index = typeof record.currentIndex === 'number' && Number.isFinite(record.currentIndex) ? Math.trunc(record.currentIndex) : 0;
  const mode = normaliseMode(record.mode);
  const degrees = typeof record.rotationDeg === 'number' && Number.isFinite(record.rotationDeg) ? record.rotationDeg : 0;
  const quarterTurns = ((Math.round(degrees / 90) % 4) + 4) % 4;
  return {
    images,
    currentIndex: images.length === 0 ? 0 : Math.min(images.length - 1, Math.max(0, index)),
    mode,
    running: mode !== 'manual' && record.running === true,
    interval: playbackInterval(record.interval),
    rotationDeg: (quarterTurns * 90) as Transform['rotationDeg'],
    flippedHorizontal: record.flippedHorizontal === true,
    flippedVertical: record.flippedVertical === true,
    simple: record.simple === true,
    pinMaxEdge: clampPinMaxEdge(record.pinMaxEdge),
    sessionId: typeof record.sessionId === 'string' ? record.sessionId : null,
  };
}

/** Reads a multi-viewer session: its first nine well-formed items. */
export function normaliseMultiSession(value: unknown): MultiFullscreenItem[] {
  const items = isRecord(value) && Array.isArray(value.items) ? value.items : [];
  return items
    .filter((item): item is Record<string, unknown> => isRecord(item) && typeof item.path === 'string')
    .slice(0, MULTI_VIEWER_CAPACITY)
    .map((item, position) => ({
      id: text(item.id) || String(position),
      path: item.path as string,
      filename: text(item.filename),
      content_signature: text(item.content_signature),
    }));
}

/** The session stored under `key`; null when there is none or it is not JSON. */
export function readStoredSession(key: string): unknown {
  try {
    const stored = globalThis.localStorage?.getItem(key);
    return stored ? JSON.parse(stored) : null;
  } catch {
    return null;
  }
}

/** Stores the session's JSON text; skipped where local storage does not exist. */
export function storeSession(key: string, session: unknown): void {
  bestEffort(() => globalThis.localStorage?.setItem(key, JSON.stringify(session)), 'without local storage the session still travels by event');
}
