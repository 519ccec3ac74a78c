// Zoom and pan of one picture over its fit, and the pointer drag that moves it: one piece for every
// canvas that shows an image with its own view.

import type { Point } from './canvas';
import { fieldsOf, numberOf } from './kept-view';

/** Zoom is a factor of the fit scale and stays within these bounds when stepped. */
export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 100;

export const clampZoom = (zoom: number) => Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, zoom));

const ORIGIN: Point = { x: 0, y: 0 };

/** A drag under way: where the pointer and the pan were when it began. */
export class PanDrag {
  #start = $state.raw<{ pointer: Point; pan: Point } | null>(null);

  get active(): boolean {
    return this.#start !== null;
  }

  begin(pointer: Point, pan: Point): void {
    this.#start = { pointer, pan };
  }

  /** The pan that follows the pointer's travel since the start; null while no drag runs. */
  panAt(pointer: Point): Point | null {
    const start = this.#start;
    if (!start) return null;
    return { x: start.pan.x + pointer.x - start.pointer.x, y: start.pan.y + pointer.y - start.pointer.y };
  }

  /** Ends the drag; answers whether one was under way. */
  end(): boolean {
    const active = this.#start !== null;
    this.#start = null;
    return active;
  }
}

export class ZoomPan {
  #zoom = $state(1);
  #pan = $state.raw<Point>(ORIGIN);
  readonly drag = new PanDrag();

  get zoom(): number {
    return this.#zoom;
  }
  /** Offset of the picture's centre from the canvas centre, CSS px. */
  get pan(): Point {
    return this.#pan;
  }

  fit(): void {
    this.#zoom = 1;
    this.#pan = ORIGIN;
  }

  /** One image pixel per CSS pixel, given the fit scale. */
  actualSize(fitScale: number): void {
    this.#zoom = fitScale > 0 ? 1 / fitScale : 1;
    this.#pan = ORIGIN;
  }

  centre(): void {
    this.#pan = ORIGIN;
  }

  /** Takes a kept zoom and pan back. */
  restore(kept: KeptZoom): void {
    this.#zoom = clampZoom(kept.zoom);
    this.#pan = kept.pan;
  }

  /** Multiplies the zoom, kept within its bounds; the pan stays. */
  zoomBy(factor: number): void {
    this.#zoom = clampZoom(this.#zoom * factor);
  }

  setPan(pan: Point): void {
    this.#pan = pan;
  }

  startDrag(pointer: Point): void {
    this.drag.begin(pointer, this.#pan);
  }
}

/** A zoom and pan as a kept view holds them. */
export interface KeptZoom {
  zoom: number;
  pan: Point;
}

/** The zoom and pan of a kept view's fields; fitted and centred where they are missing. */
export function readKeptZoom(fields: Record<string, unknown>): KeptZoom {
  const pan = fieldsOf(fields.pan);
  return {
    zoom: clampZoom(numberOf(fields.zoom, 1)),
    pan: { x: numberOf(pan?.x, 0), y: numberOf(pan?.y, 0) },
  };
}
