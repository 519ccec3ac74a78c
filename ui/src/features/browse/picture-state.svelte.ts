// The picture on the Browse canvas: which image is shown, the load that may replace it, and the
// unsaved view of it (zoom, pan, rotation, mirroring).
import {
  IDENTITY_TRANSFORM,
  clampPan,
  fitScale,
  isRgbReadable,
  loadImageWithReadability,
  rotatedSize,
  type Point,
  type Size,
  type Transform,
} from '$lib/canvas';
import { ZoomPan } from '$lib/zoom-pan.svelte';

export const ZOOM_STEP = 1.15;

export class PictureState {
  #shown = $state.raw<HTMLImageElement | null>(null);
  #loading = $state(false);
  #settledWaiters: (() => void)[] = [];
  #generation = 0;
  #view = new ZoomPan();
  #transform = $state.raw<Transform>(IDENTITY_TRANSFORM);
  #canvasSize = $state.raw<Size>({ width: 0, height: 0 });
  #inspecting = $state(false);

  get shown() {
    return this.#shown;
  }
  get loading() {
    return this.#loading;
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

  setInspecting(inspecting: boolean): void {
    this.#inspecting = inspecting;
  }

  readonly displaySize = $derived(rotatedSize(this.#shown, this.#transform));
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
    return ++this.#generation;
  }

  /** Resolves once no load runs. */
  settled(): Promise<void> {
    if (!this.#loading) return Promise.resolve();
    return new Promise((resolve) => this.#settledWaiters.push(resolve));
  }

  #finishLoading(): void {
    this.#loading = false;
    for (const resolve of this.#settledWaiters.splice(0)) resolve();
  }

  isCurrent(generation: number): boolean {
    return generation === this.#generation;
  }

  /**
   * Loads `url` for the load `generation`. Only the newest load may change the picture; a failure
   * keeps a picture that was shown. Answers whether this load's picture is now shown.
   */
  async load(generation: number, path: string, url: string): Promise<boolean> {
    const hadPicture = this.#shown !== null;
    try {
      const { image } = await loadImageWithReadability(path, () => url, isRgbReadable);
      if (!this.isCurrent(generation)) return false;
      this.#shown = image;
      this.#transform = IDENTITY_TRANSFORM;
      this.fit();
      return true;
    } catch {
      if (this.isCurrent(generation) && !hadPicture) this.#shown = null;
      return false;
    } finally {
      if (this.isCurrent(generation)) this.#finishLoading();
    }
  }

  /** No picture: a running load is dropped and the view is reset. */
  clear(): void {
    this.#generation++;
    this.#shown = null;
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
