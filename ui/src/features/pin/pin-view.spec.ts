import { describe, expect, it } from 'vitest';
import type { Size } from '$lib/canvas';
import { PinView } from './pin-view.svelte';

const shown = (size: Size | null, actualScale: number) => {
  const view = new PinView({ size, actualScale });
  view.measure({ width: 400, height: 300 });
  return view;
};

describe('the pin view', () => {
  it('keeps a stepped or actual zoom when the window is resized; a fitted picture follows the window', () => {
    const view = shown({ width: 800, height: 600 }, 0.5);
    expect(view.zoom).toBe(0.5);
    view.measure({ width: 200, height: 300 });
    expect(view.zoom).toBe(0.25);
    view.actual();
    view.measure({ width: 800, height: 600 });
    expect([view.zoomMode, view.zoom]).toEqual(['actual', 0.5]);
    view.zoomIn();
    view.measure({ width: 100, height: 100 });
    expect(view.zoomMode).toBe('manual');
    expect(view.zoom).toBeCloseTo(0.6);
  });

  it('pans by the pointer travel within what overflows, and keeps the pan on a larger canvas', () => {
    const view = shown({ width: 800, height: 600 }, 1);
    expect(view.canPan).toBe(false);
    view.actual();
    expect(view.canPan).toBe(true);
    view.startPan({ x: 10, y: 10 });
    view.setPan(view.panFor({ x: 510, y: -40 })!);
    expect(view.displayRect).toEqual({ x: 0, y: -200, width: 800, height: 600 });
    expect([view.endPan(), view.panFor({ x: 0, y: 0 })]).toEqual([true, null]);
    view.measure({ width: 700, height: 600 });
    view.settle();
    expect(view.displayRect).toEqual({ x: 0, y: 0, width: 800, height: 600 });
    view.fit();
    expect(view.canPan).toBe(false);
  });

  it('shows and pans nothing without a picture', () => {
    const view = shown(null, 0.5);
    view.actual();
    expect([view.zoom, view.displayRect, view.canPan, view.pixelAt({ x: 1, y: 1 })]).toEqual([1, { x: 0, y: 0, width: 0, height: 0 }, false, null]);
  });
});
