// The pin page's state: the pin window's life (its session, how it is shown, its opacity, its
// close) over four parts: the picture (`source`), its zoom and pan (`view`), the pointer on it
// (`pointer`) and the controls window with the native pointer watch (`controls`). Methods are the
// only writers.

import { bestEffort } from '$lib/best-effort';
import type { Size } from '$lib/canvas';
import { invoke, listen, type Unlisten } from '$lib/host';
import { STATUS_TOAST_MS, Toast } from '$lib/components/toast.svelte';
import type { TextKey } from '$lib/i18n';
import { pictureVerdict } from '$lib/picture-failure';
import type { ImageFailure, PinInteractionMode, PinSession } from '$lib/records';
import { reportErrorsIn } from '$lib/report-error';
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
} from '$lib/windows';
import type { PinControlCommand } from './controls-messages';
import { FrameGate } from './frames';
import { pinWindowLabel } from './labels';
import { PinControlsLink, type PinReport } from './pin-controls-link.svelte';
import { largestPinSize, pinSessionStorageKey } from './pin-geometry';
import { PinPointer } from './pin-pointer.svelte';
import { PinSource, type ImageLoader } from './pin-source.svelte';
import { PinView } from './pin-view.svelte';

const clampOpacity = (value: unknown) => (typeof value === 'number' && Number.isFinite(value) ? Math.min(1, Math.max(0, value)) : 1);
// Each step after the window is made may be refused by the desktop alone.
const WINDOW_STEP = 'a pin works without this window step';

function storedSession(pinId: string): PinSession | null {
  try {
    const text = localStorage.getItem(pinSessionStorageKey(pinId));
    return text ? (JSON.parse(text) as PinSession) : null;
  } catch {
    return null;
  }
}

export class PinState implements PinReport {
  readonly pinId: string;
  readonly source: PinSource;
  readonly view: PinView;
  readonly controls: PinControlsLink;
  readonly pointer: PinPointer;
  /** A failure of the pin, shown for a moment over its picture. */
  readonly status = new Toast<TextKey>(STATUS_TOAST_MS);

  #loadImage: ImageLoader = () => Promise.reject(new Error('no loader'));
  #loading = $state(true);
  #error = $state<TextKey | ''>('');
  /** Why the picture cannot be shown, when not even its file loads. */
  #failure = $state.raw<ImageFailure | null>(null);
  #opacity = $state(1);
  #closing = false;
  #frames = new FrameGate();
  #unlisten: Unlisten[] = [];

