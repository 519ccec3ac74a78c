// Bringing the main window forward for work that started outside it; failures change nothing.
import { focusWindow, hideWindow, showWindow, showWindowUnfocused } from '$lib/windows';

/**
 * Restores the main window from the dock or taskbar, shows it and gives it the focus; without
 * `focus`, only shows it when it is hidden, leaving the focus where it is.
 */
export async function showMainWindow(focus = true): Promise<void> {
  if (!focus) {
    await showWindowUnfocused().catch(() => undefined);
    return;
  }
  await showWindow().catch(() => undefined);
  await focusWindow().catch(() => undefined);
}

export async function hideMainWindow(): Promise<void> {
  await hideWindow().catch(() => undefined);
}
