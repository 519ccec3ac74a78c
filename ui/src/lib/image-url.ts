// How the page names local files: the host's asset scheme, with the file's content signature as a
// cache-breaking query value so that a changed file always gets a new URL.

import { invoke } from './host';
import type { FileIdentity, ImageFileEntry } from './records';

/** The edge, in pixels, of the thumbnails every view asks for. */
export const THUMBNAIL_SIZE = 144;

/** The parts of a file record that identify one version of one file. */
export interface SignedRecord {
  path: string;
  file_size?: number;
  modified_unix_nanos?: string;
  content_signature?: string;
}

/** The asset URL of a local file: each path segment percent-encoded. */
export function assetUrl(path: string): string {
  const segments = path.split('/');
  if (segments[0] === '') segments.shift();
  return 'asset://localhost/' + segments.map(encodeURIComponent).join('/');
}

/** Appends one query value, after "?" or, when the URL already has a query, after "&". */
export function appendQuery(url: string, key: string, value: string | number): string {
  return `${url}${url.includes('?') ? '&' : '?'}${key}=${encodeURIComponent(value)}`;
}

/**
 * The key of one file version in every interface cache: the content signature, or path, size and
 * modification time joined by ":" when there is none; empty for no record.
 */
export function recordSignature(record: SignedRecord | null | undefined): string {
  if (!record) return '';
  if (record.content_signature) return record.content_signature;
  return [record.path, record.file_size ?? '', record.modified_unix_nanos ?? ''].join(':');
}

/** The entry of a file as its identity now stands: size, times, signature and link replaced. */
export function withIdentity(record: ImageFileEntry, identity: FileIdentity): ImageFileEntry {
  return {
    ...record,
    file_size: identity.file_size,
    modified: identity.modified,
    modified_unix_nanos: identity.modified_unix_nanos,
    content_signature: identity.content_signature,
    is_symlink: identity.is_symlink,
    symlink_target_path: identity.symlink_target_path,
  };
}

export function signedImageUrl(path: string, signature: string): string {
  const url = assetUrl(path);
  return signature ? appendQuery(url, 'lumvexaSig', signature) : url;
}

export function entryImageUrl(record: SignedRecord): string {
  return signedImageUrl(record.path, recordSignature(record));
}

/**
 * A thumbnail URL: the cached thumbnail file (its name already changes with the content) when
 * the thumbnail cache is on, else a data URL made for this call.
 */
export async function thumbnailUrl(path: string, cacheEnabled: boolean): Promise<string> {
  if (cacheEnabled) return assetUrl(await invoke('get_thumbnail_path', { path, size: THUMBNAIL_SIZE }));
  return invoke('get_thumbnail_data_url', { path, size: THUMBNAIL_SIZE });
}