  constructor(pinId: string) {
    this.pinId = pinId;
    this.source = new PinSource((url) => this.#loadImage(url));
    this.view = new PinView(this.source);
    this.controls = new PinControlsLink(pinId, this, this.#frames, reportErrorsIn(this.status));
    this.pointer = new PinPointer(this.view, this.controls, this.#frames);
  }

  get loading() {
    return this.#loading;
  }
  /** The text key of a pin without its session; empty with one. */
  get error() {
    return this.#error;
  }
  get failure() {
    return this.#failure;
  }
  get opacity() {
    return this.#opacity;
  }
  get alwaysOnTop() {
    return this.source.session?.alwaysOnTop ?? true;
  }
  get canPan() {
    return this.view.canPan;
  }
  get panning() {
    return this.view.panning;
  }
  get dragging() {
    return this.pointer.dragging;
  }
  get mode() {
    return this.pointer.mode;
  }
  get canvasWidth() {
    return this.view.canvas.width;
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
      listen('pin:controls-hidden', (payload) => mine(payload) && this.pointer.controlsHidden(payload.reason)),
      listen('pin:controls-placement-changed', (payload) => {
        if (!mine(payload)) return;
        this.controls.place(payload.placement);
        this.#viewChanged();
      }),
      listen('pin:pointer-region-changed', (payload) => mine(payload) && this.pointer.regionChanged(payload.region)),
      listen('pin:image-pan-ended', (payload) => mine(payload) && this.pointer.endPan()),
      listen('pin:window-drag-ended', (payload) => mine(payload) && this.pointer.dragEnded()),
      onWindowMoved(() => !this.pointer.dragging && this.controls.layOut()),
      onCloseRequested(() => void this.close()),
    );
    // Native pins have a session file; the interface's own pins keep theirs in local storage.
    let session: PinSession | null = null;
    if (this.pinId) session = (await bestEffort(invoke('get_pin_session', { pinId: this.pinId }), 'a pin the interface opened keeps its session in local storage')) ?? storedSession(this.pinId);
    await this.#load(session);
  }

  /** Stops the watch, cancels pending frames, removes the listeners and the controls window. */
  dispose(): void {
    for (const unlisten of this.#unlisten.splice(0)) unlisten();
    this.#frames.cancelAll();
    this.status.clear();
    if (this.pinId) void this.controls.close();
  }

  /** After the window's size changed and the canvas was measured again. */
  resized(): void {
    this.#frames.request('resize', () => this.#remeasure());
  }

  /** The canvas element's CSS size, taken only when both sides are above 0. */
  measure(size: Size): void {
    this.view.measure(size);
  }

  perform(command: PinControlCommand): void {
    if (command.action !== 'toggle-pan' && this.pointer.mode === 'pan') this.#setMode('default');
    switch (command.action) {
      case 'zoom-out':
        return this.#zoom(() => this.view.zoomOut());
      case 'zoom-in':
        return this.#zoom(() => this.view.zoomIn());
      case 'fit':
        return this.fit();
      case 'actual':
        return this.actual();
      case 'toggle-pan':
        return this.#setMode(this.pointer.mode === 'pan' ? 'default' : 'pan');
      case 'toggle-inspect':
        return this.#setMode(this.pointer.mode === 'inspect' ? 'default' : 'inspect');
      case 'set-opacity':
        return this.#setOpacity(command.opacity);
      case 'close':
        void this.close();
    }
  }

  fit(): void {
    this.#zoom(() => this.view.fit());
  }

  actual(): void {
    this.#zoom(() => this.view.actual());
  }

  wheel(deltaY: number): void {
    this.#zoom(() => (deltaY < 0 ? this.view.zoomIn() : this.view.zoomOut()));
  }

  doubleClick(): void {
    if (this.view.zoomMode === 'actual') this.fit();
    else this.actual();
  }

  /** Closes the pin once: stops its watch, removes its controls window, its files and itself. */
  async close(): Promise<void> {
    if (this.#closing) return;
    this.#closing = true;
    const steps: (() => Promise<unknown>)[] = [
      () => invoke('prepare_pin_window_close'),
      () => this.controls.close(),
      async () => localStorage.removeItem(pinSessionStorageKey(this.pinId)),
      () => invoke('delete_pin_session', { pinId: this.pinId }),
      async () => this.source.session && (await invoke('delete_pin_snapshot', { path: this.source.session.snapshotPath })),
      () => invoke('exit_if_no_visible_content_windows'),
      () => destroyWindow(),
    ];
    for (const step of steps) await bestEffort(step, 'each step of closing is tried whatever the one before did');
  }

  async #load(session: PinSession | null): Promise<void> {
    this.controls.restartWatch();
    if (!session) {
      this.#loading = false;
      this.#error = 'pin.errorMissing';
      return;
    }
    this.#loading = true;
    this.#error = '';
    this.#failure = null;
    this.#opacity = clampOpacity(session.initialOpacity);
    this.#applyOpacity();
    try {
      await this.source.open(session, this.view.canvas);
    } catch {
      // Not even the file itself loads: the pin says why.
      this.#failure = await pictureVerdict(false, session.snapshotPath, '');
    }
    if (!this.#failure) {
      this.view.reset();
      const unknown = 'a monitor that cannot be asked for is passed over';
      const monitor = (await bestEffort(currentMonitor(), unknown)) ?? (await bestEffort(primaryMonitor(), unknown));
      const largest = largestPinSize(monitor);
      this.controls.setLargest(largest);
      bestEffort(setMaxSize(largest), WINDOW_STEP);
      void this.#connectControls();
    }
    this.#loading = false;
    await this.#present(session);
  }

  async #present(session: PinSession): Promise<void> {
    // A window that its opener showed is already on top, on every workspace and focused as the
    // session asks; asking again once the page has loaded would raise it over the pins opened since.
    const shownBefore = (await bestEffort(findWindow(pinWindowLabel(this.pinId)), WINDOW_STEP))?.visible === true;
    if (!shownBefore) {
      await bestEffort(setAlwaysOnTop(session.alwaysOnTop ?? true), WINDOW_STEP);
      await bestEffort(setVisibleOnAllWorkspaces(true), WINDOW_STEP);
      await bestEffort(showWindow(), WINDOW_STEP);
      if (session.focus !== false) {
        await bestEffort(focusWindow(), WINDOW_STEP);
        bestEffort(invoke('focus_app_process'), WINDOW_STEP);
      }
    }
    this.#remeasure();
  }

  async #connectControls(): Promise<void> {
    if (this.source.session) await this.controls.connect();
  }

  #remeasure(): void {
    this.view.settle();
    this.#followZoom();
    this.controls.layOut();
  }

  #setMode(mode: PinInteractionMode): void {
    this.pointer.setMode(mode);
    this.#followZoom();
  }

  #setOpacity(value: unknown): void {
    this.#opacity = clampOpacity(value);
    this.#frames.request('opacity', () => {
      this.#applyOpacity();
      this.controls.sendState();
    });
  }

  #applyOpacity(): void {
    bestEffort(invoke('set_pin_window_opacity', { pinId: this.pinId, opacity: this.#opacity }), 'only a pin whose window is gone refuses an opacity');
  }

  #zoom(change: () => void): void {
    change();
    this.#viewChanged();
  }

  /** After a zoom, pan, size or placement change: more pixels may load, the controls' mode may follow. */
  #viewChanged(): void {
    this.#followZoom();
    this.controls.followMode();
    this.controls.sendState();
  }

  /** Loads a larger copy, or the file, once the zoom or the pixel inspector needs more pixels. */
  #followZoom(): void {
    this.source.follow(this.view.zoom, this.pointer.mode === 'inspect');
  }
}
