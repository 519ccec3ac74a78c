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

export const ZOOM_STEP = 1.15;
export const MIN_ZOOM = 0.05;
export const MAX_ZOOM = 100;

export class PictureState {
  #shown = $state.raw<HTMLImageElement | null>(null);
  #loading = $state(false);
  #generation = 0;
  #zoom = $state(1);
  #pan = $state.raw<Point>({ x: 0, y: 0 });
  #transform = $state.raw<Transform>(IDENTITY_TRANSFORM);
  #canvasSize = $state.raw<Size>({ width: 0, height: 0 });
  #panning = $state(false);
  #inspecting = $state(false);

  get shown() {
    return this.#shown;
  }
  get loading() {
    return this.#loading;
  }
  get zoom() {
    return this.#zoom;
  }
  get pan() {
    return this.#pan;
  }
  get transform() {
    return this.#transform;
  }
  get canvasSize() {
    return this.#canvasSize;
  }
  /** A drag is moving the picture. */
  get panning() {
    return this.#panning;
  }
  /** Pixel picking is on. */
  get inspecting() {
    return this.#inspecting;
  }

  setPanning(panning: boolean): void {
    this.#panning = panning;
  }

  setInspecting(inspecting: boolean): void {
    this.#inspecting = inspecting;
  }

  readonly displaySize = $derived(rotatedSize(this.#shown, this.#transform));
  /** Fitted to the canvas without a margin, small images enlarged; 1 without a picture. */
  readonly fitScale = $derived(this.#shown ? fitScale(this.#canvasSize, this.displaySize) : 1);
  readonly displayScale = $derived(this.fitScale * this.#zoom);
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
      if (this.isCurrent(generation)) this.#loading = false;
    }
  }

  /** No picture: a running load is dropped and the view is reset. */
  clear(): void {
    this.#generation++;
    this.#shown = null;
    this.#loading = false;
    this.#panning = false;
    this.#transform = IDENTITY_TRANSFORM;
    this.fit();
  }

  fit(): void {
    this.#zoom = 1;
    this.#pan = { x: 0, y: 0 };
  }

  /** One image pixel per CSS pixel. */
  actualSize(): void {
    if (!this.#shown) return;
    this.#zoom = this.fitScale > 0 ? 1 / this.fitScale : 1;
    this.#pan = { x: 0, y: 0 };
  }

  centre(): void {
    if (this.#shown) this.#pan = { x: 0, y: 0 };
  }

  zoomIn(): void {
    if (this.#shown) this.#zoom = Math.min(this.#zoom * ZOOM_STEP, MAX_ZOOM);
  }

  zoomOut(): void {
    if (this.#shown) this.#zoom = Math.max(this.#zoom / ZOOM_STEP, MIN_ZOOM);
  }

  /** Moves the picture to `pan`, kept within half of its overflow on each axis. */
  panTo(pan: Point): void {
    const rect = { width: this.displaySize.width * this.displayScale, height: this.displaySize.height * this.displayScale };
    this.#pan = clampPan(pan, this.#canvasSize, rect);
  }

  rotate(): void {
    if (!this.#shown) return;
    const rotationDeg = ((this.#transform.rotationDeg + 90) % 360) as Transform['rotationDeg'];
    this.#transform = { ...this.#transform, rotationDeg };
    this.#pan = { x: 0, y: 0 };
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
