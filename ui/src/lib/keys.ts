// Which key presses belong to a view's own shortcuts.

import { isTextEntry } from './text-entry';

/**
 * Whether a view's plain-key shortcuts stay quiet for `event`: focus in a text entry, an open
 * modal dialog, or Ctrl, Meta or Alt held.
 */
export function shortcutsBlocked(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey) return true;
  if (isTextEntry(event.target) || isTextEntry(document.activeElement)) return true;
  return document.querySelector('[aria-modal="true"]') !== null;
}
