// The paths a request names, tested before anything is opened: a request for a path that is gone
// fails, naming the path and what is wrong.
import { invoke } from '$lib/host';

const PROBLEMS = {
  folder: { 'not-found': 'Folder not found', 'wrong-kind': 'Not a folder', 'not-readable': 'Folder not readable' },
  image: { 'not-found': 'Image not found', 'wrong-kind': 'Not a file', 'not-readable': 'Image not readable' },
} as const;

async function requirePath(path: string, kind: keyof typeof PROBLEMS): Promise<void> {
  const problem = await invoke('check_path', { path, folder: kind === 'folder' });
  if (problem) throw new Error(`${PROBLEMS[kind][problem]}: ${path}`);
}

/** Fails unless `path` is a folder this process may read. */
export function requireFolder(path: string): Promise<void> {
  return requirePath(path, 'folder');
}

/** Fails unless `path` is a file this process may read. */
export function requireImageFile(path: string): Promise<void> {
  return requirePath(path, 'image');
}
