// The pure rules of pins as the pages apply them: sizes, placement, controls mode, zoom and the
// window cursor. Sizes are logical pixels unless said otherwise.

import type { Point, Size } from '$lib/canvas';
import type { PinControlsMode, PinControlsPlacement, PinCorner, PinEdge, PinInteractionMode, PinPointerRegion } from '$lib/records';

export const MIN_PIN_EDGE = 96;
export const DEFAULT_PIN_MAX_EDGE = 480;
export const PIN_MAX_EDGE_CHOICES = [320, 480, 640, 800, 960] as const;
export const SCREEN_MARGIN = 24;
export const CONTROLS_DELAY_MS = 150;
export const CONTROLS_HIDE_DELAY_MS = 1700;
export const CONTROLS_HEIGHT = 44;
export const CONTROLS_WIDTHS: Record<PinControlsMode, number> = { minimal: 56, compact: 254, full: 386 };
export const ZOOM_STEP = 1.2;
export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 32;
export const SMOOTHING_LIMIT = 4;
/** Where the interface keeps the session of a pin it made. */
export const pinSessionStorageKey = (pinId: string) => `lumvexa.pin.session.${pinId}`;

const FALLBACK_LARGEST: Size = { width: 4096, height: 4096 };

/** A monitor as the host describes it: physical pixels and the scale factor. */
export interface MonitorArea {
  scaleFactor: number;
  workArea: { x: number; y: number; width: number; height: number };
}

/** Any finite positive value rounded into 320..960; anything else the default 480. */
export function clampPinMaxEdge(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return DEFAULT_PIN_MAX_EDGE;
  return Math.min(960, Math.max(320, Math.round(value)));
}

/** Enlarges a size, keeping its shape, until both sides are at least 96. */
export function minimumPinSize(size: Size): Size {
  const width = Math.max(1, size.width);
  const height = Math.max(1, size.height);
  const scale = Math.max(1, MIN_PIN_EDGE / width, MIN_PIN_EDGE / height);
  return {
    width: Math.max(MIN_PIN_EDGE, Math.round(width * scale)),
    height: Math.max(MIN_PIN_EDGE, Math.round(height * scale)),
  };
}

/** Shrinks a size (never enlarges it) so that its longer side is at most the maximum edge. */
export function fitToMaxEdge(size: Size, maxEdge: number): Size {
  const edge = clampPinMaxEdge(maxEdge);
  const scale = Math.min(1, edge / Math.max(size.width, size.height, 1));
  return minimumPinSize({ width: Math.round(size.width * scale), height: Math.round(size.height * scale) });
}

/** The work area in logical pixels less twice the margin; 4096 × 4096 without a monitor. */
export function largestPinSize(monitor: MonitorArea | null): Size {
  if (!monitor) return FALLBACK_LARGEST;
  const scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  return {
    width: Math.max(MIN_PIN_EDGE, monitor.workArea.width / scale - 2 * SCREEN_MARGIN),
    height: Math.max(MIN_PIN_EDGE, monitor.workArea.height / scale - 2 * SCREEN_MARGIN),
  };
}

/** A new pin's size: the requested one or the content fitted to the maximum edge, within `largest`. */
export function initialPinSize(content: Size, requested: Size | null, maxEdge: number, largest: Size): Size {
  const size = minimumPinSize(requested ? minimumPinSize(requested) : fitToMaxEdge(content, maxEdge));
  return { width: Math.min(size.width, largest.width), height: Math.min(size.height, largest.height) };
}

/** One axis of a placement: at the near edge, centred, or at the far edge of the work area. */
function placeAlong(start: number, extent: number, size: number, where: 'near' | 'centre' | 'far'): number {
  if (where === 'near') return start + SCREEN_MARGIN;
  if (where === 'centre') return start + Math.max(0, (extent - size) / 2);
  return start + Math.max(SCREEN_MARGIN, extent - size - SCREEN_MARGIN);
}

