// Draws one compare pane: its image, or images A and B composed at the common size.

import { coverScale, drawCheckerboard, drawEdgeBorder, pixelRatio, type Rect, type Size } from '$lib/canvas';
import type { CompareMode } from '$lib/records';
import type { SideLetter } from './compare-side.svelte';

const FALLBACK_BACKGROUND = '#28282c';
/** From this display scale up, pixels are drawn as exact squares. */
export const PIXELATED_SCALE = 4;

/** What a pane shows and where, in CSS pixels of its canvas. */
export interface PaneGeometry {
  side: SideLetter;
  canvas: HTMLCanvasElement | null;
  contentSize: Size;
  displayRect: Rect;
  displayScale: number;
  sourceImage: HTMLImageElement | null;
  mode: 'source-image' | 'compare-canvas';
}

export interface PaneLayers {
  imageA: HTMLImageElement | null;
  imageB: HTMLImageElement | null;
  mode: CompareMode;
}

/** How image B is laid over image A in a compare mode; null where pane B shows image B alone. */
function compositeBlend(mode: CompareMode): { alpha: number; operation: GlobalCompositeOperation } | null {
  switch (mode) {
    case 'side-by-side':
      return null;
    case 'difference':
      return { alpha: 1, operation: 'difference' };
    case 'overlay':
      return { alpha: 0.5, operation: 'source-over' };
    default: {
      const unknown: never = mode;
      throw new Error(`Unknown compare mode: ${String(unknown)}`);
    }
  }
}

/** Draws `image` so that it covers `rect`, centred; the caller clips the overflow. */
function drawCover(context: CanvasRenderingContext2D, image: HTMLImageElement, rect: Rect): void {
  const scale = coverScale(rect, { width: image.naturalWidth, height: image.naturalHeight });
  const width = image.naturalWidth * scale;
  const height = image.naturalHeight * scale;
  context.drawImage(image, rect.x + (rect.width - width) / 2, rect.y + (rect.height - height) / 2, width, height);
}

/** Redraws the pane's canvas at the device pixel ratio; a canvas without a box is left alone. */
export function drawPane(canvas: HTMLCanvasElement, box: Size, geometry: PaneGeometry | null, layers: PaneLayers): void {
  if (box.width <= 0 || box.height <= 0) return;
  const context = canvas.getContext('2d');
  if (!context) return;
  const ratio = pixelRatio();
  canvas.width = Math.round(box.width * ratio);
  canvas.height = Math.round(box.height * ratio);
  context.setTransform(ratio, 0, 0, ratio, 0, 0);
  context.fillStyle = getComputedStyle(canvas).getPropertyValue('--bg-canvas').trim() || FALLBACK_BACKGROUND;
  context.fillRect(0, 0, box.width, box.height);
  if (!geometry) return;
  const rect = geometry.displayRect;
  const blend = compositeBlend(layers.mode);
  drawCheckerboard(context, rect);
  context.imageSmoothingEnabled = geometry.displayScale < PIXELATED_SCALE;
  context.imageSmoothingQuality = 'high';
  if (geometry.mode === 'source-image') {
    if (geometry.sourceImage) context.drawImage(geometry.sourceImage, rect.x, rect.y, rect.width, rect.height);
  } else if (layers.imageA && layers.imageB && blend) {
    context.save();
    context.beginPath();
    context.rect(rect.x, rect.y, rect.width, rect.height);
    context.clip();
    drawCover(context, layers.imageA, rect);
    context.globalAlpha = blend.alpha;
    context.globalCompositeOperation = blend.operation;
    drawCover(context, layers.imageB, rect);
    context.restore();
  }
  drawEdgeBorder(context, rect);
}
