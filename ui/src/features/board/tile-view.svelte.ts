// What one board tile keeps besides its item: the image it draws, the canvas size, the control
// bar's visibility with its timers, the pan drag and the pixel loupe.

import { loadImageWithReadability, pixelRatio, type Size } from '$lib/canvas';
import {
  applyViewAction,
  clampViewport,
  displayRect,
  displayScale,
  sameViewport,
  type BoardViewport,
  type ViewAction,
} from '$lib/board-geometry';
import { pixelAt } from '$lib/canvas';
import { storedSize } from '$lib/metadata-cache';
import { PanDrag } from '$lib/zoom-pan.svelte';
import { fittedBox, holdsWholePicture, loadPreview, neededEdge, nextSource, type SourceChoice } from '$lib/scaled-source';
import type { FreeCompareItem } from './board-item';
import type { BoardMode, BoardViewCommand } from './board-state.svelte';

export const CONTROL_IDLE_MS = 1800;
export const REVEAL_AFTER_PAN_MS = 160;
export const REVEAL_AFTER_WHEEL_MS = 520;

export interface TileInputs {
  item: FreeCompareItem;
  mode: BoardMode;
  onViewportChange: (id: string, viewport: BoardViewport) => void;
  onSyncPanDelta: (id: string, dx: number, dy: number) => void;
  /** The tile's first picture of its item's URL is loaded. */
  onImageLoaded: (id: string) => void;
  onImageLoadError: (id: string) => void;
}

export interface Loupe {
  x: number;
  y: number;
  imgX: number;
  imgY: number;
}

const sizeOf = (image: HTMLImageElement): Size => ({ width: image.naturalWidth, height: image.naturalHeight });


const sourceKey = (choice: SourceChoice) => (choice.kind === 'full' ? 'full' : String(choice.box));

