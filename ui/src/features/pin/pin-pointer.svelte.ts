// The pointer on the pin: the interaction mode (drag the window, pan the picture, inspect its
// pixels), the region the pointer is in, a window drag under way, and the loupe. Presses and moves
// come from the page; region changes, hidden controls and the end of a drag or pan come from the
// native pointer watch. Each change is told to the controls window and the watch.

import type { Point } from '$lib/canvas';
import type { PinEdge, PinInteractionMode, PinPointerRegion } from '$lib/records';
import type { FrameGate } from './frames';
import type { PinControlsLink } from './pin-controls-link.svelte';
import { DRAG_THRESHOLD, pinCursor, pinEdgeAt } from './pin-geometry';
import type { PinView } from './pin-view.svelte';

export interface Loupe {
  x: number;
  y: number;
  imageX: number;
  imageY: number;
}

/**
 * What a press on the picture started: a resize by the edge band, an image pan, a press that becomes
 * a drag of the window once the pointer moves with the button held, or nothing.
 */
export type PinPress = 'resize' | 'pan' | 'press' | 'none';

export class PinPointer {
  #view: PinView;
  #controls: PinControlsLink;
  #frames: FrameGate;
  #mode = $state<PinInteractionMode>('default');
  #region = $state<PinPointerRegion>('outside');
  #dragging = $state(false);
  #loupe = $state.raw<Loupe | null>(null);
  /** The side or corner whose band the pointer is over, or resizes by. */
  #edge = $state<PinEdge | null>(null);
  #resizing = false;
  /** Where the button went down, until the press becomes a drag or ends. */
  #pressedAt: Point | null = null;

  readonly cursor = $derived(pinCursor(this.#region, this.#mode, this.panning, this.#dragging ? null : this.#edge));

  constructor(view: PinView, controls: PinControlsLink, frames: FrameGate) {
    this.#view = view;
    this.#controls = controls;
    this.#frames = frames;
  }

  get mode() {
    return this.#mode;
  }
  get region() {
    return this.#region;
  }
  get panning() {
    return this.#view.panning;
  }
  get dragging() {
    return this.#dragging;
  }
  get loupe() {
    return this.#loupe;
  }

  setMode(mode: PinInteractionMode): void {
    this.#mode = mode;
    this.#view.endPan();
    this.#loupe = null;
    this.#controls.interactionChanged();
  }

  /** The pointer over the picture with no button held: the cursor shows a resize on the edge band. */
  hover(pointer: Point): void {
    if (!this.#resizing && !this.#dragging && !this.panning) this.#edge = pinEdgeAt(pointer, this.#view.canvas);
  }

  /**
   * A press on the picture: on the edge band it resizes the pin, in every mode; otherwise it pans the
   * picture, does nothing (inspect), or waits to see whether the pointer moves (`pressMoved`). A
   * click or a double click leaves the pin where it is.
   */
  press(pointer: Point): PinPress {
    if (this.#dragging || this.#resizing) return 'none';
    const edge = pinEdgeAt(pointer, this.#view.canvas);
    if (edge && this.#controls.startEdgeDrag(edge)) {
      this.#edge = edge;
      this.#resizing = true;
      this.#loupe = null;
      return 'resize';
    }
    if (this.#mode === 'inspect') return 'none';
    if (this.#mode === 'pan') {
      if (!this.#view.canPan) {
        this.#controls.sendEnabled(true);
        this.#controls.sendInteraction();
        return 'none';
      }
      this.#region = 'content';
      this.#view.startPan(pointer);
      this.#controls.interactionChanged();
      return 'pan';
    }
    this.#pressedAt = pointer;
    return 'press';
  }

  /** The pointer moved with the button held since a press: far enough, the window drag begins. */
  pressMoved(pointer: Point): void {
    const from = this.#pressedAt;
    if (!from || Math.hypot(pointer.x - from.x, pointer.y - from.y) < DRAG_THRESHOLD) return;
    this.#pressedAt = null;
    this.#region = 'content';
    this.#dragging = true;
    this.#loupe = null;
    this.#controls.interactionChanged();
    this.#controls.startDrag(() => this.dragEnded());
  }

  /** Whether a press waits for the pointer to move. */
  get pressing() {
    return this.#pressedAt !== null;
  }

  /** The button is up: a press that did not become a drag is over, and so is a resize. */
  released(): void {
    this.#pressedAt = null;
    this.#resizing = false;
  }

  /** Pointer moves of a pan, applied at most once per frame. */
  move(pointer: Point): void {
    const pan = this.#view.panFor(pointer);
    if (!pan) return;
    this.#frames.request('pan', () => {
      this.#view.setPan(pan);
      this.#controls.sendState();
    });
  }

  endPan(): void {
    if (!this.#view.endPan()) return;
    this.#region = 'content';
    this.#controls.interactionChanged();
  }

  /** The pixel inspector follows the pointer in the inspect mode. */
  inspect(pointer: Point): void {
    if (this.#mode !== 'inspect' || this.panning || this.#dragging || !this.#view.showing) return;
    const hit = this.#view.pixelAt(pointer);
    this.#loupe = hit && { x: pointer.x, y: pointer.y, imageX: hit.x, imageY: hit.y };
  }

  left(): void {
    if (!this.#resizing) this.#edge = null;
    if (!this.panning && !this.#dragging) this.#loupe = null;
  }

  /** The watch hid the controls: a pointer gone or idle ends the mode, unless a pan or drag runs. */
  controlsHidden(reason: string): void {
    if ((reason === 'outside' || reason === 'idle') && !this.panning && !this.#dragging) {
      this.#mode = 'default';
      this.#loupe = null;
    } else if (reason === 'disabled') {
      this.#loupe = null;
    }
    this.#controls.sendState();
  }

  regionChanged(region: PinPointerRegion): void {
    this.#region = region;
    if (region !== 'content') this.#loupe = null;
    if (region === 'outside' && !this.panning && !this.#dragging) this.#mode = 'default';
    this.#controls.interactionChanged();
  }

  dragEnded(): void {
    this.#region = 'content';
    this.#dragging = false;
    this.#controls.layOut();
    this.#controls.interactionChanged();
  }
}
