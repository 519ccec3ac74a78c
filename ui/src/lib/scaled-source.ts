// Drawing a large image small without decoding all of it: the asset scheme answers a copy scaled
// down to fit a square box (query value lumvexaFit), decoded and scaled off the page's thread. A
// view draws from the smallest copy that covers what it shows and loads the file itself only once
// it is zoomed close to the file's own size. For a box the picture fits, the answer is the file
// itself or a copy of its exact pixels: it holds the whole picture.

import { fitScale, loadImageWithReadability, type LoadedImage, type Size } from './canvas';
import { appendQuery } from './image-url';

/** Boxes come in steps of this many pixels. */
export const PREVIEW_STEP = 256;
/** A larger copy is asked for with this much room, so that zooming in loads few copies. */
export const PREVIEW_HEADROOM = 1.5;

/** The URL of the copy of `url`'s image that fits a `box` × `box` square. */
export const previewUrl = (url: string, box: number) => appendQuery(url, 'lumvexaFit', box);

/** Loads the copy of `url`'s image that fits a `box` × `box` square. */
export const loadPreview = (url: string, box: number): Promise<LoadedImage> =>
  loadImageWithReadability(previewUrl(url, box), (same) => same);

/** The smallest box, a whole number of steps, that holds `edge` device pixels. */
export const previewBox = (edge: number) => Math.max(1, Math.ceil(edge / PREVIEW_STEP)) * PREVIEW_STEP;

/** The longest edge, in device pixels, of an image of `natural` size drawn at `scale` CSS px per pixel. */
export const neededEdge = (natural: Size, scale: number, ratio: number) =>
  Math.ceil(Math.max(natural.width, natural.height) * scale * ratio);

/**
 * The box of the copy that shows an image fitted to `canvas` (CSS px): sized for `natural` when
 * that is known (a guess will do; nextSource corrects a wrong one), else for the canvas's longer
 * edge. 0 while the canvas has no size.
 */
export function fittedBox(canvas: Size, ratio: number, natural: Size | null): number {
  if (canvas.width <= 0 || canvas.height <= 0) return 0;
  const edge = natural ? neededEdge(natural, fitScale(canvas, natural), ratio) : Math.max(canvas.width, canvas.height) * ratio;
  return previewBox(edge);
}

/** What a view draws from: a copy scaled to a box, or the file itself. */
export type SourceChoice = { kind: 'preview'; box: number } | { kind: 'full' };

/** Whether the answer for `box` holds every pixel of a picture of `natural` size. */
export const holdsWholePicture = (box: number, natural: Size) => box >= Math.max(natural.width, natural.height);

/**
 * The source to load when the one shown (a copy of box `shownBox`; Infinity for the file) no
 * longer covers `needed` device pixels; null while it does or holds the whole picture. The file
 * once a copy would come close to its size.
 */
export function nextSource(natural: Size, shownBox: number, needed: number): SourceChoice | null {
  if (shownBox >= needed || holdsWholePicture(shownBox, natural)) return null;
  const box = previewBox(needed * PREVIEW_HEADROOM);
  return box >= Math.max(natural.width, natural.height) ? { kind: 'full' } : { kind: 'preview', box };
}
