// Opening the full-screen viewers: each runs in a window of its own that covers the monitor of the
// calling window. The session travels in local storage (read when the viewer page starts) and by
// event (taken while it runs); a new opening replaces the viewer's window.

import { bestEffort } from '$lib/best-effort';
import { emitTo, type WindowEvents } from '$lib/host';
import {
  closeWindow,
  createWindow,
  currentMonitor,
  destroyWindow,
  findWindow,
  primaryMonitor,
  setDecorations,
  setWindowPosition,
  setWindowSize,
  type ScreenRect,
} from '$lib/windows';
import { storeSession, type FullscreenSession, type MultiFullscreenSession } from './session';

export const FULLSCREEN_VIEWER = {
  label: 'fullscreen-viewer',
  url: '/?view=fullscreen',
  title: 'Lumvexa Fullscreen',
  storageKey: 'lumvexa.fullscreen.session',
  event: 'fullscreen:session',
} as const;

export const MULTI_FULLSCREEN_VIEWER = {
  label: 'multi-fullscreen-viewer',
  url: '/?view=multi-fullscreen',
  title: 'Lumvexa Free Compare Fullscreen',
  storageKey: 'lumvexa.multiFullscreen.session',
  event: 'multi-fullscreen:session',
} as const;

interface Viewer {
  label: string;
  url: string;
  title: string;
  storageKey: string;
  event: keyof WindowEvents;
}

const FALLBACK_SCREEN = { width: 1280, height: 800 };

/** The rectangle a viewer covers, in logical pixels: the calling window's monitor, else the primary one. */
export async function viewerRect(): Promise<ScreenRect> {
  const unknown = 'a monitor that cannot be asked for is passed over';
  const monitor = (await bestEffort(currentMonitor, unknown)) ?? (await bestEffort(primaryMonitor, unknown));
  if (!monitor) {
    return {
      x: 0,
      y: 0,
      width: Math.max(1, window.screen?.width || FALLBACK_SCREEN.width),
      height: Math.max(1, window.screen?.height || FALLBACK_SCREEN.height),
    };
  }
  const scale = monitor.scaleFactor || 1;
  return {
    x: Math.round(monitor.x / scale),
    y: Math.round(monitor.y / scale),
    width: Math.max(1, Math.round(monitor.width / scale)),
    height: Math.max(1, Math.round(monitor.height / scale)),
  };
}

// Each step after the window is made may be refused by the desktop alone.
const WINDOW_STEP = 'a viewer works without this window step';

/**
 * Replaces the window `label` with a new, hidden, undecorated one over the current monitor; runs
 * `afterCreated` once it exists. Fails with the host's error when it cannot be made.
 */
export async function openViewerWindow(label: string, url: string, title: string, afterCreated: () => void): Promise<void> {
  const rect = await viewerRect();
  if (await bestEffort(findWindow(label), 'an unknown window is taken as gone')) {
    await destroyWindow(label).catch(() => bestEffort(closeWindow(label), 'the new window is made all the same'));
  }
  await createWindow({
    label,
    url,
    title,
    ...rect,
    decorations: false,
    resizable: false,
    focus: false,
    skipTaskbar: true,
    visible: false,
  });
  await bestEffort(setDecorations(false, label), WINDOW_STEP);
  await bestEffort(setWindowPosition(rect.x, rect.y, label), WINDOW_STEP);
  await bestEffort(setWindowSize(rect.width, rect.height, label), WINDOW_STEP);
  afterCreated();
}

async function openViewer(viewer: Viewer, session: unknown): Promise<void> {
  const handOver = () => {
    storeSession(viewer.storageKey, session);
    bestEffort(emitTo(viewer.label, viewer.event, session), 'the viewer reads its session from local storage as it starts');
  };
  handOver();
  await openViewerWindow(viewer.label, viewer.url, viewer.title, handOver);
}

/** Opens the single-image viewer on `session`; completes once its window is placed. */
export function openFullscreenViewer(session: FullscreenSession): Promise<void> {
  return openViewer(FULLSCREEN_VIEWER, session);
}

/** Opens the multi-image viewer on `session`; completes once its window is placed. */
export function openMultiFullscreenViewer(session: MultiFullscreenSession): Promise<void> {
  return openViewer(MULTI_FULLSCREEN_VIEWER, session);
}
