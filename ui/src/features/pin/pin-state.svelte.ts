// The pin page's state: the session and its image, zoom and pan, the interaction mode, where the
// pointer is, and the pin's controls window. Methods are the only writers; each one also tells the
// native pointer watch and the controls window what changed.

import { centredRect, clampPan, fitScale, pixelAt, pixelRatio, type Point, type Rect, type Size } from '$lib/canvas';
import { emitTo, invoke, listen, type Unlisten } from '$lib/host';
import { assetUrl } from '$lib/image-url';
import { fittedBox, neededEdge, nextSource, previewUrl, type SourceChoice } from '$lib/scaled-source';
import type { PinControlsMode, PinControlsPlacement, PinInteractionMode, PinPointerRegion, PinSession } from '$lib/records';
import {
  currentMonitor,
  destroyWindow,
  findWindow,
  focusWindow,
  onCloseRequested,
  onWindowMoved,
  primaryMonitor,
  setAlwaysOnTop,
  setMaxSize,
  setVisibleOnAllWorkspaces,
  showWindow,
  startDragging,
} from '$lib/windows';
import {
  CONTROLS_HIDE_DELAY_MS,
  controlsModeFor,
  largestPinSize,
  pinSessionStorageKey,
  pinCursor,
  SMOOTHING_LIMIT,
  zoomIn,
  zoomOut,
} from './pin-geometry';

export type ZoomMode = 'fit' | 'actual' | 'manual';

/** What the controls window shows ("pin:state"). */
export interface PinStateMessage {
  pinId: string;
  opacity: number;
  canPan: boolean;
  isImagePanning: boolean;
  interactionMode: PinInteractionMode;
  controlsMode: PinControlsMode;
  alwaysOnTop: boolean;
}

export type PinControlAction =
  | 'zoom-out'
  | 'zoom-in'
  | 'fit'
  | 'actual'
  | 'toggle-pan'
  | 'toggle-inspect'
  | 'set-opacity'
  | 'close';

export interface PinControlCommand {
  action: PinControlAction;
  opacity?: number;
  pinId?: string;
}

export interface Loupe {
  x: number;
  y: number;
  imageX: number;
  imageY: number;
}

const CONTROLS_LOOKUPS = 20;
const CONTROLS_LOOKUP_GAP_MS = 25;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const clampOpacity = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 1);
const ignore = () => undefined;
const sizeOf = (image: HTMLImageElement): Size => ({ width: image.naturalWidth, height: image.naturalHeight });

/** Loads the image at a URL. */
export type ImageLoader = (url: string) => Promise<HTMLImageElement>;

function storedSession(pinId: string): PinSession | null {
  try {
    const text = localStorage.getItem(pinSessionStorageKey(pinId));
    return text ? (JSON.parse(text) as PinSession) : null;
  } catch {
    return null;
  }
}

export class PinState {
  readonly pinId: string;
  readonly controlsLabel: string;

  #session = $state.raw<PinSession | null>(null);
  #loading = $state(true);
  #error = $state('');
  /** What is drawn: a copy of the picture scaled for the window, or the file itself. */
  #image = $state.raw<HTMLImageElement | null>(null);
  /** The picture's own size, as it is shown (turned as the file says). */
  #natural = $state.raw<Size | null>(null);
  /** The box of the copy drawn or on its way; Infinity for the file. */
  #sourceBox = 0;
  #sourceGeneration = 0;
  #loadImage: ImageLoader = () => Promise.reject(new Error('no loader'));
  #zoomMode = $state<ZoomMode>('fit');
  #manualZoom = $state(1);
  #canvas = $state.raw<Size>({ width: 0, height: 0 });
  #offset = $state.raw<Point>({ x: 0, y: 0 });
  #opacity = $state(1);
  #mode = $state<PinInteractionMode>('default');
  #region = $state<PinPointerRegion>('outside');
  #placement = $state<PinControlsPlacement>('overlay-inside');
  #panning = $state(false);
  #dragging = $state(false);
  #loupe = $state.raw<Loupe | null>(null);
  #largest = $state.raw<Size>({ width: 4096, height: 4096 });
  #closing = false;
  #monitorStarted = false;
  #controlsConnected = false;
  #laidOutMode: PinControlsMode | null = null;
  #panStart: { pointer: Point; offset: Point } | null = null;
  #pendingFrame = new Map<string, number>();
  #unlisten: Unlisten[] = [];

