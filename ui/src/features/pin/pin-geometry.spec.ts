import { describe, expect, it } from 'vitest';
import {
  clampPinMaxEdge,
  controlsModeFor,
  initialPinSize,
  largestPinSize,
  minimumPinSize,
  newPinId,
  pinCursor,
  pinEdgeAt,
  pinPosition,
  zoomIn,
  zoomOut,
} from './pin-geometry';

const monitor = (width: number, height: number, scaleFactor = 1, x = 0, y = 0) => ({
  scaleFactor,
  workArea: { x, y, width, height },
});

describe('pin geometry', () => {
  it.each([
    [0, 480],
    [-5, 480],
    [Number.NaN, 480],
    ['600', 480],
    [5000, 960],
    [100, 320],
    [500, 500],
    [640.4, 640],
  ])('clamps the maximum edge %s to %s', (value, expected) => {
    expect(clampPinMaxEdge(value)).toBe(expected);
  });

  it.each([
    [{ width: 4000, height: 3000 }, null, { width: 480, height: 360 }],
    [{ width: 50, height: 10 }, null, { width: 480, height: 96 }],
    [{ width: 4000, height: 3000 }, { width: 40, height: 40 }, { width: 96, height: 96 }],
    [{ width: 4000, height: 3000 }, { width: 5000, height: 5000 }, { width: 1392, height: 852 }],
  ])('sizes %o (requested %o) as %o', (content, requested, expected) => {
    expect(initialPinSize(content, requested, 480, largestPinSize(monitor(1440, 900)))).toEqual(expected);
  });

  it('keeps both sides at least 96 and the largest size within the work area', () => {
    expect(minimumPinSize({ width: 0, height: 0 })).toEqual({ width: 96, height: 96 });
    expect(largestPinSize(null)).toEqual({ width: 4096, height: 4096 });
    expect(largestPinSize(monitor(2880, 1800, 2))).toEqual({ width: 1392, height: 852 });
    expect(largestPinSize(monitor(100, 100))).toEqual({ width: 96, height: 96 });
  });

  it.each([
    ['bottom-right', { x: 936, y: 516 }],
    ['top-left', { x: 24, y: 24 }],
    ['top-right', { x: 936, y: 24 }],
    ['center', { x: 480, y: 270 }],
  ] as const)('places a 480 × 360 pin at %s', (corner, expected) => {
    expect(pinPosition(monitor(1440, 900), { width: 480, height: 360 }, corner)).toEqual(expected);
  });

  it('adds the work area origin in logical pixels', () => {
    expect(pinPosition(monitor(2880, 1800, 2, 200, 50), { width: 480, height: 360 }, 'bottom-left')).toEqual({ x: 124, y: 541 });
  });

  it.each([
    ['overlay-inside', 263, 'minimal'],
    ['overlay-inside', 264, 'compact'],
    ['overlay-inside', 395, 'compact'],
    ['overlay-inside', 396, 'full'],
    ['below-external', 385, 'compact'],
    ['above-external', 386, 'full'],
    ['below-external', 253, 'minimal'],
    ['below-external', 254, 'compact'],
  ] as const)('chooses the controls mode for %s at width %d: %s', (placement, width, expected) => {
    // Inside, the canvas width counts; outside, the largest pin width.
    expect(controlsModeFor(placement, width, width)).toBe(expected);
  });

  it('limits zoom steps', () => {
    expect(zoomIn(30)).toBe(32);
    expect(zoomOut(0.06)).toBe(0.05);
    expect(zoomIn(1)).toBeCloseTo(1.2);
  });

  it.each([
    ['outside', 'pan', true, 'default'],
    ['content', 'inspect', false, 'crosshair'],
    ['content', 'pan', false, 'grab'],
    ['content', 'pan', true, 'grabbing'],
    ['content', 'default', false, 'move'],
  ] as const)('shows the %s cursor in the %s mode (panning %s): %s', (region, mode, panning, expected) => {
    expect(pinCursor(region, mode, panning)).toBe(expected);
  });

  it.each([
    [{ x: 5, y: 45 }, 'left'],
    [{ x: 16, y: 45 }, 'right'],
    [{ x: 12, y: 45 }, null], // the band of a pin 24 wide is 8
    [{ x: 25, y: 45 }, null], // off the pin
    [{ x: 0, y: 0 }, 'top-left'],
    [{ x: 24, y: 90 }, 'bottom-right'],
  ] as const)('finds the edge band of a 24 × 90 pin at %o: %s', (point, edge) => {
    expect(pinEdgeAt(point, { width: 24, height: 90 })).toBe(edge);
  });

  it('makes pin ids of the time and a random part', () => {
    expect(newPinId(36 ** 3, 0.5)).toBe('1000-i');
  });
});
