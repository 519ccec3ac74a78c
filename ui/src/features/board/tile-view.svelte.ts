// What one board tile keeps besides its item: the loaded image, the canvas size, the control bar's
// visibility with its timers, the pan drag and the pixel loupe.

import { loadImageWithReadability, readCanvasColour, type Colour, type Size } from '$lib/canvas';
import {
  applyViewAction,
  clampViewport,
  displayRect,
  sameViewport,
  type BoardViewport,
  type ViewAction,
  type ViewCommand,
} from '$lib/board-geometry';
import { pixelAt } from '$lib/canvas';
import type { BoardMode, FreeCompareItem } from './board-state.svelte';

export const CONTROL_IDLE_MS = 1800;
export const REVEAL_AFTER_PAN_MS = 160;
export const REVEAL_AFTER_WHEEL_MS = 520;

export interface TileInputs {
  item: FreeCompareItem;
  mode: BoardMode;
  onViewportChange: (id: string, viewport: BoardViewport) => void;
  onSyncPanDelta: (id: string, dx: number, dy: number) => void;
  onImageLoadError: (id: string) => void;
}

export interface Loupe {
  x: number;
  y: number;
  imgX: number;
  imgY: number;
  rgb: Colour;
}

interface Drag {
  x: number;
  y: number;
  panX: number;
  panY: number;
  lastPanX: number;
  lastPanY: number;
}

export class TileView {
  #inputs: () => TileInputs;
  #image = $state<HTMLImageElement | null>(null);
  #rgbReadable = false;
  #generation = 0;
  #url = '';
  canvasSize = $state<Size>({ width: 0, height: 0 });
  #controlsShown = $state(false);
  #idle = $state(false);
  #drag = $state<Drag | null>(null);
  #loupe = $state<Loupe | null>(null);
  #inBody = false;
  #overBar = false;
  #idleTimer: ReturnType<typeof setTimeout> | undefined;
  #revealTimer: ReturnType<typeof setTimeout> | undefined;
  #lastSeq = 0;

  constructor(inputs: () => TileInputs) {
    this.#inputs = inputs;
  }

  get image(): HTMLImageElement | null {
    return this.#image;
  }
  get controlsShown(): boolean {
    return this.#controlsShown;
  }
  get idle(): boolean {
    return this.#idle;
  }
  get panning(): boolean {
    return this.#drag !== null;
  }
  get loupe(): Loupe | null {
    return this.#loupe;
  }

  /** The image's natural size: the loaded element's, else the metadata's, else 1 by 1. */
  get imageSize(): Size {
    const image = this.#image;
    if (image) return { width: image.naturalWidth, height: image.naturalHeight };
    const { width, height } = this.#inputs().item.metadata;
    return { width: width || 1, height: height || 1 };
  }

  /** A loaded image on a measured canvas of a ready item: gestures and buttons act. */
  get ready(): boolean {
    const size = this.canvasSize;
    return this.#image !== null && this.#inputs().item.status === 'ready' && size.width > 0 && size.height > 0;
  }

  /** The control bar may show: ready and neither mode on. */
  get allowed(): boolean {
    return this.ready && this.#inputs().mode === 'none';
  }

