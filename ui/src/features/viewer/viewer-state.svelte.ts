// The single-image full-screen viewer: its list, navigation, playback, zoom and pan, control bar
// and reports to the main window. The page draws from it; its methods are the only writers.

import { bestEffort } from '$lib/best-effort';
import { centredRect, clampPan, fitScale, loadImageWithReadability, rotatedSize, type LoadedImage, type Rect, type Size, type Transform } from '$lib/canvas';
import { emitTo, invoke } from '$lib/host';
import { positionText } from '$lib/format';
import { entryImageUrl, recordSignature } from '$lib/image-url';
import { checkedPicture, type CheckedPicture } from '$lib/picture-failure';
import type { ImageFailure } from '$lib/records';
import { fieldsOf, numberOf, textOf, type KeepsView } from '$lib/kept-view';
import { Playback } from '$lib/playback.svelte';
import { closeWindow } from '$lib/windows';
import { readKeptZoom, ZoomPan, type KeptZoom } from '$lib/zoom-pan.svelte';
import { pinViewOrProblem, type PinProblem } from '../pin/openers';
import {
  normaliseFullscreenSession,
  type IndexReport,
  type PlaybackReport,
  type ViewerImage,
} from './session';

export const CONTROLS_HIDE_MS = 1700;
export const TOAST_MS = 1400;
export const WHEEL_ZOOM_STEP = 1.15;
const MAIN_WINDOW = 'main';

export type NavigationToast = 'navigation.firstImage' | 'navigation.lastImage';

/** The image whose picture, or failure, is on screen, and its place in the list it was shown from. */
interface ShownImage {
  record: ViewerImage;
  index: number;
  count: number;
}

/** What the viewer needs from outside; tests replace it. */
export interface ViewerEnvironment {
  /** The picture of the image, or why it cannot be shown. */
  loadPicture(image: ViewerImage): Promise<CheckedPicture<LoadedImage>>;
  reportIndex(report: IndexReport): void;
  reportPlayback(report: PlaybackReport): void;
  /** Closes the viewer's window; rejects when it cannot. */
  closeWindow(): Promise<void>;
}

/** What showing the viewer's place again needs: the image, its place in the list and its zoom. */
export interface KeptViewerView extends KeptZoom {
  path: string;
  index: number;
}

/** A kept viewer view read back; null without an image. */
export function readKeptViewerView(value: unknown): KeptViewerView | null {
  const fields = fieldsOf(value);
  const path = textOf(fields?.path);
  return fields && path ? { path, index: Math.trunc(numberOf(fields.index, -1)), ...readKeptZoom(fields) } : null;
}

const UNHEARD = 'Browse follows the viewer where it can; the viewer works the same without it';

const defaultEnvironment: ViewerEnvironment = {
  loadPicture: (image) => checkedPicture(loadImageWithReadability(image.path, () => entryImageUrl(image)), image.path, recordSignature(image)),
  reportIndex: (report) => bestEffort(emitTo(MAIN_WINDOW, 'fullscreen:index', report), UNHEARD),
  reportPlayback: (report) => bestEffort(emitTo(MAIN_WINDOW, 'fullscreen:playback', report), UNHEARD),
  async closeWindow() {
    await bestEffort(invoke('exit_if_no_visible_content_windows'), 'the viewer closes its window all the same');
    await closeWindow();
  },
};

export class FullscreenViewerState implements KeepsView<KeptViewerView> {
  #env: ViewerEnvironment;

  #images = $state<ViewerImage[]>([]);
  #index = $state(0);
  #transform = $state<Transform>({ rotationDeg: 0, flippedHorizontal: false, flippedVertical: false });
  #simple = $state(false);
  #pinMaxEdge = $state(480);
  #sessionId: string | null = null;

