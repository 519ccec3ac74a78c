// The pointer on the pin: the interaction mode (drag the window, pan the picture, inspect its
// pixels), the region the pointer is in, a window drag under way, and the loupe. Presses and moves
// come from the page; region changes, hidden controls and the end of a drag or pan come from the
// native pointer watch. Each change is told to the controls window and the watch.

import { bestEffort } from '$lib/best-effort';
import type { Colour, Point } from '$lib/canvas';
import type { PinInteractionMode, PinPointerRegion } from '$lib/records';
import type { FrameGate } from './frames';
import type { PinControlsLink } from './pin-controls-link.svelte';
import { pinCursor } from './pin-geometry';
import type { PinView } from './pin-view.svelte';

export interface Loupe {
  x: number;
  y: number;
  imageX: number;
  imageY: number;
  colour: Colour;
}

/** What a press on the picture started. */
export type PinPress = 'drag' | 'pan' | 'none';

export class PinPointer {
  #view: PinView;
  #controls: PinControlsLink;
  #frames: FrameGate;
  #mode = $state<PinInteractionMode>('default');
  #region = $state<PinPointerRegion>('outside');
  #dragging = $state(false);
  #loupe = $state.raw<Loupe | null>(null);

  readonly cursor = $derived(pinCursor(this.#region, this.#mode, this.panning));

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

  /** A press on the picture: drags the window, pans the picture or does nothing (inspect). */
  press(pointer: Point): PinPress {
    if (this.#mode === 'inspect' || this.#dragging) return 'none';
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
    this.#region = 'content';
    this.#dragging = true;
    this.#loupe = null;
    this.#controls.interactionChanged();
    this.#controls.startDrag(() => this.dragEnded());
    return 'drag';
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
  inspect(pointer: Point, readColour: (x: number, y: number) => Colour | null): void {
    if (this.#mode !== 'inspect' || this.panning || this.#dragging || !this.#view.showing) return;
    const hit = this.#view.pixelAt(pointer);
    if (!hit) {
      this.#loupe = null;
      return;
    }
    const colour =
      bestEffort(() => readColour(pointer.x, pointer.y), 'a tainted canvas keeps the previous colour') ??
      this.#loupe?.colour ??
      { r: 0, g: 0, b: 0, hex: '#000000' };
    this.#loupe = { x: pointer.x, y: pointer.y, imageX: hit.x, imageY: hit.y, colour };
  }

  left(): void {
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