  readonly effectiveZoom = $derived.by(() => {
    const natural = this.#natural;
    if (!this.#image || !natural) return 1;
    if (this.#zoomMode === 'fit') return fitScale(this.#canvas, natural);
    if (this.#zoomMode === 'actual') return this.#actualScale(natural);
    return this.#manualZoom;
  });
  readonly displayRect = $derived<Rect>(
    this.#image && this.#natural ? centredRect(this.#canvas, this.#natural, this.effectiveZoom, this.#offset) : { x: 0, y: 0, width: 0, height: 0 },
  );
  readonly canPan = $derived(
    this.#image !== null && (this.displayRect.width > this.#canvas.width || this.displayRect.height > this.#canvas.height),
  );
  readonly smooth = $derived(this.effectiveZoom < SMOOTHING_LIMIT);
  readonly controlsMode = $derived(controlsModeFor(this.#placement, this.#canvas.width, this.#largest.width));
  readonly cursor = $derived(pinCursor(this.#region, this.#mode, this.#panning));

  constructor(pinId: string) {
    this.pinId = pinId;
    this.controlsLabel = `pin-controls-${pinId}`;
  }

  get session() {
    return this.#session;
  }
  get loading() {
    return this.#loading;
  }
  get error() {
    return this.#error;
  }
  get image() {
    return this.#image;
  }
  /** The drawn image when it has every pixel of the picture, as the loupe needs; else null. */
  get fullImage() {
    return this.#sourceBox === Infinity ? this.#image : null;
  }
  get zoomMode() {
    return this.#zoomMode;
  }
  get opacity() {
    return this.#opacity;
  }
  get mode() {
    return this.#mode;
  }
  get region() {
    return this.#region;
  }
  get panning() {
    return this.#panning;
  }
  get dragging() {
    return this.#dragging;
  }
  get loupe() {
    return this.#loupe;
  }
  get canvasSize() {
    return this.#canvas;
  }

  /** Starts listening and loads the session and its picture through `loadImage`. */
  async start(loadImage: ImageLoader): Promise<void> {
    this.#loadImage = loadImage;
    const mine = (payload: { pinId?: string } | null | undefined) => payload?.pinId === this.pinId;
    this.#unlisten.push(
      listen('pin:session', (payload) => {
        const session = payload as PinSession;
        if (mine(session)) void this.#load(session);
      }),
      listen('pin:control-command', (payload) => {
        const command = payload as PinControlCommand;
        if (command && (command.pinId === undefined || command.pinId === this.pinId)) this.perform(command);
      }),
      listen('pin:controls-created', (payload) => mine(payload) && void this.#connectControls()),
      listen('pin:controls-ready', (payload) => mine(payload as { pinId?: string }) && void this.#connectControls()),
      listen('pin:controls-hidden', (payload) => mine(payload) && this.#controlsHidden(payload.reason)),
      listen('pin:controls-placement-changed', (payload) => {
        if (!mine(payload)) return;
        this.#placement = payload.placement;
        this.#sendEnabled();
        this.#afterChange();
      }),
      listen('pin:pointer-region-changed', (payload) => mine(payload) && this.#regionChanged(payload.region)),
      listen('pin:image-pan-ended', (payload) => mine(payload) && this.endPan()),
      listen('pin:window-drag-ended', (payload) => mine(payload) && this.#dragEnded()),
      onWindowMoved(() => !this.#dragging && this.#layOutControls()),
      onCloseRequested(() => void this.close()),
    );
    // Native pins have a session file; the interface's own pins keep theirs in local storage.
    let session: PinSession | null = null;
    if (this.pinId) session = (await invoke('get_pin_session', { pinId: this.pinId }).catch(() => null)) ?? storedSession(this.pinId);
    await this.#load(session);
  }

  /** Stops the watch, cancels pending frames, removes the listeners and the controls window. */
  dispose(): void {
    for (const unlisten of this.#unlisten.splice(0)) unlisten();
    for (const frame of this.#pendingFrame.values()) cancelAnimationFrame(frame);
    this.#pendingFrame.clear();
    if (this.pinId) {
      invoke('stop_pin_controls_monitor', { pinId: this.pinId }).catch(ignore);
      destroyWindow(this.controlsLabel).catch(ignore);
    }
  }

  /** After the window's size changed and the canvas was measured again. */
  resized(): void {
    this.#inFrame('resize', () => this.#remeasure());
  }

  /** The canvas element's CSS size, taken only when both sides are above 0. */
  measure(size: Size): void {
    if (size.width > 0 && size.height > 0) this.#canvas = size;
  }

  perform(command: PinControlCommand): void {
    if (command.action !== 'toggle-pan' && this.#mode === 'pan') this.#setMode('default');
    switch (command.action) {
      case 'zoom-out':
        return this.#zoomTo(zoomOut(this.effectiveZoom));
      case 'zoom-in':
        return this.#zoomTo(zoomIn(this.effectiveZoom));
      case 'fit':
        return this.fit();
      case 'actual':
        return this.actual();
      case 'toggle-pan':
        return this.#setMode(this.#mode === 'pan' ? 'default' : 'pan');
      case 'toggle-inspect':
        return this.#setMode(this.#mode === 'inspect' ? 'default' : 'inspect');
      case 'set-opacity':
        return this.#setOpacity(command.opacity);
      case 'close':
        void this.close();
    }
  }

  fit(): void {
    this.#zoomMode = 'fit';
    this.#offset = { x: 0, y: 0 };
    this.#afterChange();
  }

  actual(): void {
    this.#zoomMode = 'actual';
    this.#offset = { x: 0, y: 0 };
    this.#clampOffset();
    this.#afterChange();
  }

  wheel(deltaY: number): void {
    this.#zoomTo(deltaY < 0 ? zoomIn(this.effectiveZoom) : zoomOut(this.effectiveZoom));
  }

  doubleClick(): void {
    if (this.#zoomMode === 'actual') this.fit();
    else this.actual();
  }

  /** A press on the content: drags the window, pans the image or does nothing (inspect). */
  pointerDown(pointer: Point): 'drag' | 'pan' | 'none' {
    if (this.#mode === 'inspect' || this.#dragging) return 'none';
    if (this.#mode === 'pan') {
      if (!this.canPan) {
        invoke('set_pin_controls_enabled', { pinId: this.pinId, enabled: this.#placement !== 'overlay-inside', contentHideDelayMs: CONTROLS_HIDE_DELAY_MS }).catch(ignore);
        this.#sendInteraction();
        return 'none';
      }
      this.#region = 'content';
      this.#panning = true;
      this.#panStart = { pointer, offset: this.#offset };
      this.#afterInteraction();
      return 'pan';
    }
    this.#region = 'content';
    this.#dragging = true;
    this.#loupe = null;
    this.#afterInteraction();
    if (!this.pinId) {
      startDragging()
        .catch(ignore)
        .finally(() => this.#dragEnded());
    } else {
      invoke('start_pin_content_drag', { pinId: this.pinId }).catch(() => this.#dragEnded());
    }
    return 'drag';
  }

  /** Pointer moves of the pan, applied at most once per frame. */
  panMove(pointer: Point): void {
    const start = this.#panStart;
    if (!this.#panning || !start) return;
    this.#inFrame('pan', () => {
      this.#offset = { x: start.offset.x + pointer.x - start.pointer.x, y: start.offset.y + pointer.y - start.pointer.y };
      this.#clampOffset();
      this.#sendState();
    });
  }

  endPan(): void {
    if (!this.#panning) return;
    this.#region = 'content';
    this.#panning = false;
    this.#panStart = null;
    this.#afterInteraction();
  }

  /** The pixel inspector follows the pointer in the inspect mode. */
  inspect(pointer: Point): void {
    if (this.#mode !== 'inspect' || this.#panning || this.#dragging || !this.#image || !this.#natural) return;
    const hit = pixelAt(pointer, this.displayRect, this.#natural);
    this.#loupe = hit && { x: pointer.x, y: pointer.y, imageX: hit.x, imageY: hit.y };
  }

  pointerLeft(): void {
    if (!this.#panning && !this.#dragging) this.#loupe = null;
  }

  /** Closes the pin once: stops its watch, removes its controls window, its files and itself. */
  async close(): Promise<void> {
    if (this.#closing) return;
    this.#closing = true;
    const steps: (() => Promise<unknown>)[] = [
      () => invoke('prepare_pin_window_close'),
      () => invoke('stop_pin_controls_monitor', { pinId: this.pinId }),
      () => destroyWindow(this.controlsLabel),
      async () => localStorage.removeItem(pinSessionStorageKey(this.pinId)),
      () => invoke('delete_pin_session', { pinId: this.pinId }),
      async () => this.#session && (await invoke('delete_pin_snapshot', { path: this.#session.snapshotPath })),
      () => invoke('exit_if_no_visible_content_windows'),
      () => destroyWindow(),
    ];
    for (const step of steps) await step().catch(ignore);
  }

  #actualScale(natural: Size): number {
    const width = this.#session?.capturedCssWidth || natural.width;
    const height = this.#session?.capturedCssHeight || natural.height;
    return Math.min(width / natural.width, height / natural.height);
  }

  async #load(session: PinSession | null): Promise<void> {
    this.#monitorStarted = false;
    if (!session) {
      this.#loading = false;
      this.#error = 'pin.errorMissing';
      return;
    }
    this.#session = session;
    this.#loading = true;
    this.#error = '';
    this.#opacity = clampOpacity(session.initialOpacity);
    invoke('set_pin_window_opacity', { pinId: this.pinId, opacity: this.#opacity }).catch((error) => console.error('Failed to apply pin window opacity', error));
    try {
      await this.#loadFirstSource(session);
      this.#zoomMode = 'fit';
      if (this.#natural) this.#manualZoom = this.#actualScale(this.#natural);
      this.#offset = { x: 0, y: 0 };
      const monitor = (await currentMonitor().catch(() => null)) ?? (await primaryMonitor().catch(() => null));
      this.#largest = largestPinSize(monitor);
      setMaxSize(this.#largest).catch(ignore);
      void this.#connectControls();
    } catch (error) {
      this.#error = error instanceof Error ? error.message : String(error);
    } finally {
      this.#loading = false;
    }
    await this.#present(session);
  }

  /**
   * Draws first from a copy scaled to the window: the picture's own size comes from the session,
   * so the file itself is read only when the copy would be no smaller.
   */
  async #loadFirstSource(session: PinSession): Promise<void> {
    const generation = ++this.#sourceGeneration;
    const pixels = { width: session.snapshotPixelWidth, height: session.snapshotPixelHeight };
    const shown = this.#canvas.width > 0 ? this.#canvas : { width: session.initialWidth, height: session.initialHeight };
    const box = fittedBox(shown, pixelRatio(), pixels);
    const url = assetUrl(session.snapshotPath);
    let image: HTMLImageElement | null = null;
    if (box > 0 && pixels.width > 0 && pixels.height > 0 && box < Math.max(pixels.width, pixels.height))
      image = await this.#loadImage(previewUrl(url, box)).catch(() => null);
    // A copy larger than its box is the file, served as it is.
    const copy = image !== null && Math.max(image.naturalWidth, image.naturalHeight) <= box;
    image ??= await this.#loadImage(url);
    if (generation !== this.#sourceGeneration) return;
    this.#sourceBox = copy ? box : Infinity;
    this.#natural = copy ? pixels : sizeOf(image);
    this.#image = image;
  }

  /** Loads a larger copy, or the file, once the zoom or the pixel inspector needs more pixels. */
  #followZoom(): void {
    const natural = this.#natural;
    const session = this.#session;
    if (!natural || !session || this.#sourceBox === Infinity) return;
    const needed = neededEdge(natural, this.effectiveZoom, pixelRatio());
    const choice: SourceChoice | null = this.#mode === 'inspect' ? { kind: 'full' } : nextSource(natural, this.#sourceBox, needed);
    if (choice) this.#showSource(session, choice.kind === 'full' ? Infinity : choice.box);
  }

  /** Draws from the copy of `box` (Infinity: the file) once it is loaded. */
  #showSource(session: PinSession, box: number): void {
    const shown = this.#sourceBox;
    const generation = ++this.#sourceGeneration;
    this.#sourceBox = box;
    const url = assetUrl(session.snapshotPath);
    this.#loadImage(box === Infinity ? url : previewUrl(url, box)).then(
      (image) => {
        if (generation === this.#sourceGeneration) this.#image = image;
      },
      () => {
        if (generation !== this.#sourceGeneration) return;
        this.#sourceBox = shown;
        // Without the copy, the file itself; a file that fails leaves what is shown.
        if (box !== Infinity) this.#showSource(session, Infinity);
      },
    );
  }

  async #present(session: PinSession): Promise<void> {
    await setAlwaysOnTop(session.alwaysOnTop ?? true).catch(ignore);
    await setVisibleOnAllWorkspaces(true).catch(ignore);
    await showWindow().catch(ignore);
    if (session.focus !== false) {
      await focusWindow().catch(ignore);
      invoke('focus_app_process').catch(ignore);
    }
    this.#remeasure();
  }

  #remeasure(): void {
    if (this.#zoomMode === 'fit') this.#offset = { x: 0, y: 0 };
    else this.#clampOffset();
    this.#followZoom();
    this.#layOutControls();
  }

  async #connectControls(): Promise<void> {
    if (!this.#session) return;
    let found = false;
    for (let attempt = 0; attempt < CONTROLS_LOOKUPS && !found; attempt++) {
      found = (await findWindow(this.controlsLabel).catch(() => null)) !== null;
      if (!found) await pause(CONTROLS_LOOKUP_GAP_MS);
    }
    if (found) {
      this.#controlsConnected = true;
      this.#laidOutMode = this.controlsMode;
      invoke('update_pin_controls_layout', { pinId: this.pinId, controlsMode: this.controlsMode }).catch((error) =>
        console.error('Failed to update pin controls layout', error),
      );
      this.#sendState();
    } else {
      console.warn('Pin controls window was not available for', this.controlsLabel);
    }
    if (!this.#monitorStarted) {
      this.#monitorStarted = true;
      await invoke('configure_pin_content_window', { pinId: this.pinId }).catch(ignore);
      await invoke('start_pin_controls_monitor', { pinId: this.pinId, contentHideDelayMs: CONTROLS_HIDE_DELAY_MS }).catch(ignore);
      this.#sendEnabled();
    }
    this.#layOutControls();
  }

  #layOutControls(): void {
    this.#inFrame('layout', () => {
      if (!this.pinId) return;
      this.#laidOutMode = this.controlsMode;
      invoke('update_pin_controls_layout', { pinId: this.pinId, controlsMode: this.controlsMode }).catch((error) =>
        console.error('Failed to update pin controls layout', error),
      );
      this.#sendState();
    });
  }

  #controlsHidden(reason: string): void {
    if ((reason === 'outside' || reason === 'idle') && !this.#panning && !this.#dragging) {
      this.#mode = 'default';
      this.#panning = false;
      this.#loupe = null;
    } else if (reason === 'disabled') {
      this.#loupe = null;
    }
    this.#sendState();
  }

  #regionChanged(region: PinPointerRegion): void {
    this.#region = region;
    if (region !== 'content') this.#loupe = null;
    if (region === 'outside' && !this.#panning && !this.#dragging) {
      this.#mode = 'default';
      this.#panning = false;
    }
    this.#afterInteraction();
  }

  #dragEnded(): void {
    this.#region = 'content';
    this.#dragging = false;
    this.#layOutControls();
    this.#afterInteraction();
  }

  #setMode(mode: PinInteractionMode): void {
    this.#mode = mode;
    this.#panning = false;
    this.#loupe = null;
    this.#followZoom();
    this.#afterInteraction();
  }

  #setOpacity(value: unknown): void {
    this.#opacity = clampOpacity(value);
    this.#inFrame('opacity', () => {
      invoke('set_pin_window_opacity', { pinId: this.pinId, opacity: this.#opacity }).catch((error) => console.error('Failed to apply pin window opacity', error));
      this.#sendState();
    });
  }

  #zoomTo(zoom: number): void {
    this.#manualZoom = zoom;
    this.#zoomMode = 'manual';
    this.#clampOffset();
    this.#afterChange();
  }

  #clampOffset(): void {
    this.#offset = clampPan(this.#offset, this.#canvas, this.displayRect);
  }

  /** After a zoom, pan, size or placement change: the controls' mode may follow, the state is sent. */
  #afterChange(): void {
    this.#followZoom();
    if (this.#controlsConnected && this.controlsMode !== this.#laidOutMode) this.#layOutControls();
    this.#sendState();
  }

  /** After a change of mode, region, panning or dragging. */
  #afterInteraction(): void {
    this.#sendEnabled();
    this.#sendInteraction();
    this.#sendState();
  }

  #sendEnabled(): void {
    if (!this.pinId) return;
    const enabled = this.#dragging ? false : this.#panning || this.#mode === 'inspect' ? this.#placement !== 'overlay-inside' : true;
    invoke('set_pin_controls_enabled', { pinId: this.pinId, enabled, contentHideDelayMs: CONTROLS_HIDE_DELAY_MS }).catch(ignore);
  }

  #sendInteraction(): void {
    if (!this.pinId) return;
    invoke('set_pin_interaction_state', {
      pinId: this.pinId,
      interactionMode: this.#mode,
      canPan: this.canPan,
      isImagePanning: this.#panning,
    }).catch(ignore);
  }

  #sendState(): void {
    if (!this.pinId) return;
    const message: PinStateMessage = {
      pinId: this.pinId,
      opacity: this.#opacity,
      canPan: this.canPan,
      isImagePanning: this.#panning,
      interactionMode: this.#mode,
      controlsMode: this.controlsMode,
      alwaysOnTop: this.#session?.alwaysOnTop ?? true,
    };
    emitTo(this.controlsLabel, 'pin:state', message).catch(ignore);
  }

  /** Runs `work` at the next animation frame, once per key however often it is asked for. */
  #inFrame(key: string, work: () => void): void {
    if (this.#pendingFrame.has(key)) return;
    this.#pendingFrame.set(
      key,
      requestAnimationFrame(() => {
        this.#pendingFrame.delete(key);
        work();
      }),
    );
  }
}
