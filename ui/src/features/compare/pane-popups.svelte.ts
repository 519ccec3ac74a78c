// What opens over the Folder Compare panes: a side's history below its button, the file
// information of the label under the pointer, and the context menu of a pane.

import type { Size } from '$lib/canvas';
import type { CompareSide, SideLetter } from './compare-side.svelte';

export interface HistoryPopupPlace {
  style: string;
  bounds: { left: number; right: number; top: number; bottom: number };
}

export interface ContextMenuRequest {
  side: SideLetter;
  x: number;
  y: number;
}

const HISTORY_MARGIN = 20;
const HISTORY_MAX_WIDTH = 920;

/** Where a side's history popup opens below its button, and the area that keeps it open. */
export function historyPopupPlace(button: DOMRect, viewport: Size): HistoryPopupPlace {
  const width = Math.min(HISTORY_MAX_WIDTH, viewport.width - 2 * HISTORY_MARGIN);
  const left = Math.max(HISTORY_MARGIN, Math.min(button.left - 64, viewport.width - width - HISTORY_MARGIN));
  const top = button.bottom + 6;
  const maxHeight = Math.max(160, viewport.height - top - HISTORY_MARGIN);
  return {
    style: `left: ${left}px; top: ${top}px; width: ${width}px; max-height: ${maxHeight}px;`,
    bounds: {
      left: Math.min(button.left, left),
      right: Math.max(button.right, left + width),
      top: button.top,
      bottom: top,
    },
  };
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