export class TileView {
  #inputs: () => TileInputs;
  /** What the canvas draws: a scaled copy, or the file itself when zoomed past the copy. */
  #image = $state<HTMLImageElement | null>(null);
  /** The size the image is shown at, whatever the resolution drawn from; null until known. */
  #natural = $state<Size | null>(null);
  /** The box of the copy loaded or on its way; Infinity for the file itself, 0 for nothing. */
  #sourceBox = 0;
  #rgbReadable = false;
  #generation = 0;
  #url = '';
  canvasSize = $state<Size>({ width: 0, height: 0 });
  #controlsShown = $state(false);
  #idle = $state(false);
  #drag = new PanDrag();
  /** The pan last passed on to the other tiles in sync pan mode. */
  #lastPan = { x: 0, y: 0 };
  #loupe = $state<Loupe | null>(null);
  #inBody = false;
  #overBar = false;
  #idleTimer: ReturnType<typeof setTimeout> | undefined;
  #revealTimer: ReturnType<typeof setTimeout> | undefined;
  #lastSeq = 0;
  /** The viewport a board-wide "actual" set, kept at one image pixel per pixel as the canvas changes size until the view is changed. */
  #actualSet: BoardViewport | null = null;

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
    return this.#drag.active;
  }
  get loupe(): Loupe | null {
    return this.#loupe;
  }

  /**
   * The image's natural size: the loaded image's, else the metadata's, else 1 by 1. While only a
   * copy is there and the size is not known yet, the copy's: the fitted picture is the same.
   */
  get imageSize(): Size {
    if (this.#natural) return this.#natural;
    if (this.#image) return sizeOf(this.#image);
    const { width, height } = this.#inputs().item.metadata;
    return { width: width || 1, height: height || 1 };
  }

  /** The image's own size is known, so scales and pixel positions are true. */
  get sizeKnown(): boolean {
    return this.#natural !== null;
  }

  /** A loaded image on a measured canvas of a ready item: gestures and buttons act. */
  get ready(): boolean {
    const size = this.canvasSize;
    const { item } = this.#inputs();
    return this.#image !== null && this.#natural !== null && item.status === 'ready' && item.judged && size.width > 0 && size.height > 0;
  }

  /** The control bar may show: ready and neither mode on. */
  get allowed(): boolean {
    return this.ready && this.#inputs().mode === 'none';
  }

  /**
   * Follows the item's URL and what the drawing needs: a copy scaled for the canvas, the file
   * itself only when zoomed past the copy or when picking pixels. Older loads lose, and a tile
   * without any image reports it.
   */
  syncSource(url: string): void {
    if (url !== this.#url) {
      this.#url = url;
      this.#generation += 1;
      this.#sourceBox = 0;
      this.#image = null;
      this.#natural = null;
      this.#rgbReadable = false;
    }
    const size = this.canvasSize;
    if (!url || size.width <= 0 || size.height <= 0) return;
    const ratio = pixelRatio();
    const natural = this.#natural;
    let choice: SourceChoice | null;
    if (this.#sourceBox === 0) {
      choice = { kind: 'preview', box: fittedBox(size, ratio, null) };
    } else if (!natural) {
      return;
    } else if (this.#inputs().mode === 'pick-pixel') {
      choice = this.#sourceBox === Infinity || holdsWholePicture(this.#sourceBox, natural) ? null : { kind: 'full' };
    } else {
      choice = nextSource(natural, this.#sourceBox, neededEdge(natural, displayScale(size, natural, this.#inputs().item.viewport), ratio));
    }
    if (!choice) return;
    this.#sourceBox = choice.kind === 'full' ? Infinity : choice.box;
    void this.#load(this.#generation, url, choice);
  }

  async #load(generation: number, url: string, choice: SourceChoice): Promise<void> {
    const box = choice.kind === 'full' ? Infinity : choice.box;
    const current = () => generation === this.#generation && this.#sourceBox === box;
    try {
      const loaded = await (choice.kind === 'full' ? loadImageWithReadability(url, (same) => same) : loadPreview(url, choice.box));
      if (!current()) return;
      if (choice.kind === 'full') this.#natural ??= sizeOf(loaded.image);
      this.#rgbReadable = loaded.rgbReadable;
      const first = this.#image === null;
      this.#image = loaded.image;
      if (first) this.#inputs().onImageLoaded(this.#inputs().item.id);
      if (!this.#natural) void this.#learnSize(generation, url);
    } catch {
      if (!current()) return;
      if (choice.kind === 'full') this.#inputs().onImageLoadError(this.#inputs().item.id);
      else {
        this.#sourceBox = Infinity;
        void this.#load(generation, url, { kind: 'full' });
      }
    }
  }

  /** The first copy is drawn at once; its file's own size comes from the metadata, or else from the file itself. */
  async #learnSize(generation: number, url: string): Promise<void> {
    const { item } = this.#inputs();
    const stored = await storedSize(item.source.path, item.metadata.content_signature);
    if (generation !== this.#generation || this.#natural) return;
    if (stored) this.#natural = stored;
    else {
      this.#sourceBox = Infinity;
      await this.#load(generation, url, { kind: 'full' });
    }
  }

  /** Whether what is drawn has every pixel of the image, as the loupe needs. */
  get #fullResolution(): boolean {
    const image = this.#image;
    return image !== null && this.#natural !== null && image.naturalWidth >= this.#natural.width;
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
   * A board-wide command is handled once, by the tiles it was issued to: a tile still loading
   * applies it when its image is there; a tile whose image failed lets it pass.
   */
  handleCommand(command: BoardViewCommand | null): void {
    if (!command) return;
    if (command.seq === this.#lastSeq) {
      this.#keepActual();
      return;
    }
    const { item } = this.#inputs();
    if (item.status === 'error' || !command.items.has(item.id)) {
      this.#lastSeq = command.seq;
      return;
    }
    if (!this.ready) return;
    this.#lastSeq = command.seq;
    this.act(command.action);
    this.#actualSet = command.action === 'actual' ? this.#inputs().item.viewport : null;
  }

  /** A tile that other tiles crowd or leave room to stays at one image pixel per pixel. */
  #keepActual(): void {
    const set = this.#actualSet;
    if (!set || !this.ready) return;
    const { viewport } = this.#inputs().item;
    if (!sameViewport(viewport, set)) {
      this.#actualSet = null;
      return;
    }
    const actual = applyViewAction(this.canvasSize, this.imageSize, viewport, 'actual');
    if (sameViewport(actual, viewport)) return;
    this.setViewport(actual);
    this.#actualSet = this.#inputs().item.viewport;
  }

  // Pointer gestures on the canvas.

  pointerDown(x: number, y: number): boolean {
    if (!this.ready) return false;
    this.#inBody = true;
    clearTimeout(this.#revealTimer);
    this.#hide(true);
    this.#loupe = null;
    const { panX, panY } = this.#inputs().item.viewport;
    this.#drag.begin({ x, y }, { x: panX, y: panY });
    this.#lastPan = { x: panX, y: panY };
    return true;
  }

  pointerMove(x: number, y: number): void {
    const pan = this.#drag.panAt({ x, y });
    if (!pan) {
      this.#pick(x, y);
      this.reveal();
      return;
    }
    const { item, mode, onSyncPanDelta } = this.#inputs();
    this.setViewport({ zoom: item.viewport.zoom, panX: pan.x, panY: pan.y });
    if (mode === 'sync-pan') {
      onSyncPanDelta(item.id, pan.x - this.#lastPan.x, pan.y - this.#lastPan.y);
      this.#lastPan = pan;
    }
  }

  /** The button went up anywhere in the window. */
  pointerUp(): void {
    if (!this.#drag.end()) return;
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
    this.#drag.end();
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
    if (this.#drag.active) return this.#hide(true);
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

  #pick(x: number, y: number): void {
    if (this.#inputs().mode !== 'pick-pixel' || !this.#rgbReadable || !this.ready || !this.#fullResolution) {
      this.#loupe = null;
      return;
    }
    const rect = displayRect(this.canvasSize, this.imageSize, this.#inputs().item.viewport);
    const hit = pixelAt({ x, y }, rect, this.imageSize);
    this.#loupe = hit ? { x, y, imgX: hit.x, imgY: hit.y } : null;
  }

  #hide(idle: boolean): void {
    this.#controlsShown = false;
    this.#idle = idle;
  }

  #revealLater(delay: number): void {
    clearTimeout(this.#revealTimer);
    this.#revealTimer = setTimeout(() => {
      if (this.#inBody && this.allowed && !this.#drag.active && !this.#overBar) this.reveal();
    }, delay);
  }

  #restartIdleTimer(): void {
    clearTimeout(this.#idleTimer);
    this.#idleTimer = setTimeout(() => {
      if (this.allowed && !this.#drag.active && !this.#overBar) this.#hide(true);
    }, CONTROL_IDLE_MS);
  }

  #stopTimers(): void {
    clearTimeout(this.#idleTimer);
    clearTimeout(this.#revealTimer);
  }
}
