// The text of a folder that cannot be listed, from the native side's error.
import type { TextKey } from './i18n';

/** "Access to this folder is required." for a denied permission, else "Couldn't read this folder." */
export function folderErrorKey(error: unknown): TextKey {
  const text = String(error);
  return text.includes('permission_denied:') || /permission denied|operation not permitted/i.test(text)
    ? 'single.directoryAccessDenied'
    : 'single.directoryLoadFailed';
}
