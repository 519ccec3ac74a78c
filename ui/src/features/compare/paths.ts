// Path rules of the compare view: parents, base names and finding a file in a folder's list.

import type { ImageFileEntry, TreeEntry } from '$lib/records';
import type { SiblingFolders } from './pairs';

const DRIVE_ROOT = /^[A-Za-z]:\//;

const isCaseless = (path: string) => DRIVE_ROOT.test(path) || path.startsWith('//');

/** Forward slashes, no trailing slash; drive-letter and "//" paths also lower-cased. */
export function normalisePath(path: string): string {
  let normal = path.replace(/\\/g, '/');
  while (normal.length > 1 && normal.endsWith('/')) normal = normal.slice(0, -1);
  return isCaseless(normal) ? normal.toLowerCase() : normal;
}

/** The folder holding `path`: "/" for a top-level entry, "" when the path has no "/". */
export function parentPath(path: string): string {
  const normal = path.replace(/\\/g, '/');
  const last = normal.lastIndexOf('/');
  if (last < 0) return '';
  if (last === 0) return '/';
  if (last === 2 && /^[A-Za-z]:/.test(normal)) return normal.slice(0, 3);
  return normal.slice(0, last);
}

/** The last non-empty segment of a path; empty when there is none. */
export function baseName(path: string): string {
  const segments = path.replace(/\\/g, '/').split('/').filter(Boolean);
  return segments[segments.length - 1] ?? '';
}

/**
 * The position of `path` in `entries`: the first entry with the same normalised path, else the
 * one entry whose name matches the path's last segment; -1 when none or several match.
 */
export function findEntryIndex(entries: ImageFileEntry[], path: string): number {
  const wanted = normalisePath(path);
  const exact = entries.findIndex((entry) => normalisePath(entry.path) === wanted);
  if (exact >= 0) return exact;
  const name = baseName(path);
  if (!name) return -1;
  const caseless = isCaseless(path.replace(/\\/g, '/'));
  const same = (other: string) => (caseless ? other.toLowerCase() === name.toLowerCase() : other === name);
  let found = -1;
  for (const [index, entry] of entries.entries()) {
    if (!same(entry.filename || baseName(entry.path))) continue;
    if (found >= 0) return -1;
    found = index;
  }
  return found;
}

const naturalOrder = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

/**
 * The sibling folders of `folder` among the children of its parent, in natural order ignoring
 * case and accents; null when the folder is not among them.
 */
export function siblingFolders(parent: string, folder: string, children: TreeEntry[]): SiblingFolders | null {
  const folders = children
    .filter((entry) => entry.entry_type === 'folder')
    .sort((x, y) => naturalOrder.compare(x.name, y.name))
    .map((entry) => entry.path);
  const wanted = normalisePath(folder);
  const currentIndex = folders.findIndex((path) => normalisePath(path) === wanted);
  return currentIndex < 0 ? null : { parent, folders, currentIndex };
}

/** The parent whose children are a folder's siblings; null for a root or a bare name. */
export function siblingParent(folder: string): string | null {
  const parent = parentPath(folder);
  if (!parent || normalisePath(parent) === normalisePath(folder)) return null;
  return parent;
}
