// The one way the views make pins: of an image file, or of the visible part of a canvas.

import { bestEffort } from '$lib/best-effort';
import type { Rect, Size } from '$lib/canvas';
import { emitTo, invoke } from '$lib/host';
import { englishFailureText } from '$lib/picture-failure';
import type { PinCorner, PinSession } from '$lib/records';
import {
  createWindow,
  destroyWindow,
  findWindow,
  focusWindow,
  primaryMonitor,
  setAlwaysOnTop,
  setVisibleOnAllWorkspaces,
  setWindowPosition,
  showWindow,
} from '$lib/windows';
import {
  clampPinMaxEdge,
  CONTROLS_DELAY_MS,
  initialPinSize,
  largestPinSize,
  MIN_PIN_EDGE,
  newPinId,
  pinPosition,
  pinSessionStorageKey,
} from './pin-geometry';
import { pinWindowLabel } from './labels';

export interface PinOptions {
  position?: PinCorner;
  size?: Size | null;
  opacity?: number;
  alwaysOnTop?: boolean;
  /** Unsaid: the pin takes the focus only from a window of this application, never from another's. */
  focus?: boolean;
  maxEdge?: number;
}

type CompleteOptions = Required<Omit<PinOptions, 'focus'>> & Pick<PinOptions, 'focus'>;

function complete(options: PinOptions): CompleteOptions {
  const opacity = options.opacity ?? 1;
  return {
    position: options.position ?? 'top-right',
    size: options.size ?? null,
    opacity: Number.isFinite(opacity) ? Math.min(1, Math.max(0, opacity)) : 1,
    alwaysOnTop: options.alwaysOnTop ?? true,
    focus: options.focus,
    maxEdge: clampPinMaxEdge(options.maxEdge),
  };
}

// Each step after the window is made may be refused by the desktop alone.
const WINDOW_STEP = 'a pin works without this window step';

/** How many pins this page opened: each steps away from the last at the same corner. */
let opened = 0;

async function openPinWindow(session: Omit<PinSession, 'focus'>, content: Size, options: CompleteOptions): Promise<PinSession> {
  const label = pinWindowLabel(session.pinId);
  if (await bestEffort(findWindow(label), 'an unknown window is taken as gone')) {
    await bestEffort(destroyWindow(label), 'the new window is made all the same');
  }
  const monitor = await bestEffort(primaryMonitor(), 'without a monitor the pin takes a default size and place');
  const largest = largestPinSize(monitor);
  const size = initialPinSize(content, options.size, options.maxEdge, largest);
  // Asked when the window opens: the user may have gone to another application meanwhile.
  const focus = options.focus ?? document.hasFocus();
  const pinned: PinSession = { ...session, initialWidth: size.width, initialHeight: size.height, focus };
  localStorage.setItem(pinSessionStorageKey(pinned.pinId), JSON.stringify(pinned));
  await createWindow({
    label,
    url: `/?view=pin&id=${encodeURIComponent(pinned.pinId)}`,
    title: 'Lumvexa Pin',
    width: size.width,
    height: size.height,
    minWidth: MIN_PIN_EDGE,
    minHeight: MIN_PIN_EDGE,
    maxWidth: largest.width,
    maxHeight: largest.height,
    decorations: false,
    resizable: true,
    acceptFirstMouse: true,
    focus,
    skipTaskbar: true,
    alwaysOnTop: options.alwaysOnTop,
    visible: false,
  });
  await bestEffort(setAlwaysOnTop(options.alwaysOnTop, label), WINDOW_STEP);
  await bestEffort(setVisibleOnAllWorkspaces(true, label), WINDOW_STEP);
  if (monitor) {
    const { x, y } = pinPosition(monitor, size, options.position, opened++);
    await bestEffort(setWindowPosition(x, y, label), WINDOW_STEP);
  }
  await bestEffort(showWindow(label), WINDOW_STEP);
  if (focus) {
    await bestEffort(focusWindow(label), WINDOW_STEP);
    bestEffort(invoke('focus_app_process'), WINDOW_STEP);
  }
  bestEffort(emitTo(label, 'pin:session', pinned), 'the pin reads its session from local storage as well');
  setTimeout(() => {
    bestEffort(
      invoke('create_pin_controls_window', { pinId: pinned.pinId, controlsMode: 'full', alwaysOnTop: options.alwaysOnTop }),
      'a pin whose controls window does not come says so itself',
    );
  }, CONTROLS_DELAY_MS);
  return pinned;
}

