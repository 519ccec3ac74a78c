// A folder that cannot be listed: its text from the native side's error, and what the history does
// with a folder that is gone.
import { bestEffort } from './best-effort';
import { invoke } from './host';
import type { TextKey } from './i18n';
import type { HistoryCategory } from './records';

const GONE = 'single.folderGone';

/**
 * "This folder no longer exists." when the folder is not there, "Access to this folder is required."
 * for a denied permission, else "Couldn't read this folder."
 */
export function folderErrorKey(error: unknown): TextKey {
  const text = String(error);
  if (text.includes('not_found:')) return GONE;
  return text.includes('permission_denied:') || /permission denied|operation not permitted/i.test(text)
    ? 'single.directoryAccessDenied'
    : 'single.directoryLoadFailed';
}

/**
 * After a failed listing of `folder`: a folder that is gone leaves the category's history, as
 * adding a folder drops every one that no longer exists.
 */
export function forgetIfGone(key: TextKey, category: HistoryCategory, folder: string): void {
  if (key === GONE) bestEffort(invoke('add_history', { category, folder }), 'a folder that is gone only stays listed in the history');
}
