// One image of the Free Compare board, as the board keeps it.

import { DEFAULT_VIEWPORT, type BoardViewport } from '$lib/board-geometry';
import { fileName } from '$lib/paths';
import type { ImageFailure, ImageMetadata } from '$lib/records';

export type ItemStatus = 'loading' | 'ready' | 'error';

export interface FreeCompareItem {
  /** Kept when the image is replaced, so the tile stays. */
  id: string;
  source: { kind: 'local'; path: string };
  /** The path as it was given. */
  displayPath: string;
  /** The signed image URL once ready; empty before. */
  displayUrl: string;
  filename: string;
  metadata: ImageMetadata;
  status: ItemStatus;
  /** Why the picture cannot be shown, while the status is "error". */
  failure: ImageFailure | null;
  /** The native side's verdict on the pixels the tile loaded is in: only then is the picture drawn. */
  judged: boolean;
  viewport: BoardViewport;
}

/** A random UUID where the page has one, else a time-and-random id. */
export function newItemId(): string {
  if (typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function') return crypto.randomUUID();
  return `multi-${Date.now()}-${Math.random().toString(16).slice(2)}`;
}

function placeholderMetadata(path: string): ImageMetadata {
  return {
    path,
    filename: fileName(path),
    file_size: 0,
    width: 0,
    height: 0,
    format: '',
    color_space: '',
    modified: '',
    modified_unix_nanos: '',
    content_signature: '',
    is_symlink: false,
    symlink_target_path: null,
    created: '',
    failure: null,
  };
}

export function loadingItem(id: string, path: string): FreeCompareItem {
  return {
    id,
    source: { kind: 'local', path },
    displayPath: path,
    displayUrl: '',
    filename: fileName(path),
    metadata: placeholderMetadata(path),
    status: 'loading',
    failure: null,
    judged: false,
    viewport: { ...DEFAULT_VIEWPORT },
  };
}
