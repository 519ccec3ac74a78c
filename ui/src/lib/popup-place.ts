// Where popups go. Every popup of the interface is placed by this one rule: beside what it belongs
// to, then moved just enough to stay inside the window.
import type { Point, Size } from './canvas';

/** What a popup belongs to, in window coordinates (a DOMRect will do). */
export interface Anchor {
  left: number;
  top: number;
  width: number;
  height: number;
}

/** The room a popup keeps from the window's edges, CSS px. */
export const WINDOW_MARGIN = 8;

/**
 * `wanted`, the top-left corner of a popup of `size`, moved just enough to keep the popup `margin`
 * inside a window of `view`; a popup larger than the window keeps the top and left margins.
 */
export function keepInWindow(wanted: Point, size: Size, view: Size, margin = WINDOW_MARGIN): Point {
  const clamp = (value: number, extent: number, limit: number) => Math.max(margin, Math.min(value, limit - extent - margin));
  return { x: clamp(wanted.x, size.width, view.width), y: clamp(wanted.y, size.height, view.height) };
}

export interface PopupSide {
  /** The side of the anchor the popup opens on when it has room there. */
  side: 'above' | 'below';
  /** The popup's left edge at the anchor's, or both centred on one line. */
  align: 'start' | 'centre';
  /** Between the anchor and the popup, CSS px. */
  gap: number;
}

/**
 * The top-left corner of a popup of `size` beside `anchor`: on its side, or on the other side when
 * only that one has room, then kept inside the window.
 */
export function placePopup(anchor: Anchor, size: Size, view: Size, { side, align, gap }: PopupSide): Point {
  const room = {
    above: anchor.top - gap - WINDOW_MARGIN,
    below: view.height - (anchor.top + anchor.height) - gap - WINDOW_MARGIN,
  };
  const other = side === 'above' ? 'below' : 'above';
  const chosen = room[side] < size.height && room[other] >= size.height ? other : side;
  const y = chosen === 'above' ? anchor.top - gap - size.height : anchor.top + anchor.height + gap;
  const x = align === 'centre' ? anchor.left + anchor.width / 2 - size.width / 2 : anchor.left;
  return keepInWindow({ x, y }, size, view);
}

const HISTORY_MARGIN = 20;
const HISTORY_MAX_WIDTH = 920;
const HISTORY_MIN_HEIGHT = 160;
const HISTORY_GAP = 6;

export interface HistoryPopupPlace {
  style: string;
  /** The button, the popup and the way between them: the pointer keeps the popup open there. */
  bounds: { left: number; right: number; top: number; bottom: number };
}

/** Where a folder history popup opens below its button, at most as high as the room below it. */
export function historyPopupPlace(button: DOMRect, view: Size): HistoryPopupPlace {
  const width = Math.min(HISTORY_MAX_WIDTH, view.width - 2 * HISTORY_MARGIN);
  const below = button.bottom + HISTORY_GAP;
  const height = Math.max(HISTORY_MIN_HEIGHT, view.height - below - HISTORY_MARGIN);
  const { x: left, y: top } = keepInWindow({ x: button.left - 64, y: below }, { width, height }, view, HISTORY_MARGIN);
  return {
    style: `left: ${left}px; top: ${top}px; width: ${width}px; max-height: ${height}px;`,
    bounds: {
      left: Math.min(button.left, left),
      right: Math.max(button.right, left + width),
      top: button.top,
      bottom: Math.max(top, button.bottom),
    },
  };
}
