// The only module that touches the native host. The host injects `window.lumvexaHost` into every
// page before the page's own scripts run.

export type Unlisten = () => void;

interface LumvexaHost {
  /** The label of the window this page runs in ("main", "pin-<id>", ...). */
  readonly label: string;
  invoke(name: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Unlisten;
  emitTo(label: string, event: string, payload: unknown): Promise<void>;
}

declare global {
  interface Window {
    lumvexaHost?: LumvexaHost;
  }
}

function host(): LumvexaHost {
  const found = window.lumvexaHost;
  if (!found) throw new Error('The native host is not available');
  return found;
}

/** Calls a native command; rejects with the command's error text unchanged. */
export function invoke<T = unknown>(name: string, args: Record<string, unknown> = {}): Promise<T> {
  return host().invoke(name, args) as Promise<T>;
}

/** Subscribes to a native or window-to-window event; returns the function that unsubscribes. */
export function listen<T = unknown>(event: string, handler: (payload: T) => void): Unlisten {
  return host().listen(event, handler as (payload: unknown) => void);
}

/** Sends an event to the window with the given label. */
export function emitTo(label: string, event: string, payload: unknown = null): Promise<void> {
  return host().emitTo(label, event, payload);
}

/** The label of this page's window. */
export function windowLabel(): string {
  return host().label;
}
