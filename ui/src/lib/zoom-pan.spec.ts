import { describe, expect, it } from 'vitest';
import { MAX_ZOOM, MIN_ZOOM, ZoomPan } from './zoom-pan.svelte';

describe('zoom and pan', () => {
  it('keeps stepped zoom within its bounds and leaves the pan alone', () => {
    const view = new ZoomPan();
    view.setPan({ x: 5, y: -3 });
    for (let i = 0; i < 60; i++) view.zoomBy(1.15);
    expect(view.zoom).toBe(MAX_ZOOM);
    for (let i = 0; i < 120; i++) view.zoomBy(1 / 1.15);
    expect(view.zoom).toBe(MIN_ZOOM);
    expect(view.pan).toEqual({ x: 5, y: -3 });
  });

  it('fits, centres and shows the actual size, which may pass the zoom floor', () => {
    const view = new ZoomPan();
    view.zoomBy(2);
    view.setPan({ x: 9, y: 9 });
    view.centre();
    expect([view.zoom, view.pan]).toEqual([2, { x: 0, y: 0 }]);
    view.actualSize(40);
    expect(view.zoom).toBe(1 / 40);
    view.actualSize(0);
    expect(view.zoom).toBe(1);
    view.zoomBy(3);
    view.fit();
    expect([view.zoom, view.pan]).toEqual([1, { x: 0, y: 0 }]);
  });

  it('drags the pan by the pointer travel from where the drag began', () => {
    const view = new ZoomPan();
    view.setPan({ x: 10, y: 20 });
    expect(view.drag.panAt({ x: 1, y: 1 })).toBeNull();
    view.startDrag({ x: 100, y: 100 });
    expect(view.drag.active).toBe(true);
    expect(view.drag.panAt({ x: 130, y: 90 })).toEqual({ x: 40, y: 10 });
    expect(view.drag.end()).toBe(true);
    expect(view.drag.end()).toBe(false);
    expect(view.drag.panAt({ x: 130, y: 90 })).toBeNull();
  });
});
