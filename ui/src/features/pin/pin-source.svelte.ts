// The pin's picture: its session, and what is drawn of it. A pin first draws a copy scaled to its
// window, sized from the session, and loads a larger copy, or the file itself, once the zoom or the
// pixel inspector needs more pixels.

import { bestEffort } from '$lib/best-effort';
import { pixelRatio, type Size } from '$lib/canvas';
import { assetUrl } from '$lib/image-url';
import type { PinSession } from '$lib/records';
import { fittedBox, holdsWholePicture, neededEdge, nextSource, previewUrl, type SourceChoice } from '$lib/scaled-source';
import type { ViewedPicture } from './pin-view.svelte';

/** Loads the image at a URL. */
export type ImageLoader = (url: string) => Promise<HTMLImageElement>;

const sizeOf = (image: HTMLImageElement): Size => ({ width: image.naturalWidth, height: image.naturalHeight });

export class PinSource implements ViewedPicture {
  #load: ImageLoader;
  #session = $state.raw<PinSession | null>(null);
  /** What is drawn: a copy of the picture scaled for the window, or the file itself. */
  #image = $state.raw<HTMLImageElement | null>(null);
  /** The picture's own size, as it is shown (turned as the file says). */
  #natural = $state.raw<Size | null>(null);
  /** The box of the copy drawn or on its way; Infinity for the file. */
  #box = 0;
  #generation = 0;

  readonly size = $derived(this.#image && this.#natural ? this.#natural : null);
  readonly actualScale = $derived.by(() => {
    const natural = this.#natural;
    if (!natural) return 1;
    const width = this.#session?.capturedCssWidth || natural.width;
    const height = this.#session?.capturedCssHeight || natural.height;
    return Math.min(width / natural.width, height / natural.height);
  });

  constructor(load: ImageLoader) {
    this.#load = load;
  }

  get session() {
    return this.#session;
  }
  get image() {
    return this.#image;
  }
  /** The drawn image when it has every pixel of the picture, as the loupe needs; else null. */
  get fullImage() {
    return this.#box === Infinity ? this.#image : null;
  }

  /**
   * Takes the session and draws from a copy scaled to `shown` (the window's size, else the
   * session's): the picture's own size comes from the session, so the file itself is read only
   * when the copy would be no smaller. Rejects when not even the file loads.
   */
  async open(session: PinSession, shown: Size): Promise<void> {
    this.#session = session;
    const generation = ++this.#generation;
    const pixels = { width: session.snapshotPixelWidth, height: session.snapshotPixelHeight };
    const area = shown.width > 0 ? shown : { width: session.initialWidth, height: session.initialHeight };
    const box = fittedBox(area, pixelRatio(), pixels);
    const url = assetUrl(session.snapshotPath);
    let image: HTMLImageElement | null = null;
    if (box > 0 && pixels.width > 0 && pixels.height > 0 && box < Math.max(pixels.width, pixels.height))
      image = await bestEffort(this.#load(previewUrl(url, box)), 'without the copy the file itself is drawn');
    // A copy larger than its box is the file, served as it is.
    const copy = image !== null && Math.max(image.naturalWidth, image.naturalHeight) <= box;
    image ??= await this.#load(url);
    if (generation !== this.#generation) return;
    this.#box = copy ? box : Infinity;
    this.#natural = copy ? pixels : sizeOf(image);
    this.#image = image;
  }

  /** Loads a larger copy when `zoom` needs more pixels, or the file when `everyPixel` is asked for. */
  follow(zoom: number, everyPixel: boolean): void {
    const natural = this.#natural;
    const session = this.#session;
    if (!natural || !session || this.#box === Infinity || holdsWholePicture(this.#box, natural)) return;
    const choice: SourceChoice | null = everyPixel ? { kind: 'full' } : nextSource(natural, this.#box, neededEdge(natural, zoom, pixelRatio()));
    if (choice) this.#show(session, choice.kind === 'full' ? Infinity : choice.box);
  }

  /** Draws from the copy of `box` (Infinity: the file) once it is loaded. */
  #show(session: PinSession, box: number): void {
    const shown = this.#box;
    const generation = ++this.#generation;
    this.#box = box;
    const url = assetUrl(session.snapshotPath);
    this.#load(box === Infinity ? url : previewUrl(url, box)).then(
      (image) => {
        if (generation === this.#generation) this.#image = image;
      },
      () => {
        if (generation !== this.#generation) return;
        this.#box = shown;
        // Without the copy, the file itself; a file that fails leaves what is shown.
        if (box !== Infinity) this.#show(session, Infinity);
      },
    );
  }
}
