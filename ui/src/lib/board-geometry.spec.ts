import { describe, expect, it } from 'vitest';
import {
  anchoredToastPosition,
  applyViewAction,
  boardLayout,
  clampViewport,
  displayRect,
  displayScale,
  scaleBadge,
  tileFitScale,
  visibleCheckerRect,
  type BoardViewport,
} from './board-geometry';

describe('boardLayout', () => {
  it.each([
    // count, grid width, columns, rows
    [0, 1200, 0, 0],
    [1, 1200, 1, 1],
    [2, 1200, 2, 1],
    [3, 1200, 3, 1],
    [4, 1200, 2, 2],
    [5, 1200, 3, 2],
    [6, 1200, 3, 2],
    [7, 1200, 3, 3],
    [8, 1200, 3, 3],
    [9, 1200, 3, 3],
    [12, 1200, 3, 3],
    [-3, 1200, 0, 0],
    [4.7, 1200, 2, 2],
    // Narrow grids: at most two columns, one image stays 1 by 1.
    [5, 700, 2, 3],
    [9, 700, 2, 5],
    [2, 700, 2, 1],
    [1, 700, 1, 1],
    [3, 719, 2, 2],
    [3, 720, 3, 1],
    // Not measured yet (width 0): the wide layout.
    [5, 0, 3, 2],
  ])('%d images in a grid %d px wide: %d by %d', (count, width, columns, rows) => {
    expect(boardLayout(count, width)).toEqual({ columns, rows });
  });
});

describe('tile geometry', () => {
  const tile = { width: 418, height: 218 };
  const small = { width: 100, height: 100 };
  const fit: BoardViewport = { zoom: 1, panX: 0, panY: 0 };

  it('fits a small image by enlarging it, less the margin', () => {
    expect(tileFitScale(tile, small)).toBe(2);
    expect(scaleBadge(displayScale(tile, small, fit))).toBe('200%');
    expect(displayRect(tile, small, { zoom: 1, panX: 5, panY: -3 })).toEqual({ x: 114, y: 6, width: 200, height: 200 });
  });

  it.each([
    // canvas, image, fit scale
    [{ width: 0, height: 218 }, small, 1],
    [tile, { width: 0, height: 100 }, 1],
    [{ width: 10, height: 10 }, small, 0.01],
    [{ width: 1018, height: 768 }, { width: 4000, height: 3000 }, 0.25],
  ])('fit scale of %j for %j is %d', (canvas, image, scale) => {
    expect(tileFitScale(canvas, image)).toBeCloseTo(scale, 10);
  });

  it('steps the zoom within 0.05 to 100 times the fit scale and keeps the pan', () => {
    let viewport: BoardViewport = { zoom: 1, panX: 4, panY: 2 };
    for (let i = 0; i < 60; i++) viewport = applyViewAction(tile, small, viewport, 'zoom-in');
    expect(viewport).toEqual({ zoom: 100, panX: 4, panY: 2 });
    for (let i = 0; i < 120; i++) viewport = applyViewAction(tile, small, viewport, 'zoom-out');
    expect(viewport).toEqual({ zoom: 0.05, panX: 4, panY: 2 });
  });

  it.each([
    // action, result from zoom 3 and pan (7, -9)
    ['fit', { zoom: 1, panX: 0, panY: 0 }],
    ['center', { zoom: 3, panX: 0, panY: 0 }],
    ['actual', { zoom: 0.5, panX: 0, panY: 0 }],
  ] as const)('%s', (action, expected) => {
    expect(applyViewAction(tile, small, { zoom: 3, panX: 7, panY: -9 }, action)).toEqual(expected);
  });

  it('shows a very small image at 1:1 below the zoom floor', () => {
    const big = { width: 2018, height: 2018 };
    const dot = { width: 1, height: 1 };
    const actual = applyViewAction(big, dot, fit, 'actual');
    expect(actual.zoom).toBeCloseTo(1 / 2000, 12);
    expect(scaleBadge(displayScale(big, dot, actual))).toBe('100%');
  });

  it.each([
    // zoom, pan asked, pan kept: an image that fits cannot move; a zoomed one stops at its edge
    [1, { panX: 50, panY: -50 }, { panX: 0, panY: 0 }],
    [4, { panX: 1000, panY: -1000 }, { panX: 191, panY: -291 }],
    [4, { panX: -20, panY: 30 }, { panX: -20, panY: 30 }],
    [1.5, { panX: 100, panY: 100 }, { panX: 0, panY: 41 }],
  ])('zoom %d clamps the pan %j to %j', (zoom, pan, kept) => {
    // 100 x 100 at fit scale 2: zoom 4 is 800 x 800 in 418 x 218, overflowing by 191 and 291.
    expect(clampViewport(tile, small, { zoom, ...pan })).toEqual({ zoom, ...kept });
  });
});

describe('anchoredToastPosition', () => {
  const window = { width: 1280, height: 800 };

  it.each([
    // anchor, placement: centred under it, kept 12 px + half a toast inside the window
    [{ x: 600, y: 10, width: 40, height: 26 }, { left: 620, top: 44 }],
    [{ x: 0, y: 10, width: 20, height: 26 }, { left: 222, top: 44 }],
    [{ x: 1260, y: 10, width: 20, height: 26 }, { left: 1058, top: 44 }],
    [{ x: 600, y: 790, width: 20, height: 20 }, { left: 610, top: 756 }],
  ])('%j', (anchor, placement) => {
    expect(anchoredToastPosition(anchor, window)).toEqual(placement);
  });
});

describe('visibleCheckerRect', () => {
  it.each([
    // rect, canvas 100 x 80, checkered part
    [{ x: 10, y: 5, width: 50, height: 40 }, { x: 10, y: 5, width: 50, height: 40 }],
    [{ x: -1000, y: -37, width: 5000, height: 500 }, { x: -8, y: -5, width: 108, height: 85 }],
    [{ x: 90, y: 70, width: 50, height: 50 }, { x: 90, y: 70, width: 10, height: 10 }],
    [{ x: 200, y: 0, width: 50, height: 50 }, { x: 200, y: 0, width: 0, height: 50 }],
  ])('%j', (rect, visible) => {
    expect(visibleCheckerRect(rect, { width: 100, height: 80 })).toEqual(visible);
  });
});
