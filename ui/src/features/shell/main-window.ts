// Bringing the main window forward for work that started outside it; failures change nothing.
import { focusWindow, hideWindow, showWindow } from '$lib/windows';

/** Restores the main window from the dock or taskbar, shows it and gives it the focus. */
export async function showMainWindow(): Promise<void> {
  await showWindow().catch(() => undefined);
  await focusWindow().catch(() => undefined);
}

export async function hideMainWindow(): Promise<void> {
  await hideWindow().catch(() => undefined);
}
