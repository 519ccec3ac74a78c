// Bringing the main window forward for work that started outside it.
import { bestEffort } from '$lib/best-effort';
import { focusWindow, hideWindow, showWindow } from '$lib/windows';

const UNCHANGED = 'a desktop that refuses leaves the window as it was';

/** Restores the main window from the dock or taskbar, shows it and gives it the focus. */
export async function showMainWindow(): Promise<void> {
  await bestEffort(showWindow(), UNCHANGED);
  await bestEffort(focusWindow(), UNCHANGED);
}

export async function hideMainWindow(): Promise<void> {
  await bestEffort(hideWindow(), UNCHANGED);
}
