// The multi-image full-screen viewer: its items, the view command for every cell and its control
// bar. The page lays out from it; its methods are the only writers.

import { bestEffort } from '$lib/best-effort';
import type { ViewAction, ViewCommand } from '$lib/board-geometry';
import { closeWindow } from '$lib/windows';
import { normaliseMultiSession, type MultiFullscreenItem } from './session';
import { CONTROLS_HIDE_MS } from './viewer-state.svelte';

export class MultiViewerState {
  #items = $state<MultiFullscreenItem[]>([]);
  #command = $state<ViewCommand | null>(null);
  #controlsVisible = $state(true);
  #closing = $state(false);
  #hideTimer: ReturnType<typeof setTimeout> | null = null;
  #closeWindow: () => Promise<void>;

  constructor(close: () => Promise<void> = () => closeWindow()) {
    this.#closeWindow = close;
  }

  get items() {
    return this.#items;
  }
  get command() {
    return this.#command;
  }
  get controlsVisible() {
    return this.#controlsVisible;
  }
  get closing() {
    return this.#closing;
  }

  applySession(value: unknown): void {
    this.#items = normaliseMultiSession(value);
  }

  /** Sends `action` to every cell. */
  send(action: ViewAction): void {
    if (this.#items.length === 0) return;
    this.#command = { seq: (this.#command?.seq ?? 0) + 1, action };
  }

  /** Any pointer activity: the bar and the cursor show until the pointer rests. */
  showControls(): void {
    if (this.#closing) return;
    this.#controlsVisible = true;
    this.#clearHide();
    this.#hideTimer = setTimeout(() => this.hideControls(), CONTROLS_HIDE_MS);
  }

  hideControls(): void {
    this.#clearHide();
    this.#controlsVisible = false;
  }

  #clearHide(): void {
    if (this.#hideTimer) clearTimeout(this.#hideTimer);
    this.#hideTimer = null;
  }

  async close(): Promise<void> {
    if (this.#closing) return;
    this.#closing = true;
    this.#clearHide();
    await bestEffort(this.#closeWindow(), 'a window the desktop keeps open stays as it was');
  }

  dispose(): void {
    this.#clearHide();
  }
}
