// What makes a dialog modal: the keyboard focus starts in it and Tab and Shift+Tab cycle within it,
// everything else in the page is inert (no clicks, no focus) until it goes, and focus then returns
// where it was. Dialogs stack: only the one opened last is live.

const FOCUSABLE = [
  'a[href]',
  'details > summary',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  '[tabindex]:not([tabindex="-1"])',
].join(',');

const open: HTMLElement[] = [];
const madeInert = new Set<HTMLElement>();

/** The elements of `dialog` that Tab may reach, in document order; some may not be shown. */
function focusableIn(dialog: HTMLElement): HTMLElement[] {
  return [...dialog.querySelectorAll<HTMLElement>('*')].filter((element) => element.matches(FOCUSABLE));
}

/** Focuses the first of `candidates` that takes the focus (one not shown does not). */
function focusFirstOf(candidates: HTMLElement[]): boolean {
  return candidates.some((candidate) => {
    candidate.focus();
    return document.activeElement === candidate;
  });
}

/** Makes inert every element of the page outside the dialog opened last, and nothing else. */
function isolateTopDialog(): void {
  for (const element of madeInert) element.inert = false;
  madeInert.clear();
  const top = open.at(-1);
  for (let node: HTMLElement | null = top ?? null; node && node !== document.body; node = node.parentElement) {
    for (const sibling of node.parentElement?.children ?? []) {
      if (sibling === node || !(sibling instanceof HTMLElement) || sibling.inert) continue;
      sibling.inert = true;
      madeInert.add(sibling);
    }
  }
}

/** Tab and Shift+Tab: the next or previous focusable element of `dialog`, round from the end to the start. */
function cycleFocus(event: KeyboardEvent, dialog: HTMLElement): void {
  event.preventDefault();
  const focusable = focusableIn(dialog);
  const at = focusable.indexOf(document.activeElement as HTMLElement);
  const order = [...focusable.slice(at + 1), ...focusable.slice(0, at + 1)];
  focusFirstOf(event.shiftKey ? order.reverse().slice(at < 0 ? 0 : 1) : order);
}

export interface ModalOptions {
  /** Escape pressed in the dialog; without it Escape does nothing there. */
  onEscape?: () => void;
}

/**
 * Action for the outermost element of a modal dialog. The first element marked
 * `data-initial-focus`, else the first focusable one, else the element of role "dialog" takes the
 * focus. The page's own key handlers still hear the keys: they stay quiet while `modalOpen()`.
 */
export function modal(dialog: HTMLElement, options: ModalOptions = {}) {
  let current = options;
  const returnFocus = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  open.push(dialog);
  isolateTopDialog();
  const marked = dialog.querySelector<HTMLElement>('[data-initial-focus]');
  const fallback = dialog.querySelector<HTMLElement>('[role="dialog"]') ?? dialog;
  focusFirstOf([...(marked ? [marked] : []), ...focusableIn(dialog), fallback]);

  // Heard on the window: with the focus on the page's body, Tab and Escape still belong here.
  function onKeydown(event: KeyboardEvent) {
    if (open.at(-1) !== dialog || event.defaultPrevented) return;
    if (event.key === 'Tab') cycleFocus(event, dialog);
    else if (event.key === 'Escape' && current.onEscape) {
      event.preventDefault();
      current.onEscape();
    }
  }
  window.addEventListener('keydown', onKeydown);

  return {
    update(next: ModalOptions = {}) {
      current = next;
    },
    destroy() {
      window.removeEventListener('keydown', onKeydown);
      open.splice(open.indexOf(dialog), 1);
      isolateTopDialog();
      if (returnFocus?.isConnected && !returnFocus.closest('[inert]')) returnFocus.focus();
    },
  };
}

/** Whether a modal dialog is open in the page. */
export function modalOpen(): boolean {
  return open.length > 0;
}
