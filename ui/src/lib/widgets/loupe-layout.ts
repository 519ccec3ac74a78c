// Where the pixel loupe sits beside the pointer, and whether it has room for its magnifier.

export const LOUPE_CANVAS = 120;
export const LOUPE_CELL = 8;
/** Source pixels shown on each axis. */
export const LOUPE_SPAN = Math.floor(LOUPE_CANVAS / LOUPE_CELL);
/** Source pixels shown on each side of the picked one. */
export const LOUPE_HALF = Math.floor(LOUPE_SPAN / 2);
const COMPACT_WIDTH = 148;
const COMPACT_HEIGHT = 58;

export interface LoupeInput {
  x: number;
  y: number;
  containerWidth: number;
  containerHeight: number;
  width: number;
  height: number;
  gap: number;
  margin: number;
}

export interface LoupeLayout {
  compact: boolean;
  left: number;
  top: number;
  width: number;
  height: number;
}

export function loupeLayout({ x, y, containerWidth, containerHeight, width, height, gap, margin }: LoupeInput): LoupeLayout {
  const compact = containerWidth < width + 2 * margin || containerHeight < height + 2 * margin;
  const boxWidth = compact ? Math.max(1, Math.min(COMPACT_WIDTH, containerWidth - 2 * margin)) : width;
  const boxHeight = compact ? Math.max(1, Math.min(COMPACT_HEIGHT, containerHeight - 2 * margin)) : height;
  // Left of the pointer, or right of it when there is no room.
  const leftOf = x - gap - boxWidth;
  const left =
    leftOf >= margin ? Math.max(margin, leftOf) : Math.max(margin, Math.min(containerWidth - boxWidth - margin, x + gap));
  // Level with the pointer, or above it when it would run off the bottom.
  const wanted = y + boxHeight > containerHeight - margin ? y - boxHeight - gap : y;
  const top = Math.max(margin, Math.min(containerHeight - boxHeight - margin, wanted));
  return { compact, left, top, width: boxWidth, height: boxHeight };
}