  /** Follows the item's URL; older loads lose, and a tile without any image reports it. */
  async showUrl(url: string): Promise<void> {
    if (url === this.#url) return;
    this.#url = url;
    const generation = ++this.#generation;
    this.#image = null;
    this.#rgbReadable = false;
    if (!url) return;
    try {
      const loaded = await loadImageWithReadability(url, (same) => same);
      if (generation !== this.#generation) return;
      this.#rgbReadable = loaded.rgbReadable;
      this.#image = loaded.image;
    } catch {
      if (generation === this.#generation) this.#inputs().onImageLoadError(this.#inputs().item.id);
    }
  }

  /** Sends the viewport clamped to the tile. */
  setViewport(viewport: BoardViewport): void {
    const { item, onViewportChange } = this.#inputs();
    onViewportChange(item.id, clampViewport(this.canvasSize, this.imageSize, viewport));
  }

  /** Corrects a viewport that a resize, a command or a sync-pan delta left out of bounds. */
  keepClamped(): void {
    if (!this.ready) return;
    const { viewport } = this.#inputs().item;
    const clamped = clampViewport(this.canvasSize, this.imageSize, viewport);
    if (!sameViewport(clamped, viewport)) this.#inputs().onViewportChange(this.#inputs().item.id, clamped);
  }

  act(action: ViewAction): void {
    if (!this.ready) return;
    this.setViewport(applyViewAction(this.canvasSize, this.imageSize, this.#inputs().item.viewport, action));
  }

  /**
   * A board-wide command is handled once. A tile that is not ready lets it pass; a ready one whose
   * image is still on its way applies it when the image is there.
   */
  handleCommand(command: ViewCommand | null): void {
    if (!command || command.seq === this.#lastSeq) return;
    if (this.#inputs().item.status !== 'ready') {
      this.#lastSeq = command.seq;
      return;
    }
    if (!this.ready) return;
    this.#lastSeq = command.seq;
    this.act(command.action);
  }

  // Pointer gestures on the canvas.

  pointerDown(x: number, y: number): boolean {
    if (!this.ready) return false;
    this.#inBody = true;
    clearTimeout(this.#revealTimer);
    this.#hide(true);
    this.#loupe = null;
    const { panX, panY } = this.#inputs().item.viewport;
    this.#drag = { x, y, panX, panY, lastPanX: panX, lastPanY: panY };
    return true;
  }

  pointerMove(x: number, y: number, canvas: HTMLCanvasElement | undefined): void {
    const drag = this.#drag;
    if (!drag) {
      this.#pick(x, y, canvas);
      this.reveal();
      return;
    }
    const { item, mode, onSyncPanDelta } = this.#inputs();
    const panX = drag.panX + x - drag.x;
    const panY = drag.panY + y - drag.y;
    this.setViewport({ zoom: item.viewport.zoom, panX, panY });
    if (mode === 'sync-pan') {
      onSyncPanDelta(item.id, panX - drag.lastPanX, panY - drag.lastPanY);
      drag.lastPanX = panX;
      drag.lastPanY = panY;
    }
  }

  /** The button went up anywhere in the window. */
  pointerUp(): void {
    if (!this.#drag) return;
    this.#drag = null;
    this.#revealLater(REVEAL_AFTER_PAN_MS);
  }

  wheel(deltaY: number): void {
    if (!this.ready || this.#inputs().mode === 'sync-pan') return;
    this.#hide(true);
    this.act(deltaY < 0 ? 'zoom-in' : 'zoom-out');
    this.#revealLater(REVEAL_AFTER_WHEEL_MS);
  }

  // The control bar.

  enterBody(): void {
    this.#inBody = true;
    this.reveal();
  }

  /** Leaving the body or the whole tile. */
  leaveBody(): void {
    this.#inBody = false;
    this.#drag = null;
    this.#loupe = null;
    this.#stopTimers();
    this.#hide(false);
  }

  enterBar(): void {
    this.#overBar = true;
    if (!this.allowed) return;
    clearTimeout(this.#idleTimer);
    this.#controlsShown = true;
    this.#idle = false;
  }

  leaveBar(): void {
    this.#overBar = false;
    this.#restartIdleTimer();
  }

  reveal(): void {
    if (this.#drag) return this.#hide(true);
    if (!this.allowed) return this.#hide(false);
    this.#controlsShown = true;
    this.#idle = false;
    this.#restartIdleTimer();
  }

  /** Called whenever what `allowed` reads changes. */
  followAllowed(): void {
    if (this.allowed) return;
    this.#stopTimers();
    this.#hide(false);
  }

  destroy(): void {
    this.#stopTimers();
    this.#generation += 1;
  }

  #pick(x: number, y: number, canvas: HTMLCanvasElement | undefined): void {
    if (this.#inputs().mode !== 'pick-pixel' || !this.#rgbReadable || !this.ready) {
      this.#loupe = null;
      return;
    }
    const rect = displayRect(this.canvasSize, this.imageSize, this.#inputs().item.viewport);
    const hit = pixelAt({ x, y }, rect, this.imageSize);
    const rgb = hit ? readCanvasColour(canvas, x, y) : null;
    this.#loupe = hit && rgb ? { x, y, imgX: hit.x, imgY: hit.y, rgb } : null;
  }

  #hide(idle: boolean): void {
    this.#controlsShown = false;
    this.#idle = idle;
  }

  #revealLater(delay: number): void {
    clearTimeout(this.#revealTimer);
    this.#revealTimer = setTimeout(() => {
      if (this.#inBody && this.allowed && !this.#drag && !this.#overBar) this.reveal();
    }, delay);
  }

  #restartIdleTimer(): void {
    clearTimeout(this.#idleTimer);
    this.#idleTimer = setTimeout(() => {
      if (this.allowed && !this.#drag && !this.#overBar) this.#hide(true);
    }, CONTROL_IDLE_MS);
  }

  #stopTimers(): void {
    clearTimeout(this.#idleTimer);
    clearTimeout(this.#revealTimer);
  }
}
