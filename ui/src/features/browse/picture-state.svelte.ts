// The picture on the Browse canvas: which image is shown, the load that may replace it, and the
// unsaved view of it (zoom, pan, rotation, mirroring).
import {
  clampPan,
  fitScale,
  IDENTITY_TRANSFORM,
  isRgbReadable,
  loadImageWithReadability,
  pixelRatio,
  rotatedSize,
  type Point,
  type Size,
  type Transform,
} from '$lib/canvas';
import { bestEffort } from '$lib/best-effort';
import { storedSize } from '$lib/metadata-cache';
import { checkedPicture } from '$lib/picture-failure';
import type { ImageFailure } from '$lib/records';
import { fittedBox, holdsWholePicture, neededEdge, nextSource, previewUrl } from '$lib/scaled-source';
import { ZoomPan, type KeptZoom } from '$lib/zoom-pan.svelte';

export const ZOOM_STEP = 1.15;

/** The size of an image in the form the drawing helpers take. */
export interface NaturalSize {
  naturalWidth: number;
  naturalHeight: number;
}

/** Images kept loaded: those of the current picture and of the pictures a step away. */
const KEPT_IMAGES = 6;
/** How long a copy may be on its way before the canvas says that it is being made. */
export const COPY_NOTE_DELAY_MS = 1000;

/** A file whose picture could not be shown, and why. */
export interface PictureFailure {
  path: string;
  failure: ImageFailure;
}

/** A loaded or loading image; `full` for the file itself rather than a scaled copy. */
interface KeptImage {
  path: string;
  full: boolean;
  image: Promise<HTMLImageElement>;
}

const sizeOf = (image: NaturalSize): Size => ({ width: image.naturalWidth, height: image.naturalHeight });
// Nothing reads the pixels of a picture back but the canvas, which is tested when it is read.
const untested = () => false;

/**
 * A picture is drawn from a copy scaled down to the canvas, made off the page's thread, and from
 * the file itself only once zoomed close to the file's size or while picking pixels.
 */
export class PictureState {
  /** What the canvas draws: a scaled-down copy or the file itself. */
  #shown = $state.raw<HTMLImageElement | null>(null);
  /** The picture's own size, turned as shown; a copy is drawn as large as this. */
  #natural = $state.raw<NaturalSize | null>(null);
  /** The box of the copy shown or on its way; Infinity for the file itself. */
  #shownBox = Infinity;
  #path = $state('');
  #url = '';
  /** Loaded and loading images by URL, the most recently used last. */
  #images = new Map<string, KeptImage>();
  #failure = $state.raw<PictureFailure | null>(null);
  #loading = $state(false);
  #preparingCopy = $state(false);
  #settledWaiters: (() => void)[] = [];
  #generation = 0;
  #view = new ZoomPan();
  #transform = $state.raw<Transform>(IDENTITY_TRANSFORM);
  #canvasSize = $state.raw<Size>({ width: 0, height: 0 });
  #inspecting = $state(false);
  /** The canvas shows the picture as it stands: no drawing waits for the next frame. */
  #drawn = false;

  get shown() {
    return this.#shown;
  }
  get natural() {
    return this.#natural;
  }
  get loading() {
    return this.#loading;
  }
  /** The load waits for a scaled copy that has taken longer than COPY_NOTE_DELAY_MS so far. */
  get preparingCopy() {
    return this.#preparingCopy;
  }
  /** The file whose picture failed in place of one, until the next picture or clear. */
  get failure() {
    return this.#failure;
  }
  /** The file whose picture is shown; empty for none. */
  get path() {
    return this.#path;
  }
  get zoom() {
    return this.#view.zoom;
  }
  get pan() {
    return this.#view.pan;
  }
  get transform() {
    return this.#transform;
  }
  get canvasSize() {
    return this.#canvasSize;
  }
  /** A drag is moving the picture. */
  get panning() {
    return this.#view.drag.active;
  }
  /** Pixel picking is on. */
  get inspecting() {
    return this.#inspecting;
  }

  /** The canvas, laid out, shows the picture as it stands now. */
  get drawn() {
    return this.#drawn && this.#canvasSize.width > 0 && this.#canvasSize.height > 0;
  }

  /** The canvas draws what changed on its next frame (`false`), or has just drawn it (`true`). */
  setDrawn(drawn: boolean): void {
    this.#drawn = drawn;
  }

  setInspecting(inspecting: boolean): void {
    this.#inspecting = inspecting;
  }

