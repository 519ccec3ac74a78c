// The pin's side of its controls window and of the native pointer watch: finding the controls
// window, its size mode and place, and telling both what the pin does. Interface pins opened
// without an id have neither.

import { bestEffort } from '$lib/best-effort';
import type { Size } from '$lib/canvas';
import { emitTo, invoke } from '$lib/host';
import type { PinControlsMode, PinControlsPlacement, PinEdge, PinInteractionMode } from '$lib/records';
import type { ReportError } from '$lib/report-error';
import { destroyWindow, findWindow, startDragging } from '$lib/windows';
import type { PinStateMessage } from './controls-messages';
import type { FrameGate } from './frames';
import { pinControlsLabel } from './labels';
import { CONTROLS_HIDE_DELAY_MS, controlsModeFor } from './pin-geometry';

/** What the pin tells the controls window and the pointer watch about itself. */
export interface PinReport {
  readonly opacity: number;
  readonly alwaysOnTop: boolean;
  readonly canPan: boolean;
  readonly panning: boolean;
  readonly dragging: boolean;
  readonly mode: PinInteractionMode;
  readonly canvasWidth: number;
}

const CONTROLS_LOOKUPS = 20;
const CONTROLS_LOOKUP_GAP_MS = 25;
const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
const NEXT_CHANGE = 'the watch and the controls window hear the next change, or are gone with the pin';
const CLOSING = 'a pin that is closing goes all the same';

export class PinControlsLink {
  readonly pinId: string;
  readonly label: string;
  #report: PinReport;
  #frames: FrameGate;
  #reportError: ReportError;
  #placement = $state<PinControlsPlacement>('overlay-inside');
  #largest = $state.raw<Size>({ width: 4096, height: 4096 });
  #connected = false;
  #watchStarted = false;
  #laidOutMode: PinControlsMode | null = null;

  /** The controls' size mode: inside the pin it follows the canvas, outside the largest pin. */
  readonly mode = $derived.by(() => controlsModeFor(this.#placement, this.#report.canvasWidth, this.#largest.width));

  constructor(pinId: string, report: PinReport, frames: FrameGate, reportError: ReportError) {
    this.pinId = pinId;
    this.label = pinControlsLabel(pinId);
    this.#report = report;
    this.#frames = frames;
    this.#reportError = reportError;
  }

  get placement() {
    return this.#placement;
  }

  /** The largest pin on the pin's monitor. */
  setLargest(size: Size): void {
    this.#largest = size;
  }

  /** Where the native side put the controls; the pointer watch hears what that changes. */
  place(placement: PinControlsPlacement): void {
    this.#placement = placement;
    this.sendEnabled();
  }

  /** A new session: the pointer watch is started again once the controls window is found. */
  restartWatch(): void {
    this.#watchStarted = false;
  }

  /**
   * Looks for the controls window for half a second, lays it out and starts the pointer watch. A
   * window not found is reported; should it come later, its announcement connects it.
   */
  async connect(): Promise<void> {
    let found = false;
    for (let attempt = 0; attempt < CONTROLS_LOOKUPS && !found; attempt++) {
      found = (await bestEffort(findWindow(this.label), 'a window that cannot be asked for is looked for again')) !== null;
      if (!found) await pause(CONTROLS_LOOKUP_GAP_MS);
    }
    if (found) {
      this.#connected = true;
      this.#sendLayout();
      this.sendState();
    } else {
      this.#reportError(new Error(`No window ${this.label}`), 'pin.controlsMissing');
    }
    if (!this.#watchStarted) {
      this.#watchStarted = true;
      const unwatched = 'a pin works without the pointer watch, its controls then stay as they are';
      await bestEffort(invoke('configure_pin_content_window', { pinId: this.pinId }), unwatched);
      await bestEffort(invoke('start_pin_controls_monitor', { pinId: this.pinId, contentHideDelayMs: CONTROLS_HIDE_DELAY_MS }), unwatched);
      this.sendEnabled();
    }
    this.layOut();
  }

  /** Sizes and places the controls window for its mode, at the next frame. */
  layOut(): void {
    this.#frames.request('layout', () => {
      if (!this.pinId) return;
      this.#sendLayout();
      this.sendState();
    });
  }

  /** After the pin's size or the placement changed: the controls follow a new size mode. */
  followMode(): void {
    if (this.#connected && this.mode !== this.#laidOutMode) this.layOut();
  }

  /** Lets the pointer move the pin window; `ended` runs when the drag is over or cannot start. */
  startDrag(ended: () => void): void {
    // The pointer watch reports the end of a drag it started; the host's drag ends with its call.
    if (this.pinId) invoke('start_pin_content_drag', { pinId: this.pinId }).catch(ended);
    else void bestEffort(startDragging(), 'a drag the desktop refuses ends at once').finally(ended);
  }

  /** Resizes the pin window by `edge` while the pointer's button is held; false for a pin without an id. */
  startEdgeDrag(edge: PinEdge): boolean {
    if (!this.pinId) return false;
    bestEffort(invoke('start_pin_edge_drag', { pinId: this.pinId, edge }), 'a resize that cannot begin leaves the pin as it is');
    return true;
  }

  /** After a change of mode, region, panning or dragging. */
  interactionChanged(): void {
    this.sendEnabled();
    this.sendInteraction();
    this.sendState();
  }

  /**
   * Whether the controls take the pointer: not during a window drag; during an image pan or in the
   * pixel inspector (or as `panning` says) only when they lie outside the pin.
   */
  sendEnabled(panning = this.#report.panning): void {
    if (!this.pinId) return;
    const { dragging, mode } = this.#report;
    const enabled = dragging ? false : panning || mode === 'inspect' ? this.#placement !== 'overlay-inside' : true;
    bestEffort(invoke('set_pin_controls_enabled', { pinId: this.pinId, enabled, contentHideDelayMs: CONTROLS_HIDE_DELAY_MS }), NEXT_CHANGE);
  }

  sendInteraction(): void {
    if (!this.pinId) return;
    const { mode, canPan, panning } = this.#report;
    bestEffort(invoke('set_pin_interaction_state', { pinId: this.pinId, interactionMode: mode, canPan, isImagePanning: panning }), NEXT_CHANGE);
  }

  sendState(): void {
    if (!this.pinId) return;
    const report = this.#report;
    const message: PinStateMessage = {
      pinId: this.pinId,
      opacity: report.opacity,
      canPan: report.canPan,
      isImagePanning: report.panning,
      interactionMode: report.mode,
      controlsMode: this.mode,
      alwaysOnTop: report.alwaysOnTop,
    };
    bestEffort(emitTo(this.label, 'pin:state', message), NEXT_CHANGE);
  }

  /** Stops the pointer watch and removes the controls window. */
  async close(): Promise<void> {
    await bestEffort(invoke('stop_pin_controls_monitor', { pinId: this.pinId }), CLOSING);
    await bestEffort(destroyWindow(this.label), CLOSING);
  }

  #sendLayout(): void {
    this.#laidOutMode = this.mode;
    bestEffort(
      invoke('update_pin_controls_layout', { pinId: this.pinId, controlsMode: this.mode }),
      'a controls window not there yet is laid out once it is found',
    );
  }
}
