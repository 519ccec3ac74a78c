// Bringing the main window forward for work that started outside it.
import { bestEffort } from '$lib/best-effort';
import { focusWindow, hideWindow, showWindow, showWindowUnfocused } from '$lib/windows';

const UNCHANGED = 'a desktop that refuses leaves the window as it was';

/**
 * Restores the main window from the dock or taskbar, shows it and gives it the focus; without
 * `focus`, only shows it when it is hidden, leaving the focus where it is.
 */
export async function showMainWindow(focus = true): Promise<void> {
  if (!focus) {
    await bestEffort(showWindowUnfocused(), UNCHANGED);
    return;
  }
  await bestEffort(showWindow(), UNCHANGED);
  await bestEffort(focusWindow(), UNCHANGED);
}

export async function hideMainWindow(): Promise<void> {
  await bestEffort(hideWindow(), UNCHANGED);
}
