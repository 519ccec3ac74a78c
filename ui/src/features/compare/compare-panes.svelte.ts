// The two panes of Folder Compare: what each shows in the compare mode and where, with one zoom and
// pan for both, anchored on the pane last pressed.

import { centredRect, clampPan, coverScale, fitScale, type Point, type Size } from '$lib/canvas';
import type { CompareMode } from '$lib/records';
import { ZoomPan, type KeptZoom } from '$lib/zoom-pan.svelte';
import type { SideLetter, SideView } from './compare-side.svelte';
import { commonCompareSize } from './metrics';
import type { PaneGeometry } from './pane-drawing';

export const FIT_MARGIN = 20;
export const ZOOM_STEP = 1.25;

/** The pair the panes show. */
export interface PanedPair {
  readonly a: SideView;
  readonly b: SideView;
  readonly compareMode: CompareMode;
}

export class ComparePanes {
  readonly #pair: PanedPair;
  readonly #view = new ZoomPan();
  #anchorSide = $state<SideLetter | null>(null);
  /** Actual size was asked for before the sizes of the images it shows were known. */
  #actualSizeWanted = $state(false);

  constructor(pair: PanedPair) {
    this.#pair = pair;
  }

  get zoom(): number {
    return this.#view.zoom;
  }
  get pan(): Point {
    return this.#view.pan;
  }
  get panning(): boolean {
    return this.#view.drag.active;
  }

  /** Pane B's composite size in "difference" and "overlay"; null without both images. */
  get compareContent(): Size | null {
    if (this.#pair.compareMode === 'side-by-side') return null;
    const a = this.#pair.a.naturalSize;
    const b = this.#pair.b.naturalSize;
    return a && b ? commonCompareSize(a, b) : null;
  }

  /** What pane `letter` shows and where; null when it shows nothing or has no size. */
  paneGeometry(letter: SideLetter): PaneGeometry | null {
    const side = this.#side(letter);
    const composite = letter === 'B' && this.#pair.compareMode !== 'side-by-side';
    const contentSize = composite ? this.compareContent : side.naturalSize;
    if (!contentSize) return null;
    const box = side.box;
    if (box.width <= 0 || box.height <= 0) return null;
    const displayScale = fitScale(box, contentSize, FIT_MARGIN) * this.#view.zoom;
    return {
      side: letter,
      canvas: side.canvas,
      contentSize,
      displayRect: centredRect(box, contentSize, displayScale, this.#view.pan),
      displayScale,
      sourceImage: composite ? null : side.image,
      mode: composite ? 'compare-canvas' : 'source-image',
    };
  }

  /** Whether the pane has something to show (pane B: image B, and in "difference" or "overlay" the composite). */
  showsContent(letter: SideLetter): boolean {
    const { a, b, compareMode } = this.#pair;
    if (letter === 'A') return a.image !== null;
    if (compareMode === 'side-by-side') return b.image !== null;
    return a.image !== null && b.image !== null && this.compareContent !== null;
  }

  /** The largest scale, in CSS pixels per image pixel, at which any pane draws the side's image. */
  drawnScale(side: SideView, natural: Size): number {
    const composite = this.#pair.compareMode !== 'side-by-side';
    const own = side.letter === 'A' || !composite ? this.paneGeometry(side.letter) : null;
    const combined = composite ? this.paneGeometry('B') : null;
    return Math.max(own?.displayScale ?? 0, combined ? coverScale(combined.displayRect, natural) : 0);
  }

  /** Actual size waits for the side's true size. */
  awaitsSize(side: SideView): boolean {
    return this.#actualSizeWanted && !side.sizeKnown;
  }

  /** A size became known: an actual size asked for before it takes effect now. */
  sizeLearned(): void {
    if (this.#actualSizeWanted) this.actualSize();
  }

  zoomIn(): void {
    this.#zoomBy(ZOOM_STEP);
  }

  zoomOut(): void {
    this.#zoomBy(1 / ZOOM_STEP);
  }

  fit(): void {
    this.#actualSizeWanted = false;
    this.#view.fit();
  }

  /** One image pixel per CSS pixel on the anchor pane, once the sizes of the images it shows are known. */
  actualSize(): void {
    const geometry = (this.#anchorSide === 'B' ? this.paneGeometry('B') : null) ?? this.paneGeometry('A');
    if (!geometry) return;
    const shown = geometry.mode === 'compare-canvas' ? [this.#pair.a, this.#pair.b] : [this.#side(geometry.side)];
    this.#actualSizeWanted = shown.some((side) => !side.sizeKnown);
    if (!this.#actualSizeWanted) this.#view.actualSize(geometry.displayScale / this.#view.zoom);
  }

  centre(): void {
    this.#view.centre();
  }

  /** Takes a kept zoom and pan back, the pan kept within the panes. */
  restoreZoom(kept: KeptZoom): void {
    this.#actualSizeWanted = false;
    this.#view.restore(kept);
    this.#clampPan();
  }

  /** A press on pane `letter` at `point`: it becomes the anchor and a pan starts. */
  startPan(letter: SideLetter, point: Point): void {
    this.#anchorSide = letter;
    this.#view.startDrag(point);
  }

  /** A pointer move anywhere while panning; `point` in the coordinates of the pane pressed. */
  dragPan(point: Point): void {
    const pan = this.#view.drag.panAt(point);
    if (!pan) return;
    this.#view.setPan(pan);
    this.#clampPan();
  }

  endPan(): void {
    this.#view.drag.end();
  }

  /** Ends a pan and forgets the anchor. */
  release(): void {
    this.endPan();
    this.#anchorSide = null;
  }

  /** Fitted, centred and anchored nowhere. */
  reset(): void {
    this.fit();
    this.#anchorSide = null;
  }

  #zoomBy(factor: number): void {
    this.#actualSizeWanted = false;
    this.#view.zoomBy(factor);
    this.#clampPan();
  }

  #clampPan(): void {
    const geometry = this.paneGeometry(this.#anchorSide ?? 'A');
    if (!geometry) return;
    const shown = { width: geometry.contentSize.width * geometry.displayScale, height: geometry.contentSize.height * geometry.displayScale };
    this.#view.setPan(clampPan(this.#view.pan, this.#side(geometry.side).box, shown));
  }

  #side(letter: SideLetter): SideView {
    return letter === 'A' ? this.#pair.a : this.#pair.b;
  }
}
