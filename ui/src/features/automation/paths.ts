// The paths a request names, tested before anything is opened: a request for a path that is not the
// folder or the image file it should be fails with the native side's reason, which names the path.
import { invoke } from '$lib/host';

async function requirePath(path: string, folder: boolean): Promise<void> {
  const problem = await invoke('check_path', { path, folder });
  if (problem) throw new Error(problem);
}

/** Fails unless `path` is a folder this process may read. */
export function requireFolder(path: string): Promise<void> {
  return requirePath(path, true);
}

/** Fails unless `path` is a supported image file this process may read. */
export function requireImageFile(path: string): Promise<void> {
  return requirePath(path, false);
}
