// The application's windows by label, as the host offers them to pages. Positions and sizes are
// logical pixels; monitors are described in physical pixels with their scale factor. Calls that
// name no label act on the calling window.

import { callHost, listen, type Unlisten } from './host';
import { bestEffort } from './best-effort';

/** How a new window is made; missing values take the defaults noted. */
export interface WindowOptions {
  label: string;
  /** A page of the application, such as "/?view=fullscreen". */
  url: string;
  /** Default "Lumvexa". */
  title?: string;
  /** Without a position the window is centred. */
  x?: number;
  y?: number;
  /** Default 800 × 600. */
  width?: number;
  height?: number;
  minWidth?: number;
  minHeight?: number;
  maxWidth?: number;
  maxHeight?: number;
  /** Default true. */
  decorations?: boolean;
  /** Default true. */
  resizable?: boolean;
  /** Whether the window takes the focus when shown; default true. */
  focus?: boolean;
  skipTaskbar?: boolean;
  alwaysOnTop?: boolean;
  /** Default true. */
  visible?: boolean;
  /** Accepted for every platform; a click on an inactive window always reaches its page here. */
  acceptFirstMouse?: boolean;
}

export interface ScreenRect {
  x: number;
  y: number;
  width: number;
  height: number;
}

export interface Monitor extends ScreenRect {
  scaleFactor: number;
  workArea: ScreenRect;
}

export interface WindowInfo {
  label: string;
  visible: boolean;
}

const target = (label?: string) => (label === undefined ? {} : { label });

/** Creates a window; resolves once it exists, rejects when it cannot be made (the label is taken). */
export async function createWindow(options: WindowOptions): Promise<void> {
  await callHost('window:create', options);
}

/** The window with this label, or null. */
export function findWindow(label: string): Promise<WindowInfo | null> {
  return callHost('window:find', { label }) as Promise<WindowInfo | null>;
}

/** Destroys the window at once. */
export async function destroyWindow(label?: string): Promise<void> {
  await callHost('window:destroy', target(label));
}

/** Closes the window as the user would (the application's close rule may keep it open). */
export async function closeWindow(label?: string): Promise<void> {
  await callHost('window:close', target(label));
}

export async function showWindow(label?: string): Promise<void> {
  await callHost('window:show', target(label));
}

/** Shows the window when it is hidden, without the focus and beneath the window that has it. */
export async function showWindowUnfocused(label?: string): Promise<void> {
  await callHost('window:show-unfocused', target(label));
}

export async function hideWindow(label?: string): Promise<void> {
  await callHost('window:hide', target(label));
}

/** Brings the window to the front with the keyboard focus, when it is shown. */
export async function focusWindow(label?: string): Promise<void> {
  await callHost('window:focus', target(label));
}

/** Makes the window cover its monitor. */
export async function setFullscreen(label?: string): Promise<void> {
  await callHost('window:fullscreen', target(label));
}

/** Lets the pointer move the window while the primary button stays pressed. */
export async function startDragging(label?: string): Promise<void> {
  await callHost('window:start-dragging', target(label));
}

export async function setWindowPosition(x: number, y: number, label?: string): Promise<void> {
  await callHost('window:set-position', { ...target(label), x, y });
}

export async function setWindowSize(width: number, height: number, label?: string): Promise<void> {
  await callHost('window:set-size', { ...target(label), width, height });
}

/** Limits the window's size; null removes the limit. */
export async function setMaxSize(size: { width: number; height: number } | null, label?: string): Promise<void> {
  await callHost('window:set-max-size', { ...target(label), ...size });
}

export async function setDecorations(decorations: boolean, label?: string): Promise<void> {
  await callHost('window:set-decorations', { ...target(label), decorations });
}

export async function setAlwaysOnTop(alwaysOnTop: boolean, label?: string): Promise<void> {
  await callHost('window:set-always-on-top', { ...target(label), alwaysOnTop });
}

export async function setVisibleOnAllWorkspaces(visible: boolean, label?: string): Promise<void> {
  await callHost('window:set-visible-on-all-workspaces', { ...target(label), visible });
}

/** The monitor showing the window (the calling one by default); null without monitors. */
export function currentMonitor(label?: string): Promise<Monitor | null> {
  return callHost('window:monitor', target(label)) as Promise<Monitor | null>;
}

export function primaryMonitor(): Promise<Monitor | null> {
  return callHost('window:primary-monitor') as Promise<Monitor | null>;
}

/** This window's moves, size changes and close requests. */
export function onWindowMoved(handler: (position: { x: number; y: number }) => void): Unlisten {
  return listen('window:moved', handler);
}

export function onWindowResized(handler: (size: { width: number; height: number }) => void): Unlisten {
  return listen('window:resized', handler);
}

export function onCloseRequested(handler: () => void): Unlisten {
  return listen('window:close-requested', () => handler());
}

/** Shows the calling window, gives it the focus and makes it cover its monitor; each step may fail alone. */
export async function presentFullscreen(): Promise<void> {
  for (const step of [showWindow, focusWindow, setFullscreen]) {
    await bestEffort(step(), 'a desktop may refuse one step; the window still shows as well as it can');
  }
}
