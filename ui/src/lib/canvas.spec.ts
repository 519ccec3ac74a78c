import { describe, expect, it } from 'vitest';
import {
  applyMatrix,
  centredRect,
  clampPan,
  drawCheckerboard,
  drawMatrix,
  fitScale,
  invertMatrixPoint,
  pixelAt,
  rgbHex,
  rotatedSize,
  type Transform,
} from './canvas';

const image = { naturalWidth: 4, naturalHeight: 2 };

describe('drawMatrix', () => {
  const rotations = [0, 90, 180, 270] as const;
  const flips = [
    [false, false],
    [true, false],
    [false, true],
    [true, true],
  ];
  const cases = rotations.flatMap((rotationDeg) =>
    flips.map(([flippedHorizontal, flippedVertical]) => ({ rotationDeg, flippedHorizontal, flippedVertical }) as Transform),
  );

  it.each(cases)('maps pixels back through its inverse: %j', (transform) => {
    const m = drawMatrix(image, 50, 40, 3, transform);
    for (let y = 0; y < image.naturalHeight; y++) {
      for (let x = 0; x < image.naturalWidth; x++) {
        // The screen point of the pixel's centre maps back onto that pixel.
        const screen = applyMatrix(m, { x: x + 0.5, y: y + 0.5 });
        const back = invertMatrixPoint(m, screen)!;
        expect([Math.floor(back.x), Math.floor(back.y)]).toEqual([x, y]);
      }
    }
    // The image's centre lands on (cx, cy).
    expect(applyMatrix(m, { x: 2, y: 1 })).toEqual({ x: 50, y: 40 });
  });

  it.each([
    // transform, screen position of the image's top-left corner (0, 0) around centre (0, 0), scale 1
    [{ rotationDeg: 0, flippedHorizontal: false, flippedVertical: false }, { x: -2, y: -1 }],
    [{ rotationDeg: 90, flippedHorizontal: false, flippedVertical: false }, { x: 1, y: -2 }],
    [{ rotationDeg: 180, flippedHorizontal: false, flippedVertical: false }, { x: 2, y: 1 }],
    [{ rotationDeg: 270, flippedHorizontal: false, flippedVertical: false }, { x: -1, y: 2 }],
    // Mirroring follows the rotation: always across the screen's vertical axis.
    [{ rotationDeg: 90, flippedHorizontal: true, flippedVertical: false }, { x: -1, y: -2 }],
    [{ rotationDeg: 90, flippedHorizontal: false, flippedVertical: true }, { x: 1, y: 2 }],
  ] as [Transform, { x: number; y: number }][])('rotates clockwise and mirrors on screen: %j', (transform, corner) => {
    const p = applyMatrix(drawMatrix(image, 0, 0, 1, transform), { x: 0, y: 0 });
    expect({ x: p.x + 0, y: p.y + 0 }).toEqual(corner);
  });
});

describe('geometry', () => {
  it('fits content into the container less the margin', () => {
    expect(fitScale({ width: 200, height: 100 }, { width: 400, height: 100 })).toBe(0.5);
    expect(fitScale({ width: 200, height: 100 }, { width: 100, height: 100 }, 20)).toBe(0.8);
    expect(fitScale({ width: 20, height: 20 }, { width: 10, height: 10 }, 20)).toBe(0);
    expect(fitScale({ width: 0, height: 20 }, { width: 10, height: 10 })).toBe(1);
  });

  it('centres the displayed rectangle and moves it by the pan', () => {
    expect(centredRect({ width: 100, height: 80 }, { width: 40, height: 20 }, 2, { x: 5, y: -5 })).toEqual({
      x: 15,
      y: 15,
      width: 80,
      height: 40,
    });
  });

  it.each([
    // pan, displayed size, expected pan; container 100 × 80
    [{ x: 70, y: 30 }, { width: 200, height: 50 }, { x: 50, y: 0 }],
    [{ x: -70, y: -30 }, { width: 200, height: 50 }, { x: -50, y: 0 }],
    [{ x: 10, y: -30 }, { width: 120, height: 100 }, { x: 10, y: -10 }],
    [{ x: 10, y: 10 }, { width: 100, height: 80 }, { x: 0, y: 0 }],
  ])('clampPan(%j) for %j is %j', (pan, rect, expected) => {
    const clamped = clampPan(pan, { width: 100, height: 80 }, rect);
    expect({ x: clamped.x + 0, y: clamped.y + 0 }).toEqual(expected);
  });

  const rect = { x: 10, y: 20, width: 100, height: 50 };
  const natural = { width: 10, height: 5 };
  it.each([
    [{ x: 10, y: 20 }, { x: 0, y: 0, relativeX: 0, relativeY: 0 }],
    [{ x: 109.9, y: 69.9 }, { x: 9, y: 4 }],
    [{ x: 60, y: 45 }, { x: 5, y: 2, relativeX: 0.5, relativeY: 0.5 }],
    [{ x: 110, y: 30 }, null],
    [{ x: 20, y: 70 }, null],
    [{ x: 9.9, y: 30 }, null],
  ])('pixelAt(%j) is %j', (point, expected) => {
    const hit = pixelAt(point, rect, natural);
    if (expected === null) expect(hit).toBeNull();
    else expect(hit).toMatchObject(expected);
  });

  it('finds no pixel in an empty rectangle or image', () => {
    expect(pixelAt({ x: 0, y: 0 }, { x: 0, y: 0, width: 0, height: 10 }, natural)).toBeNull();
    expect(pixelAt({ x: 0, y: 0 }, rect, { width: 10, height: 0 })).toBeNull();
  });

  it('swaps the size for quarter turns', () => {
    const t = (rotationDeg: Transform['rotationDeg']) => ({ rotationDeg, flippedHorizontal: true, flippedVertical: false });
    expect(rotatedSize(image, t(90))).toEqual({ width: 2, height: 4 });
    expect(rotatedSize(image, t(180))).toEqual({ width: 4, height: 2 });
    expect(rotatedSize(null, t(0))).toEqual({ width: 1, height: 1 });
  });

  it('writes colours as lower-case hex', () => {
    expect(rgbHex(255, 10, 0)).toBe('#ff0a00');
  });
});

describe('drawCheckerboard', () => {
  it('fills light squares where column + row is even, counted from the corner', () => {
    const fills: [string, number, number, number, number][] = [];
    const context = {
      fillStyle: '' as string,
      save() {},
      restore() {},
      beginPath() {},
      rect() {},
      clip() {},
      fillRect(x: number, y: number, w: number, h: number) {
        fills.push([context.fillStyle as string, x, y, w, h]);
      },
    } as unknown as CanvasRenderingContext2D;
    drawCheckerboard(context, { x: 10, y: 20, width: 20, height: 10 });
    expect(fills).toEqual([
      ['#ffffff', 10, 20, 20, 10],
      ['#e0e0e0', 18, 20, 8, 8],
      ['#e0e0e0', 10, 28, 8, 8],
      ['#e0e0e0', 26, 28, 8, 8],
    ]);
    fills.length = 0;
    drawCheckerboard(context, { x: 0, y: 0, width: 0, height: 10 });
    expect(fills).toEqual([]);
  });
});
