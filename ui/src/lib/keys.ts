// Which key presses belong to a page's own shortcuts.

/** Whether typing goes into `target`: a text field, a select or an editable element. */
export function isTextEntry(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  return target.isContentEditable || ['INPUT', 'TEXTAREA', 'SELECT'].includes(target.tagName);
}

/**
 * Whether a view's plain-key shortcuts stay quiet for `event`: focus in a text entry, an open
 * modal dialog, or Ctrl, Meta or Alt held.
 */
export function shortcutsBlocked(event: KeyboardEvent): boolean {
  if (event.ctrlKey || event.metaKey || event.altKey) return true;
  if (isTextEntry(event.target) || isTextEntry(document.activeElement)) return true;
  return document.querySelector('[aria-modal="true"]') !== null;
}