  readonly displaySize = $derived(rotatedSize(this.#natural, this.#transform));
  /** Fitted to the canvas without a margin, small images enlarged; 1 without a picture. */
  readonly fitScale = $derived(this.#shown ? fitScale(this.#canvasSize, this.displaySize) : 1);
  readonly displayScale = $derived(this.fitScale * this.#view.zoom);
  readonly hasTransform = $derived(
    this.#transform.rotationDeg !== 0 || this.#transform.flippedHorizontal || this.#transform.flippedVertical,
  );

  setCanvasSize(size: Size): void {
    if (size.width !== this.#canvasSize.width || size.height !== this.#canvasSize.height) this.#canvasSize = size;
  }

  /** Starts a load; every earlier load becomes stale. */
  beginLoad(): number {
    this.#loading = true;
    this.#preparingCopy = false;
    return ++this.#generation;
  }

  /** Resolves once no load runs. */
  settled(): Promise<void> {
    if (!this.#loading) return Promise.resolve();
    return new Promise((resolve) => this.#settledWaiters.push(resolve));
  }

  #finishLoading(): void {
    this.#loading = false;
    this.#preparingCopy = false;
    for (const resolve of this.#settledWaiters.splice(0)) resolve();
  }

  isCurrent(generation: number): boolean {
    return generation === this.#generation;
  }

  /**
   * Loads the picture of `url` (the file `path` in the version `signature`) for the load
   * `generation`. Only the newest load may change the picture; the picture shown before stays
   * while it loads, and a failure takes its place, so no picture stands for a file it is not; so
   * does the reason the file's metadata gives against a picture the page made of damaged data.
   * `onScreen` runs in the same update as the picture or the failure takes the screen. Answers
   * whether this load's picture is now shown.
   */
  async load(generation: number, path: string, url: string, signature: string, onScreen?: () => void): Promise<boolean> {
    try {
      const loaded = this.#loadFitted(path, url, signature, () => this.isCurrent(generation));
      const checked = await checkedPicture(loaded, path, signature);
      if (!this.isCurrent(generation)) return false;
      if (checked.failure) {
        this.#drop();
        this.#failure = { path, failure: checked.failure };
        onScreen?.();
        return false;
      }
      const { image, natural, box } = checked.picture;
      this.#shown = image;
      this.#natural = natural;
      this.#shownBox = box;
      this.#path = path;
      this.#url = url;
      this.#failure = null;
      this.#transform = IDENTITY_TRANSFORM;
      this.#letGoOfOtherFiles();
      this.fit();
      onScreen?.();
      return true;
    } finally {
      if (this.isCurrent(generation)) this.#finishLoading();
    }
  }

  /**
   * A copy fitted to the canvas with the file's stored size (for a box the picture fits, the whole
   * picture), or else the file itself. Pictures of one folder tend to share a size, so the one shown
   * sizes the next copy.
   */
  async #loadFitted(path: string, url: string, signature: string, wanted: () => boolean) {
    const box = this.#fittedBox();
    if (box > 0) {
      const note = setTimeout(() => {
        if (wanted()) this.#preparingCopy = true;
      }, COPY_NOTE_DELAY_MS);
      const [copy, stored] = await Promise.all([
        bestEffort(this.#image(path, previewUrl(url, box), false), 'without the copy the file itself is drawn'),
        storedSize(path, signature),
      ]).finally(() => {
        clearTimeout(note);
        if (wanted()) this.#preparingCopy = false;
      });
      if (copy && stored)
        return {
          image: copy,
          natural: { naturalWidth: stored.width, naturalHeight: stored.height },
          box: holdsWholePicture(box, stored) ? Infinity : box,
        };
      if (!wanted()) throw new Error('superseded');
    }
    const image = await this.#image(path, url, true);
    return { image, natural: { naturalWidth: image.naturalWidth, naturalHeight: image.naturalHeight }, box: Infinity };
  }

  /** Loads what a later load of `url` would draw from, without waiting for it. */
  prefetch(path: string, url: string, signature: string): void {
    const box = this.#fittedBox();
    if (box <= 0) return;
    bestEffort(this.#image(path, previewUrl(url, box), false), 'a copy that fails now is tried again when its picture is shown');
    void storedSize(path, signature);
  }

  /**
   * Draws from a larger copy once the zoom needs more pixels than the copy shown has, and from the
   * file itself once a copy would come close to its size or while picking pixels.
   */
  syncSource(): void {
    const natural = this.#natural;
    if (!this.#shown || !natural || this.#shownBox === Infinity) return;
    const size = sizeOf(natural);
    const choice = this.#inspecting
      ? ({ kind: 'full' } as const)
      : nextSource(size, this.#shownBox, neededEdge(size, this.displayScale, pixelRatio()));
    if (choice) this.#switchSource(choice.kind === 'full' ? Infinity : choice.box);
  }

  #switchSource(box: number): void {
    this.#shownBox = box;
    const generation = this.#generation;
    const stillWanted = () => this.isCurrent(generation) && this.#shownBox === box;
    const url = box === Infinity ? this.#url : previewUrl(this.#url, box);
    this.#image(this.#path, url, box === Infinity).then(
      (image) => {
        if (stillWanted()) this.#shown = image;
      },
      () => {
        if (stillWanted() && box !== Infinity) this.#switchSource(Infinity);
      },
    );
  }

  #fittedBox(): number {
    return fittedBox(this.#canvasSize, pixelRatio(), this.#natural && sizeOf(this.#natural));
  }

  /** The loaded image of `url` (the file itself when `full`), shared with a load under way or done recently. */
  #image(path: string, url: string, full: boolean): Promise<HTMLImageElement> {
    let kept = this.#images.get(url);
    if (kept) {
      this.#images.delete(url);
    } else {
      const image = loadImageWithReadability(path, () => url, full ? untested : isRgbReadable).then(({ image }) => image);
      const entry = { path, full, image };
      image.catch(() => {
        if (this.#images.get(url) === entry) this.#images.delete(url);
      });
      kept = entry;
    }
    this.#images.set(url, kept);
    if (this.#images.size > KEPT_IMAGES) this.#images.delete(this.#images.keys().next().value!);
    return kept.image;
  }

  /**
   * Whole files are decoded in full by the page: only the shown file's are kept, while the copies
   * of the pictures a step away stay for stepping.
   */
  #letGoOfOtherFiles(): void {
    for (const [url, kept] of this.#images) {
      if (kept.full && kept.path !== this.#path) this.#images.delete(url);
    }
  }

  /** No picture is shown; the images loaded for it go. */
  #drop(): void {
    this.#shown = null;
    this.#natural = null;
    this.#shownBox = Infinity;
    this.#path = '';
    this.#letGoOfOtherFiles();
  }

  /** No picture: a running load is dropped and the view is reset. */
  clear(): void {
    this.#generation++;
    this.#drop();
    this.#failure = null;
    this.#finishLoading();
    this.#view.drag.end();
    this.#transform = IDENTITY_TRANSFORM;
    this.fit();
  }

  fit(): void {
    this.#view.fit();
  }

  /** One image pixel per CSS pixel. */
  actualSize(): void {
    if (this.#shown) this.#view.actualSize(this.fitScale);
  }

  centre(): void {
    if (this.#shown) this.#view.centre();
  }

  /** Takes a kept zoom and pan back for the picture shown. */
  restoreZoom(kept: KeptZoom): void {
    if (!this.#shown) return;
    this.#view.restore(kept);
    this.panTo(kept.pan);
  }

  zoomIn(): void {
    if (this.#shown) this.#view.zoomBy(ZOOM_STEP);
  }

  zoomOut(): void {
    if (this.#shown) this.#view.zoomBy(1 / ZOOM_STEP);
  }

  /** Moves the picture to `pan`, kept within half of its overflow on each axis. */
  panTo(pan: Point): void {
    const rect = { width: this.displaySize.width * this.displayScale, height: this.displaySize.height * this.displayScale };
    this.#view.setPan(clampPan(pan, this.#canvasSize, rect));
  }

  /** A drag begins at `pointer` (any fixed frame of reference). */
  startPan(pointer: Point): void {
    this.#view.startDrag(pointer);
  }

  /** The drag follows the pointer; nothing while no drag runs. Answers whether one runs. */
  dragPan(pointer: Point): boolean {
    const pan = this.#view.drag.panAt(pointer);
    if (pan) this.panTo(pan);
    return pan !== null;
  }

  endPan(): void {
    this.#view.drag.end();
  }

  rotate(): void {
    if (!this.#shown) return;
    const rotationDeg = ((this.#transform.rotationDeg + 90) % 360) as Transform['rotationDeg'];
    this.#transform = { ...this.#transform, rotationDeg };
    this.#view.centre();
  }

  flip(axis: 'horizontal' | 'vertical'): void {
    if (!this.#shown) return;
    const { flippedHorizontal, flippedVertical } = this.#transform;
    this.#transform =
      axis === 'horizontal'
        ? { ...this.#transform, flippedHorizontal: !flippedHorizontal }
        : { ...this.#transform, flippedVertical: !flippedVertical };
  }

  resetTransform(): void {
    this.#transform = IDENTITY_TRANSFORM;
  }
}
