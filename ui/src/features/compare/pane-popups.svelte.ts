// What opens over the Folder Compare panes: a side's history below its button, the file
// information of the label under the pointer, and the context menu of a pane.

import { historyPopupPlace, type HistoryPopupPlace } from '$lib/popup-place';
import type { CompareSide, SideLetter } from './compare-side.svelte';

export interface ContextMenuRequest {
  side: SideLetter;
  x: number;
  y: number;
}

export class PanePopups {
  readonly #a: CompareSide;
  readonly #b: CompareSide;
  #historyPlace = $state.raw<HistoryPopupPlace | null>(null);
  #hoveredLabel = $state<SideLetter | null>(null);
  #contextMenu = $state.raw<ContextMenuRequest | null>(null);

  constructor(a: CompareSide, b: CompareSide) {
    this.#a = a;
    this.#b = b;
  }

  get historyPlace(): HistoryPopupPlace | null {
    return this.#historyPlace;
  }
  /** The side whose label the pointer is over. */
  get hoveredLabel(): SideLetter | null {
    return this.#hoveredLabel;
  }
  get contextMenu(): ContextMenuRequest | null {
    return this.#contextMenu;
  }

  /** Opens or closes a side's history below its button, closing the other side's. */
  toggleHistory(letter: SideLetter, button: DOMRect): void {
    const side = this.#side(letter);
    const opening = !side.historyOpen;
    this.closeHistory();
    if (!opening) return;
    this.#historyPlace = historyPopupPlace(button, { width: window.innerWidth, height: window.innerHeight });
    side.openHistory();
  }

  closeHistory(): void {
    this.#a.historyOpen = false;
    this.#b.historyOpen = false;
  }

  async clearHistory(letter: SideLetter): Promise<void> {
    if (await this.#side(letter).clearHistory()) this.closeHistory();
  }

  /** The pointer entered a side's label: its metadata is shown once known. */
  hoverLabel(letter: SideLetter): void {
    this.#hoveredLabel = letter;
    this.#side(letter).loadMetadata();
  }

  leaveLabel(): void {
    this.#hoveredLabel = null;
  }

  /** A pane's menu at (x, y); none for a side without an image. */
  openContextMenu(letter: SideLetter, x: number, y: number): void {
    if (!this.#side(letter).current) return;
    this.#contextMenu = { side: letter, x, y };
  }

  closeContextMenu(): void {
    this.#contextMenu = null;
  }

  /** No menu and no label information. */
  reset(): void {
    this.#contextMenu = null;
    this.#hoveredLabel = null;
  }

  #side(letter: SideLetter): CompareSide {
    return letter === 'A' ? this.#a : this.#b;
  }
}
