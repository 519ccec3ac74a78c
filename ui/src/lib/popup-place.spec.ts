import { describe, expect, it } from 'vitest';
import { historyPopupPlace, keepInWindow, placePopup, WINDOW_MARGIN } from './popup-place';

const WINDOW = { width: 800, height: 600 };
const anchor = (left: number, top: number, width = 80, height = 20) => ({ left, top, width, height });

describe('the placement of popups', () => {
  it.each([
    ['inside the window stays', { x: 100, y: 100 }, { x: 100, y: 100 }],
    ['past the left and top edges moves in', { x: -25, y: -3 }, { x: WINDOW_MARGIN, y: WINDOW_MARGIN }],
    ['past the right and bottom edges moves in', { x: 700, y: 560 }, { x: 800 - 240 - 8, y: 600 - 100 - 8 }],
  ])('a popup %s', (_, wanted, placed) => {
    expect(keepInWindow(wanted, { width: 240, height: 100 }, WINDOW)).toEqual(placed);
  });

  it('keeps the top-left margin for a popup larger than the window', () => {
    expect(keepInWindow({ x: 300, y: 300 }, { width: 900, height: 700 }, WINDOW)).toEqual({ x: 8, y: 8 });
  });

  const small = { width: 240, height: 100 };
  it.each([
    ['centred above an anchor with room', anchor(300, 300, 120, 24), small, 'above', 'centre', { x: 240, y: 194 }],
    // The similarity information of a figure near the window's left edge and top.
    ['centred above an anchor at the top left, below it', anchor(10, 40, 120, 24), small, 'above', 'centre', { x: 8, y: 70 }],
    ['below an anchor with room', anchor(40, 100), small, 'below', 'start', { x: 40, y: 126 }],
    // A bottom-row tile's file information, right of the window's middle.
    ['below an anchor at the bottom right, above it', anchor(700, 560), small, 'below', 'start', { x: 552, y: 454 }],
    ['where neither side has room, inside the window', anchor(40, 250), { width: 240, height: 584 }, 'below', 'start', { x: 40, y: 8 }],
  ] as const)('places a popup %s', (_, at, size, side, align, placed) => {
    expect(placePopup(at, size, WINDOW, { side, align, gap: 6 })).toEqual(placed);
  });

  it('opens a history popup below its button, inside the window', () => {
    const button = { left: 300, right: 324, top: 40, bottom: 64 } as DOMRect;
    expect(historyPopupPlace(button, { width: 1200, height: 800 })).toEqual({
      style: 'left: 236px; top: 70px; width: 920px; max-height: 710px;',
      bounds: { left: 236, right: 1156, top: 40, bottom: 70 },
    });
    // Too little room below for its least height: it moves up over its button.
    expect(historyPopupPlace(button, { width: 600, height: 200 }).style).toBe('left: 20px; top: 20px; width: 560px; max-height: 160px;');
  });
});
