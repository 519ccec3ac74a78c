import { describe, expect, it } from 'vitest';
import { neededEdge, nextSource, previewBox, previewUrl } from './scaled-source';

describe('scaled source', () => {
  it('rounds the box up to whole steps of 256', () => {
    const cases: [number, number][] = [
      [0, 256],
      [256, 256],
      [257, 512],
      [630, 768],
      [2049, 2304],
    ];
    for (const [edge, box] of cases) expect(previewBox(edge), `edge ${edge}`).toBe(box);
  });

  it('keeps a copy that covers the view, asks for a larger one with room, and for the file near its size', () => {
    const photo = { width: 4000, height: 3000 };
    expect(neededEdge(photo, 0.1, 1)).toBe(400);
    expect(neededEdge(photo, 0.1, 2)).toBe(800);
    const cases: [number, number, ReturnType<typeof nextSource>][] = [
      [768, 416, null],
      [768, 768, null],
      [768, 800, { kind: 'preview', box: 1280 }],
      [1280, 2700, { kind: 'full' }],
      [Infinity, 40000, null],
      // The answer for a box the picture fits holds it whole.
      [4096, 40000, null],
    ];
    for (const [shown, needed, choice] of cases) expect(nextSource(photo, shown, needed), `${shown} for ${needed}`).toEqual(choice);
    expect(nextSource({ width: 300, height: 200 }, 0, 250)).toEqual({ kind: 'full' });
  });

  it('adds the box to a signed URL', () => {
    expect(previewUrl('asset://localhost/a%20b.jpg?lumvexaSig=x', 1024)).toBe('asset://localhost/a%20b.jpg?lumvexaSig=x&lumvexaFit=1024');
  });
});
