// Path rules of the Browse view, applied to texts alone (no native call).

function normalise(path: string): string {
  const slashed = path.replaceAll('\\', '/').replace(/\/+$/, '');
  const caseless = /^[A-Za-z]:/.test(slashed) || slashed.startsWith('//');
  return caseless ? slashed.toLowerCase() : slashed;
}

/** The last part of `path`. */
export function fileName(path: string): string {
  const slashed = path.replaceAll('\\', '/');
  return slashed.slice(slashed.lastIndexOf('/') + 1);
}

/**
 * The position of `path` in `list`: by the whole path, else by the file name when exactly one
 * entry has it; -1 when neither finds one.
 */
export function findFileIndex(list: readonly { path: string; filename: string }[], path: string): number {
  const wanted = normalise(path);
  const byPath = list.findIndex((entry) => normalise(entry.path) === wanted);
  if (byPath >= 0) return byPath;
  const name = fileName(path);
  let found = -1;
  for (let index = 0; index < list.length; index++) {
    if (list[index].filename !== name) continue;
    if (found >= 0) return -1;
    found = index;
  }
  return found;
}

/** The folder holding `path`, from the text alone; null when the text has no folder part. */
export function parentFolder(path: string): string | null {
  const slashed = path.replaceAll('\\', '/');
  const last = slashed.lastIndexOf('/');
  if (last < 0) return null;
  if (last === 0) return '/';
  if (last === 2 && /^[A-Za-z]:/.test(slashed)) return slashed.slice(0, 3);
  return slashed.slice(0, last);
}

/** A long folder path as its first part, "/.../" and its last two parts. */
export function shortenPath(path: string, limit = 48): string {
  if (path.length <= limit) return path;
  const rooted = path.startsWith('/');
  const parts = path.split('/').filter(Boolean);
  if (parts.length <= 3) return path;
  return `${rooted ? '/' : ''}${parts[0]}/.../${parts.slice(-2).join('/')}`;
}