/** Where a position word puts a pin on the monitor's work area (logical pixels, rounded). */
export function pinPosition(monitor: MonitorArea, size: Size, corner: PinCorner): { x: number; y: number } {
  const scale = monitor.scaleFactor > 0 ? monitor.scaleFactor : 1;
  const area = monitor.workArea;
  const across = corner === 'center' ? 'centre' : corner.endsWith('left') ? 'near' : 'far';
  const down = corner === 'center' ? 'centre' : corner.startsWith('top') ? 'near' : 'far';
  return {
    x: Math.round(placeAlong(area.x / scale, area.width / scale, size.width, across)),
    y: Math.round(placeAlong(area.y / scale, area.height / scale, size.height, down)),
  };
}

/**
 * The controls' size mode: inside the pin it follows the canvas width (10 pixels to spare), outside
 * it follows the largest pin width.
 */
export function controlsModeFor(placement: PinControlsPlacement, canvasWidth: number, largestWidth: number): PinControlsMode {
  if (placement === 'overlay-inside') {
    if (canvasWidth < CONTROLS_WIDTHS.compact + 10) return 'minimal';
    return canvasWidth < CONTROLS_WIDTHS.full + 10 ? 'compact' : 'full';
  }
  if (largestWidth >= CONTROLS_WIDTHS.full) return 'full';
  return largestWidth >= CONTROLS_WIDTHS.compact ? 'compact' : 'minimal';
}

export const zoomIn = (zoom: number) => Math.min(zoom * ZOOM_STEP, MAX_ZOOM);
export const zoomOut = (zoom: number) => Math.max(zoom / ZOOM_STEP, MIN_ZOOM);

/** How far the pointer moves with its button held before a press becomes a drag of the window. */
export const DRAG_THRESHOLD = 4;
const EDGE_BAND = 10;

/**
 * The side or corner of a pin of `size` whose band holds `point` (both in the pin's own pixels): 10
 * pixels wide, at most a third of the pin. There a press resizes the pin; null elsewhere.
 */
export function pinEdgeAt(point: Point, size: Size): PinEdge | null {
  const band = Math.min(EDGE_BAND, size.width / 3, size.height / 3);
  if (point.x < 0 || point.y < 0 || point.x > size.width || point.y > size.height) return null;
  const across = point.x <= band ? 'left' : point.x >= size.width - band ? 'right' : null;
  const down = point.y <= band ? 'top' : point.y >= size.height - band ? 'bottom' : null;
  if (across && down) return `${down}-${across}` as const;
  return across ?? down;
}

export type PinCursor = 'default' | 'crosshair' | 'grab' | 'grabbing' | 'move' | 'ns-resize' | 'ew-resize' | 'nwse-resize' | 'nesw-resize';

const EDGE_CURSORS: Record<PinEdge, PinCursor> = {
  top: 'ns-resize',
  bottom: 'ns-resize',
  left: 'ew-resize',
  right: 'ew-resize',
  'top-left': 'nwse-resize',
  'bottom-right': 'nwse-resize',
  'top-right': 'nesw-resize',
  'bottom-left': 'nesw-resize',
};

/** The cursor over the pin: on the edge band the resize there, in every mode; a drag keeps its own. */
export function pinCursor(region: PinPointerRegion, mode: PinInteractionMode, panning: boolean, edge: PinEdge | null = null): PinCursor {
  if (edge) return EDGE_CURSORS[edge];
  if (region !== 'content') return 'default';
  if (mode === 'inspect') return 'crosshair';
  if (mode === 'pan') return panning ? 'grabbing' : 'grab';
  return 'move';
}

/** A new pin id: milliseconds in base 36, a hyphen and up to six random base-36 characters. */
export function newPinId(now = Date.now(), random = Math.random()): string {
  return `${now.toString(36)}-${random.toString(36).slice(2, 8)}`;
}
