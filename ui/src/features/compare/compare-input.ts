// The pointer and the keys over Folder Compare: what a press, a move, the wheel and a key do.

import type { Point } from '$lib/canvas';
import { shortcutsBlocked } from '$lib/keys';
import type { ComparePanes } from './compare-panes.svelte';
import type { SideLetter } from './compare-side.svelte';
import type { PanePopups } from './pane-popups.svelte';
import type { PixelInspector } from './pixel-inspector.svelte';

/** What the input drives. */
export interface InputTarget {
  readonly panes: ComparePanes;
  readonly inspector: PixelInspector;
  readonly popups: PanePopups;
  chooseFolder(letter: SideLetter): Promise<void>;
  stepPair(delta: number): void;
  stepGroup(delta: number): Promise<void>;
}

export class CompareInput {
  readonly #target: InputTarget;

  constructor(target: InputTarget) {
    this.#target = target;
  }

  /** A press of the left button on a pane's canvas area: a pan, or on an empty pane the folder chooser. */
  pressPane(letter: SideLetter, point: Point): void {
    const { panes, inspector } = this.#target;
    if (!panes.showsContent(letter)) {
      inspector.hide();
      void this.#target.chooseFolder(letter);
      return;
    }
    inspector.hideLoupe();
    panes.startPan(letter, point);
  }

  /** A pointer move over a pane that is not panning: the loupe and the readout follow it. */
  hoverPane(letter: SideLetter, point: Point): void {
    if (!this.#target.panes.panning) this.#target.inspector.hover(letter, point);
  }

  leavePane(): void {
    this.#target.panes.endPan();
    this.#target.inspector.leave();
  }

  /** Closes the menu after a choice: no loupe, readout, pan or anchor stays. */
  closeContextMenu(): void {
    this.#target.popups.closeContextMenu();
    this.#target.inspector.leave();
    this.#target.panes.release();
  }

  /** The wheel: with Ctrl or Cmd it zooms, alone it steps (down: next; up or none: previous). */
  wheel(event: WheelEvent): void {
    event.preventDefault();
    if (event.ctrlKey || event.metaKey) {
      if (event.deltaY < 0) this.#target.panes.zoomIn();
      else this.#target.panes.zoomOut();
      return;
    }
    this.#target.stepPair(event.deltaY > 0 ? 1 : -1);
  }

  /** The view's keys; the caller passes only keys pressed while its tab is active. */
  handleKey(event: KeyboardEvent): void {
    if (shortcutsBlocked(event)) return;
    const action = this.#keyAction(event);
    if (!action) return;
    event.preventDefault();
    action();
  }

  #keyAction(event: KeyboardEvent): (() => void) | null {
    const target = this.#target;
    const back = ['ArrowLeft', 'ArrowUp'].includes(event.key);
    const forward = ['ArrowRight', 'ArrowDown'].includes(event.key);
    if (event.shiftKey && (back || forward)) return () => void target.stepGroup(back ? -1 : 1);
    if (back || event.key === 'Backspace') return () => target.stepPair(-1);
    if (forward || event.key === ' ') return () => target.stepPair(1);
    if (event.key === 'f' || event.key === 'F') return () => target.panes.fit();
    if (event.key === '1') return () => target.panes.actualSize();
    return null;
  }
}
