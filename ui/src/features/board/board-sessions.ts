// The sessions with which the board opens the full-screen viewers: only ready images, in board order.

import { stillViewerSession, type FullscreenSession, type MultiFullscreenSession } from '../viewer/session';
import type { FreeCompareItem } from './board-item';

const readyItems = (items: readonly FreeCompareItem[]) => items.filter((item) => item.status === 'ready');

/** The single viewer on the ready images, at the first one with the tile's path; null when none is ready. */
export function tileFullscreenSession(
  items: readonly FreeCompareItem[],
  id: string,
  pinMaxEdge: number,
): FullscreenSession | null {
  const ready = readyItems(items);
  if (ready.length === 0) return null;
  const path = items.find((item) => item.id === id)?.source.path;
  const images = ready.map(({ source, filename, metadata }) => ({
    path: source.path,
    filename,
    file_size: metadata.file_size,
    modified: metadata.modified,
    modified_unix_nanos: metadata.modified_unix_nanos,
    content_signature: metadata.content_signature,
  }));
  return stillViewerSession(
    images,
    Math.max(0, images.findIndex((image) => image.path === path)),
    pinMaxEdge,
  );
}

/** The multi viewer on the ready images; null when none is ready. */
export function boardFullscreenSession(items: readonly FreeCompareItem[]): MultiFullscreenSession | null {
  const ready = readyItems(items);
  if (ready.length === 0) return null;
  return {
    items: ready.map(({ id, source, filename, metadata }) => ({
      id,
      path: source.path,
      filename,
      content_signature: metadata.content_signature,
    })),
  };
}
