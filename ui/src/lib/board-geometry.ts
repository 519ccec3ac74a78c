// The Free Compare board's grid, the geometry of one tile and the board-wide view commands, shared
// with the multi-image full-screen viewer. Sizes are CSS pixels.

import { centredRect, clampPan, fitScale, type Rect, type Size } from './canvas';
import { clampZoom } from './zoom-pan.svelte';

export { MAX_ZOOM, MIN_ZOOM, clampZoom } from './zoom-pan.svelte';

export const BOARD_CAPACITY = 9;
export const FIT_MARGIN = 18;
export const ZOOM_STEP = 1.15;
export const NARROW_GRID_WIDTH = 720;

/** Zoom is a factor of the fit scale (1 is fit); pan moves the image centre from the tile centre. */
export interface BoardViewport {
  zoom: number;
  panX: number;
  panY: number;
}

export const DEFAULT_VIEWPORT: BoardViewport = { zoom: 1, panX: 0, panY: 0 };

export type ViewAction = 'zoom-in' | 'zoom-out' | 'fit' | 'actual' | 'center';

/** One command for every tile; each tile handles a sequence number once. */
export interface ViewCommand {
  seq: number;
  action: ViewAction;
}

export interface BoardLayout {
  columns: number;
  rows: number;
}

const LAYOUTS: readonly BoardLayout[] = [
  { columns: 0, rows: 0 },
  { columns: 1, rows: 1 },
  { columns: 2, rows: 1 },
  { columns: 3, rows: 1 },
  { columns: 2, rows: 2 },
  { columns: 3, rows: 2 },
  { columns: 3, rows: 2 },
  { columns: 3, rows: 3 },
  { columns: 3, rows: 3 },
  { columns: 3, rows: 3 },
];

/** The grid for `count` tiles in a grid `width` wide; a grid narrower than 720 px has at most two columns. */
export function boardLayout(count: number, width: number): BoardLayout {
  const n = Math.min(BOARD_CAPACITY, Math.max(0, Math.floor(count) || 0));
  if (n > 1 && width > 0 && width < NARROW_GRID_WIDTH) {
    const columns = Math.min(2, n);
    return { columns, rows: Math.ceil(n / columns) };
  }
  return LAYOUTS[n];
}

/** The scale at which the image fits the tile canvas less the margin; enlarges small images. */
export function tileFitScale(canvas: Size, image: Size): number {
  if (canvas.width <= 0 || canvas.height <= 0) return 1;
  const room = { width: Math.max(1, canvas.width - FIT_MARGIN), height: Math.max(1, canvas.height - FIT_MARGIN) };
  return fitScale(room, image);
}

export function displayScale(canvas: Size, image: Size, viewport: BoardViewport): number {
  return tileFitScale(canvas, image) * viewport.zoom;
}

export function displayRect(canvas: Size, image: Size, viewport: BoardViewport): Rect {
  return centredRect(canvas, image, displayScale(canvas, image, viewport), { x: viewport.panX, y: viewport.panY });
}

/** Limits the pan so that an image larger than the canvas cannot leave an edge inside it. */
export function clampViewport(canvas: Size, image: Size, viewport: BoardViewport): BoardViewport {
  const rect = displayRect(canvas, image, viewport);
  const pan = clampPan({ x: viewport.panX, y: viewport.panY }, canvas, rect);
  return { zoom: viewport.zoom, panX: pan.x, panY: pan.y };
}

export const sameViewport = (a: BoardViewport, b: BoardViewport) =>
  a.zoom === b.zoom && a.panX === b.panX && a.panY === b.panY;

/** The viewport after `action`; actual size may go below the zoom floor (a very small image). */
export function applyViewAction(
  canvas: Size,
  image: Size,
  viewport: BoardViewport,
  action: ViewAction,
  step = ZOOM_STEP,
): BoardViewport {
  switch (action) {
    case 'zoom-in':
      return { ...viewport, zoom: clampZoom(viewport.zoom * step) };
    case 'zoom-out':
      return { ...viewport, zoom: clampZoom(viewport.zoom / step) };
    case 'actual': {
      const fit = tileFitScale(canvas, image);
      return { zoom: fit === 0 ? 1 : 1 / fit, panX: 0, panY: 0 };
    }
    case 'center':
      return { ...viewport, panX: 0, panY: 0 };
    case 'fit':
      return { ...DEFAULT_VIEWPORT };
  }
}

/** The scale badge: the display scale in whole percent. */
export const scaleBadge = (scale: number) => `${Math.round(scale * 100)}%`;

export interface ToastPlacement {
  left: number;
  top: number;
}

/** Where a toast anchored below `anchor` goes: centred on it, kept 12 px inside the window. */
export function anchoredToastPosition(anchor: Rect, windowSize: Size): ToastPlacement {
  const half = Math.min(210, Math.max(120, (windowSize.width - 24) / 2));
  const centre = anchor.x + anchor.width / 2;
  const left = Math.min(windowSize.width - 12 - half, Math.max(12 + half, centre));
  const top = Math.min(windowSize.height - 44, anchor.y + anchor.height + 8);
  return { left, top };
}

const CHECKER_CELL = 8;

/**
 * The part of `rect` inside the canvas that a checkerboard needs, started a whole number of cell
 * pairs from the rectangle's corner so that the pattern stays fixed to the image.
 */
export function visibleCheckerRect(rect: Rect, canvas: Size, cell = CHECKER_CELL): Rect {
  const pair = 2 * cell;
  const axis = (start: number, extent: number, limit: number): [number, number] => {
    const from = start + pair * Math.floor(Math.max(0, -start) / pair);
    return [from, Math.max(0, Math.min(start + extent, limit) - from)];
  };
  const [x, width] = axis(rect.x, rect.width, canvas.width);
  const [y, height] = axis(rect.y, rect.height, canvas.height);
  return { x, y, width, height };
}
