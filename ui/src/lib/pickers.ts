// Folder and image pickers, each titled by its purpose in the interface's language. Every picked
// path is registered for lasting access, so that the native side can reach it again in a later run.

import { bestEffort } from './best-effort';
import { tooltips } from './components/tooltip.svelte';
import { invoke, openFileDialog, type FileDialogOptions } from './host';
import { language, type TextKey } from './i18n';

export const IMAGE_EXTENSIONS = ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'tiff', 'tif', 'webp', 'heic', 'heif', 'ico'];

const IMAGE_FILTERS = [{ name: 'Images', extensions: IMAGE_EXTENSIONS }];

async function pick(purpose: TextKey, options: FileDialogOptions): Promise<string[]> {
  // No tooltip may stay over the chooser, nor be left behind by it.
  tooltips.hideNow();
  let answer: string | string[] | null;
  try {
    answer = await openFileDialog({ title: language.text(purpose), ...options });
  } finally {
    tooltips.hideNow();
  }
  const paths = answer === null ? [] : Array.isArray(answer) ? answer : [answer];
  await Promise.all(
    paths.map((path) => bestEffort(invoke('register_security_scoped_path', { path }), 'the path stays usable in this run without the registration')),
  );
  return paths;
}

const withDefaultPath = (options: FileDialogOptions, defaultPath?: string) =>
  defaultPath ? { ...options, defaultPath } : options;

/** The chosen folder, or null when cancelled. */
export async function pickFolder(purpose: TextKey, defaultPath?: string): Promise<string | null> {
  const [folder] = await pick(purpose, withDefaultPath({ directory: true, multiple: false }, defaultPath));
  return folder ?? null;
}

/** The chosen image file, or null when cancelled. */
export async function pickImageFile(purpose: TextKey): Promise<string | null> {
  const [file] = await pick(purpose, { multiple: false, filters: IMAGE_FILTERS });
  return file ?? null;
}

/** The chosen image files; empty when cancelled. */
export function pickImageFiles(purpose: TextKey, defaultPath?: string): Promise<string[]> {
  return pick(purpose, withDefaultPath({ multiple: true, filters: IMAGE_FILTERS }, defaultPath));
}