  /** The slideshow: each step hides the control bar; each change is reported. */
  readonly playback: Playback = new Playback(
    {
      count: () => this.#images.length,
      index: () => this.#index,
      shown: () => this.#shown !== null && this.#shown.record === this.current && !this.#loading,
      next: () => this.next(),
    },
    { changed: () => this.#reportPlayback(), tick: () => this.hideControls() },
  );
  #stopPlaybackTimer: () => void;
  #lastPlaybackReport: string | null = null;

  #image = $state<HTMLImageElement | null>(null);
  /** Why the shown image cannot be shown; null while its picture shows. */
  #failure = $state.raw<ImageFailure | null>(null);
  /** Set with the picture or the failure, never before them: the name and counter of a step wait for its picture. */
  #shown = $state.raw<ShownImage | null>(null);
  #rgbReadable = $state(false);
  #loading = $state(false);
  #loadGeneration = 0;
  /** The load of the current image, done once its picture or failure is on screen or it is superseded. */
  #currentLoad: Promise<void> = Promise.resolve();

  #canvas = $state<Size>({ width: 0, height: 0 });
  #view = new ZoomPan();

  #controlsVisible = $state(false);
  #popupOpen = $state(false);
  #pointerOverBar = $state(false);
  #hideTimer: ReturnType<typeof setTimeout> | null = null;
  #toast = $state<NavigationToast | PinProblem | null>(null);
  #pinning = $state(false);
  #toastTimer: ReturnType<typeof setTimeout> | null = null;
  #closing = $state(false);

  constructor(env: Partial<ViewerEnvironment> = {}) {
    this.#env = { ...defaultEnvironment, ...env };
    this.#stopPlaybackTimer = $effect.root(() => {
      $effect(() => this.playback.run(!this.#closing));
    });
  }

  get images() {
    return this.#images;
  }
  get index() {
    return this.#index;
  }
  get transform() {
    return this.#transform;
  }
  get simple() {
    return this.#simple;
  }
  get pinMaxEdge() {
    return this.#pinMaxEdge;
  }
  get image() {
    return this.#image;
  }
  get failure() {
    return this.#failure;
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
  get panning() {
    return this.#view.drag.active;
  }
  get controlsVisible() {
    return this.#controlsVisible;
  }
  get popupOpen() {
    return this.#popupOpen;
  }
  get toast() {
    return this.#toast;
  }
  get closing() {
    return this.#closing;
  }

  /** The image navigation has reached; its picture may still be on its way. */
  readonly current = $derived(this.#images[this.#index] ?? null);
  /**
   * The image the name and the counter speak of: the one whose picture or failure is on screen,
   * so that the three change together; until one is, the current image.
   */
  readonly shownImage = $derived(this.#shown?.record ?? this.current);
  readonly pageLabel = $derived(
    this.#shown ? positionText(this.#shown.index, this.#shown.count) : positionText(this.#index, this.#images.length),
  );
  readonly canPin = $derived(
    this.#image !== null && this.#rgbReadable && this.#shown !== null && !this.#loading && !this.#pinning,
  );
  readonly cursorHidden = $derived(!this.#controlsVisible && !this.#popupOpen && !this.#view.drag.active);

  /** The scale at which the whole image fits the canvas; no upper bound. */
  readonly fitScale = $derived(this.#image ? fitScale(this.#canvas, rotatedSize(this.#image, this.#transform)) : 1);
  /** Where the image lies on the canvas, in CSS pixels; null without an image. */
  readonly displayRect: Rect | null = $derived(
    this.#image
      ? centredRect(this.#canvas, rotatedSize(this.#image, this.#transform), this.fitScale * this.#view.zoom, this.#view.pan)
      : null,
  );

  // Session

  /** Takes a session; one that came by event is reported back to the main window. */
  applySession(value: unknown, { report }: { report: boolean }): void {
    const session = normaliseFullscreenSession(value);
    this.#images = session.images;
    this.#index = session.currentIndex;
    this.#transform = {
      rotationDeg: session.rotationDeg,
      flippedHorizontal: session.flippedHorizontal,
      flippedVertical: session.flippedVertical,
    };
    this.#simple = session.simple;
    this.#pinMaxEdge = session.pinMaxEdge;
    this.#sessionId = session.sessionId;
    this.playback.restore(session);
    this.#showCurrent();
    if (report) {
      this.#reportIndex();
      this.#reportPlayback();
    }
    this.hideControls();
  }

  get keptView(): KeptViewerView | null {
    const record = this.current;
    return record && { path: record.path, index: this.#index, zoom: this.#view.zoom, pan: this.#view.pan };
  }

  /**
   * Shows the kept image again, at its place in the list or else the first with its path, and its
   * zoom once its picture is there, unless another image was chosen meanwhile; nothing when the
   * list has lost it. Nothing is reported: the main window keeps its own view.
   */
  async restoreView(view: KeptViewerView): Promise<void> {
    const index = this.#images[view.index]?.path === view.path ? view.index : this.#images.findIndex((image) => image.path === view.path);
    if (index < 0) return;
    if (index !== this.#index) {
      this.#index = index;
      this.#showCurrent();
    }
    const record = this.current;
    await this.#currentLoad;
    if (this.current !== record || this.#shown?.record !== record || !this.#image) return;
    this.#view.restore(view);
    this.#view.setPan(this.#clampedPan(view.pan));
  }

  #showCurrent(): void {
    this.#currentLoad = this.#loadCurrent();
  }

  /**
   * Loads the current image; the one shown before stays, with its name and place, while it loads,
   * and a failure takes its place, so that no picture stands for a file it is not.
   */
  async #loadCurrent(): Promise<void> {
    const record = this.current;
    const generation = ++this.#loadGeneration;
    if (!record) {
      this.#image = null;
      this.#failure = null;
      this.#shown = null;
      this.#loading = false;
      return;
    }
    const shown = { record, index: this.#index, count: this.#images.length };
    this.#loading = true;
    this.#rgbReadable = false;
    const { picture, failure } = await this.#env.loadPicture(record);
    if (generation !== this.#loadGeneration) return;
    this.#image = picture?.image ?? null;
    this.#rgbReadable = picture?.rgbReadable ?? false;
    this.#failure = failure;
    this.#shown = shown;
    this.#view.fit();
    this.#loading = false;
  }

  // Navigation

  goTo(index: number): void {
    const target = Math.min(this.#images.length - 1, Math.max(0, index));
    if (this.#images.length === 0 || target === this.#index) return;
    this.#index = target;
    this.#showCurrent();
    this.#reportIndex();
  }

  previous(fromKeyboard = false): void {
    const index = this.playback.previousIndex();
    if (index !== null) this.goTo(index);
    else if (fromKeyboard) this.#showToast('navigation.firstImage');
  }

  next(fromKeyboard = false): void {
    const index = this.playback.nextIndex();
    if (index !== null) this.goTo(index);
    else if (fromKeyboard) this.#showToast('navigation.lastImage');
  }

  /** Pins what `canvas` shows once `redraw` has painted it; a problem shows as the toast. */
  async pinCurrentView(canvas: HTMLCanvasElement, redraw: () => void): Promise<void> {
    const record = this.#shown?.record;
    const display = this.displayRect;
    if (this.#pinning || !record || !display || !this.#image) return;
    this.#pinning = true;
    redraw();
    const pinned = await pinViewOrProblem(canvas, display, 'fullscreen', record.filename, { maxEdge: this.#pinMaxEdge });
    if (typeof pinned === 'string') this.#showToast(pinned);
    this.#pinning = false;
  }

  #showToast(key: NavigationToast | PinProblem): void {
    this.#toast = key;
    if (this.#toastTimer) clearTimeout(this.#toastTimer);
    this.#toastTimer = setTimeout(() => {
      this.#toast = null;
      this.#toastTimer = null;
    }, TOAST_MS);
  }

  // Reports

  #reportIndex(): void {
    this.#env.reportIndex({ index: this.#index, path: this.current?.path ?? null, sessionId: this.#sessionId });
  }

  #reportPlayback(): void {
    const { mode, running, interval } = this.playback;
    const key = `${mode}:${running}:${interval}`;
    if (key === this.#lastPlaybackReport) return;
    this.#lastPlaybackReport = key;
    this.#env.reportPlayback({ mode, running, interval, sessionId: this.#sessionId });
  }

  // Zoom and pan

  setCanvasSize(size: Size): void {
    if (size.width === this.#canvas.width && size.height === this.#canvas.height) return;
    this.#canvas = size;
    this.#view.setPan(this.#clampedPan(this.#view.pan));
  }

  #clampedPan(pan: { x: number; y: number }) {
    if (!this.#image) return { x: 0, y: 0 };
    const size = rotatedSize(this.#image, this.#transform);
    const scale = this.fitScale * this.#view.zoom;
    return clampPan(pan, this.#canvas, { width: size.width * scale, height: size.height * scale });
  }

  fit(): void {
    this.#view.fit();
  }

  actualSize(): void {
    this.#view.actualSize(this.fitScale);
  }

  /** Double click: between fit and actual size. */
  toggleActualSize(): void {
    if (Math.abs(this.#view.zoom - 1) < 0.01) this.actualSize();
    else this.fit();
    this.hideControls();
  }

  wheel(deltaY: number): void {
    this.playback.pause();
    this.#view.zoomBy(deltaY < 0 ? WHEEL_ZOOM_STEP : 1 / WHEEL_ZOOM_STEP);
    this.#view.setPan(this.#clampedPan(this.#view.pan));
    this.hideControls();
  }

  startPan(pointerX: number, pointerY: number): void {
    this.playback.pause();
    this.#popupOpen = false;
    this.hideControls();
    this.#view.startDrag({ x: pointerX, y: pointerY });
  }

  movePan(pointerX: number, pointerY: number): void {
    const pan = this.#view.drag.panAt({ x: pointerX, y: pointerY });
    if (pan) this.#view.setPan(this.#clampedPan(pan));
  }

  endPan(): void {
    if (!this.#view.drag.end()) return;
    this.hideControls();
  }

  // Control bar

  /** The pointer moved over the page: the bar and the cursor show until the pointer rests. */
  showControls(): void {
    if (this.#view.drag.active || this.#closing) return;
    this.#controlsVisible = true;
    this.#armHide();
  }

  hideControls(): void {
    this.#cancelHide();
    this.#controlsVisible = false;
    this.#popupOpen = false;
  }

  setPointerOverBar(over: boolean): void {
    this.#pointerOverBar = over;
    if (over) {
      this.#controlsVisible = true;
      this.#cancelHide();
    } else {
      this.#armHide();
    }
  }

  togglePopup(): void {
    this.#popupOpen = !this.#popupOpen;
    if (this.#popupOpen) this.#cancelHide();
    else this.#armHide();
  }

  closePopup(): void {
    if (!this.#popupOpen) return;
    this.#popupOpen = false;
    this.#armHide();
  }

  #armHide(): void {
    this.#cancelHide();
    if (this.#popupOpen || this.#view.drag.active || this.#pointerOverBar || this.#closing || !this.#controlsVisible) return;
    this.#hideTimer = setTimeout(() => {
      this.#hideTimer = null;
      this.hideControls();
    }, CONTROLS_HIDE_MS);
  }

  #cancelHide(): void {
    if (this.#hideTimer) clearTimeout(this.#hideTimer);
    this.#hideTimer = null;
  }

  // Keys and closing

  /** Handles a key of the page; true when it was the viewer's (its default is then prevented). */
  handleKey(key: string): boolean {
    switch (key) {
      case 'Escape':
        void this.close();
        return true;
      case 'f':
      case 'F':
        this.fit();
        break;
      case '1':
        this.actualSize();
        break;
      case 'ArrowLeft':
      case 'ArrowUp':
      case 'Backspace':
        this.previous(true);
        break;
      case 'ArrowRight':
      case 'ArrowDown':
        this.next(true);
        break;
      case ' ':
        if (this.#simple) return false;
        if (!this.playback.toggle()) this.next(true);
        break;
      default:
        return false;
    }
    this.hideControls();
    return true;
  }

  /** Reports the position and playback state, then closes the window; once only. */
  async close(): Promise<void> {
    if (this.#closing) return;
    this.#closing = true;
    this.#cancelHide();
    this.dispose();
    this.#reportIndex();
    this.#reportPlayback();
    try {
      await this.#env.closeWindow();
    } catch {
      history.back();
    }
  }

  /** Stops every timer; the page calls it when it is taken down. */
  dispose(): void {
    this.#stopPlaybackTimer();
    for (const timer of [this.#hideTimer, this.#toastTimer]) if (timer) clearTimeout(timer);
    this.#hideTimer = this.#toastTimer = null;
  }
}
