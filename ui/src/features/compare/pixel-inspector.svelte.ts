// What Folder Compare reads under the pointer: the loupe of pick mode and the colours of both images.

import { pixelAt, type Colour, type Point } from '$lib/canvas';
import type { ComparePanes, PanedPair } from './compare-panes.svelte';
import type { SideLetter, SideView } from './compare-side.svelte';
import { clampIndex } from './pairs';
import type { PixelSampler } from '$lib/pixel-sampler';

export interface Loupe {
  side: SideLetter;
  x: number;
  y: number;
  imgX: number;
  imgY: number;
  /** The same place in the image the pane draws, a scaled copy until the file itself is there. */
  sourceX: number;
  sourceY: number;
}

export interface Readout {
  a: Colour | null;
  b: Colour | null;
}

export class PixelInspector {
  readonly #pair: PanedPair;
  readonly #panes: ComparePanes;
  readonly #sampler: PixelSampler;
  #pickMode = $state(false);
  /** The pointer moved over a pane since the pair changed: the readout wants true pixels. */
  #truePixelsWanted = $state(false);
  #hover: { letter: SideLetter; point: Point } | null = null;
  #loupe = $state.raw<Loupe | null>(null);
  #readout = $state.raw<Readout | null>(null);

  constructor(pair: PanedPair, panes: ComparePanes, sampler: PixelSampler) {
    this.#pair = pair;
    this.#panes = panes;
    this.#sampler = sampler;
  }

  get pickMode(): boolean {
    return this.#pickMode;
  }
  get loupe(): Loupe | null {
    return this.#loupe;
  }
  /** Colours of both images under the pointer; null while nothing is read. */
  get readout(): Readout | null {
    return this.#readout;
  }
  /** The panes should draw the files themselves: pick mode is on or the pointer reads colours. */
  get wantsTruePixels(): boolean {
    return this.#pickMode || this.#truePixelsWanted;
  }

  togglePickMode(): void {
    this.#pickMode = !this.#pickMode;
    if (!this.#pickMode) this.#loupe = null;
  }

  /** The pointer is over a pane at `point`: the loupe and the readout follow it. */
  hover(letter: SideLetter, point: Point): void {
    this.#hover = { letter, point };
    this.#truePixelsWanted = true;
    this.#inspect(letter, point);
  }

  /** Reads again where the pointer is, after a pane's source changed. */
  refresh(): void {
    if (this.#hover) this.#inspect(this.#hover.letter, this.#hover.point);
  }

  /** The pointer left: nothing is read until it comes back. */
  leave(): void {
    this.#hover = null;
    this.hide();
  }

  hide(): void {
    this.#loupe = null;
    this.#readout = null;
  }

  hideLoupe(): void {
    this.#loupe = null;
  }

  /** The compare mode changed: the readout reads afresh at the next move. */
  dropReadout(): void {
    this.#readout = null;
  }

  /** A new picture is asked for: the readout waits for the pointer before wanting true pixels. */
  pictureChanged(): void {
    this.#truePixelsWanted = false;
  }

  #inspect(letter: SideLetter, point: Point): void {
    const geometry = this.#panes.paneGeometry(letter);
    const hit = geometry?.mode === 'source-image' ? pixelAt(point, geometry.displayRect, geometry.contentSize) : null;
    if (!geometry || !hit) {
      this.hide();
      return;
    }
    const { a, b } = this.#pair;
    const drawn = (letter === 'A' ? a : b).image;
    if (this.#pickMode && drawn) {
      const sourceX = clampIndex(Math.floor(hit.relativeX * drawn.naturalWidth), drawn.naturalWidth);
      const sourceY = clampIndex(Math.floor(hit.relativeY * drawn.naturalHeight), drawn.naturalHeight);
      this.#loupe = { side: letter, x: point.x, y: point.y, imgX: hit.x, imgY: hit.y, sourceX, sourceY };
    }
    const readB = this.#pair.compareMode === 'side-by-side' && b.readable;
    // Both colours show together, once every side read has its true pixels.
    const ready = a.fullResolution && (!readB || b.fullResolution);
    this.#readout =
      a.readable && ready
        ? {
            a: this.#readAt(a, hit.relativeX, hit.relativeY),
            b: readB ? this.#readAt(b, hit.relativeX, hit.relativeY) : null,
          }
        : null;
  }

  #readAt(side: SideView, relativeX: number, relativeY: number): Colour | null {
    const size = side.naturalSize;
    if (!side.image || !size) return null;
    const x = clampIndex(Math.floor(relativeX * size.width), size.width);
    const y = clampIndex(Math.floor(relativeY * size.height), size.height);
    return this.#sampler.read(side.image, x, y);
  }
}
