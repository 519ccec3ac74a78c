// Zoom and pan of the pin's picture. The zoom is the scale on screen: "fit" follows the canvas,
// "actual" shows the picture at the size it was captured at, and a stepped zoom stays as it is
// when the window is resized. The pan moves the picture's centre off the canvas centre, never
// further than the picture overflows.

import { centredRect, clampPan, fitScale, pixelAt, type PixelHit, type Point, type Rect, type Size } from '$lib/canvas';
import { PanDrag } from '$lib/zoom-pan.svelte';
import { SMOOTHING_LIMIT, zoomIn, zoomOut } from './pin-geometry';

export type ZoomMode = 'fit' | 'actual' | 'manual';

/** The picture as the view shows it. */
export interface ViewedPicture {
  /** Its own size as it is shown (turned as the file says); null while nothing is drawn. */
  readonly size: Size | null;
  /** The scale that shows it at the size it was captured at. */
  readonly actualScale: number;
}

const CENTRE: Point = { x: 0, y: 0 };
const NOWHERE: Rect = { x: 0, y: 0, width: 0, height: 0 };

export class PinView {
  #picture: ViewedPicture;
  #mode = $state<ZoomMode>('fit');
  #manualZoom = $state(1);
  #canvas = $state.raw<Size>({ width: 0, height: 0 });
  #offset = $state.raw<Point>(CENTRE);
  readonly #drag = new PanDrag();

  readonly zoom = $derived.by(() => {
    const size = this.#picture.size;
    if (!size) return 1;
    if (this.#mode === 'fit') return fitScale(this.#canvas, size);
    if (this.#mode === 'actual') return this.#picture.actualScale;
    return this.#manualZoom;
  });
  readonly displayRect = $derived.by<Rect>(() => {
    const size = this.#picture.size;
    return size ? centredRect(this.#canvas, size, this.zoom, this.#offset) : NOWHERE;
  });
  readonly canPan = $derived.by(() => {
    const rect = this.displayRect;
    return this.showing && (rect.width > this.#canvas.width || rect.height > this.#canvas.height);
  });
  readonly smooth = $derived(this.zoom < SMOOTHING_LIMIT);

  constructor(picture: ViewedPicture) {
    this.#picture = picture;
  }

  get zoomMode() {
    return this.#mode;
  }
  /** The canvas's CSS size. */
  get canvas() {
    return this.#canvas;
  }
  get panning() {
    return this.#drag.active;
  }
  /** Whether a picture is drawn. */
  get showing() {
    return this.#picture.size !== null;
  }

  /** The canvas element's CSS size, taken only when both sides are above 0. */
  measure(size: Size): void {
    if (size.width > 0 && size.height > 0) this.#canvas = size;
  }

  /** A new picture shows fitted; a stepped zoom starts from its captured size. */
  reset(): void {
    this.#mode = 'fit';
    if (this.#picture.size) this.#manualZoom = this.#picture.actualScale;
    this.#offset = CENTRE;
  }

  fit(): void {
    this.#mode = 'fit';
    this.#offset = CENTRE;
  }

  actual(): void {
    this.#mode = 'actual';
    this.#offset = CENTRE;
    this.#keepOnCanvas();
  }

  zoomIn(): void {
    this.#zoomTo(zoomIn(this.zoom));
  }

  zoomOut(): void {
    this.#zoomTo(zoomOut(this.zoom));
  }

  /** After the canvas changed: a fitted picture stays centred, any other stays on the canvas. */
  settle(): void {
    if (this.#mode === 'fit') this.#offset = CENTRE;
    else this.#keepOnCanvas();
  }

  /** The picture's pixel under a canvas point; null off the picture or with nothing drawn. */
  pixelAt(point: Point): PixelHit | null {
    const size = this.#picture.size;
    return size ? pixelAt(point, this.displayRect, size) : null;
  }

  startPan(pointer: Point): void {
    this.#drag.begin(pointer, this.#offset);
  }

  /** Where the pointer's travel since the pan began takes the pan; null while no pan runs. */
  panFor(pointer: Point): Point | null {
    return this.#drag.panAt(pointer);
  }

  setPan(pan: Point): void {
    this.#offset = pan;
    this.#keepOnCanvas();
  }

  /** Ends a pan; answers whether one was under way. */
  endPan(): boolean {
    return this.#drag.end();
  }

  #zoomTo(zoom: number): void {
    this.#manualZoom = zoom;
    this.#mode = 'manual';
    this.#keepOnCanvas();
  }

  #keepOnCanvas(): void {
    this.#offset = clampPan(this.#offset, this.#canvas, this.displayRect);
  }
}
