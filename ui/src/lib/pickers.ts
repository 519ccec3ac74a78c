// Folder and image pickers, each titled by its purpose in the interface's language. Every picked
// path is registered for lasting access, so that the native side can reach it again in a later run.

import { tooltips } from './components/tooltip.svelte';
import { invoke, openFileDialog, type FileDialogOptions } from './host';
import { language, type TextKey } from './i18n';

export const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'tiff', 'tif', 'webp', 'heic', 'heif', 'ico'];

const IMAGE_FILTERS = [{ name: 'Images', extensions: IMAGE_EXTENSIONS }];

async function pick(label: string, purpose: TextKey, options: FileDialogOptions): Promise<string[]> {
  // No tooltip may stay over the chooser, nor be left behind by it.
  tooltips.hideNow();
  const started = performance.now();
  let answer: string | string[] | null;
  try {
    answer = await openFileDialog({ title: language.text(purpose), ...options });
  } finally {
    tooltips.hideNow();
  }
  console.debug(`[perf] ${label} ${(performance.now() - started).toFixed(1)}ms`);
  const paths = answer === null ? [] : Array.isArray(answer) ? answer : [answer];
  // The path stays usable in this run without the registration, so a failure is only logged.
  await Promise.all(
    paths.map((path) =>
      invoke('register_security_scoped_path', { path }).catch((error: unknown) =>
        console.debug('security-scoped bookmark registration skipped', error),
      ),
    ),
  );
  return paths;
}

const withDefaultPath = (options: FileDialogOptions, defaultPath?: string) =>
  defaultPath ? { ...options, defaultPath } : options;

/** The chosen folder, or null when cancelled. */
export async function pickFolder(purpose: TextKey, defaultPath?: string): Promise<string | null> {
  const [folder] = await pick('folder dialog', purpose, withDefaultPath({ directory: true, multiple: false }, defaultPath));
  return folder ?? null;
}

/** The chosen image file, or null when cancelled. */
export async function pickImageFile(purpose: TextKey): Promise<string | null> {
  const [file] = await pick('file dialog', purpose, { multiple: false, filters: IMAGE_FILTERS });
  return file ?? null;
}

/** The chosen image files; empty when cancelled. */
export function pickImageFiles(purpose: TextKey, defaultPath?: string): Promise<string[]> {
  return pick('multi-image file dialog', purpose, withDefaultPath({ multiple: true, filters: IMAGE_FILTERS }, defaultPath));
}