function newSession(pinId: string, snapshotPath: string, sourceKind: string, title: string, options: CompleteOptions): Omit<PinSession, 'focus'> {
  return {
    pinId,
    snapshotPath,
    sourceKind,
    sourceTitle: title,
    initialWidth: 0,
    initialHeight: 0,
    capturedCssWidth: 0,
    capturedCssHeight: 0,
    snapshotPixelWidth: 0,
    snapshotPixelHeight: 0,
    initialOpacity: options.opacity,
    alwaysOnTop: options.alwaysOnTop,
    createdAt: Date.now(),
  };
}

/**
 * Pins an image file at its pixel size, fitted to the maximum edge. Refuses, with the reason, a file
 * whose picture cannot be shown.
 */
export async function pinImageFile(path: string, title: string, sourceKind: string, options: PinOptions = {}): Promise<PinSession> {
  const settings = complete(options);
  const metadata = await invoke('get_metadata', { path });
  if (metadata.failure) throw new Error(`${path}: ${englishFailureText(metadata.failure)}`);
  const pixels = { width: metadata.width, height: metadata.height };
  const session = newSession(newPinId(), path, sourceKind, title, settings);
  return openPinWindow(
    { ...session, capturedCssWidth: pixels.width, capturedCssHeight: pixels.height, snapshotPixelWidth: pixels.width, snapshotPixelHeight: pixels.height },
    pixels,
    settings,
  );
}

/**
 * Pins what a canvas shows of an image: the part of `display` (CSS pixels on the canvas) that lies
 * on the canvas. Nothing when no part of it does.
 */
export async function pinVisibleView(
  canvas: HTMLCanvasElement,
  display: Rect,
  sourceKind: string,
  title: string,
  options: PinOptions = {},
): Promise<PinSession | null> {
  const box = { width: canvas.clientWidth, height: canvas.clientHeight };
  const left = Math.max(0, display.x);
  const top = Math.max(0, display.y);
  const right = Math.min(box.width, display.x + display.width);
  const bottom = Math.min(box.height, display.y + display.height);
  if (right <= left || bottom <= top) return null;
  const part = { x: left, y: top, width: right - left, height: bottom - top };

  const pinId = newPinId();
  const settings = complete(options);
  const rx = canvas.width / Math.max(1, box.width);
  const ry = canvas.height / Math.max(1, box.height);
  const snapshot = document.createElement('canvas');
  snapshot.width = Math.max(1, Math.round(part.width * rx));
  snapshot.height = Math.max(1, Math.round(part.height * ry));
  const context = snapshot.getContext('2d');
  if (!context) throw new Error('Unable to create pin snapshot');
  context.drawImage(canvas, Math.round(part.x * rx), Math.round(part.y * ry), snapshot.width, snapshot.height, 0, 0, snapshot.width, snapshot.height);
  const path = await invoke('save_pin_snapshot', { pinId, dataUrl: snapshot.toDataURL('image/png') });

  const cssSize = { width: part.width, height: part.height };
  const session = newSession(pinId, path, sourceKind, title, settings);
  return openPinWindow(
    {
      ...session,
      capturedCssWidth: cssSize.width,
      capturedCssHeight: cssSize.height,
      snapshotPixelWidth: snapshot.width,
      snapshotPixelHeight: snapshot.height,
    },
    cssSize,
    settings,
  );
}

/** What a view shows after its pin button failed: a dictionary key. */
export type PinProblem = 'pin.errorNoVisibleContent' | 'pin.errorCreate';

/** `pinVisibleView` for a view's pin button: the new pin's session, or the problem to show. */
export async function pinViewOrProblem(
  canvas: HTMLCanvasElement,
  display: Rect,
  sourceKind: string,
  title: string,
  options: PinOptions,
): Promise<PinSession | PinProblem> {
  try {
    return (await pinVisibleView(canvas, display, sourceKind, title, options)) ?? 'pin.errorNoVisibleContent';
  } catch {
    return 'pin.errorCreate';
  }
}
