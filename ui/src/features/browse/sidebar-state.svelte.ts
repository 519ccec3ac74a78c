// Width and collapse state of the Browse sidebar, remembered in local storage.
import { bestEffort } from '$lib/best-effort';

export const SIDEBAR_DEFAULT_WIDTH = 320;
export const SIDEBAR_MIN_WIDTH = 300;
export const SIDEBAR_MAX_WIDTH = 420;
const WIDTH_KEY = 'lumvexa.single.sidebar.width';
const COLLAPSED_KEY = 'lumvexa.single.sidebar.collapsed';

/** A stored width text as a width in range; 320 for anything that is not a number. */
export function sidebarWidthFrom(stored: string | null): number {
  const value = stored === null || stored.trim() === '' ? NaN : Number(stored);
  if (!Number.isFinite(value)) return SIDEBAR_DEFAULT_WIDTH;
  return Math.min(SIDEBAR_MAX_WIDTH, Math.max(SIDEBAR_MIN_WIDTH, value));
}

function read(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function write(key: string, value: string): void {
  bestEffort(() => localStorage.setItem(key, value), 'without local storage the sidebar starts at its default next time');
}

export class SidebarState {
  #width = $state(sidebarWidthFrom(read(WIDTH_KEY)));
  #collapsed = $state(read(COLLAPSED_KEY) === '1');
  #resizing = $state(false);

  get collapsed() {
    return this.#collapsed;
  }
  get resizing() {
    return this.#resizing;
  }
  /** The shown width: 0 while collapsed. */
  get width() {
    return this.#collapsed ? 0 : this.#width;
  }

  setCollapsed(collapsed: boolean): void {
    if (collapsed === this.#collapsed) return;
    this.#collapsed = collapsed;
    this.#resizing = false;
    this.#store();
  }

  startResize(): void {
    if (!this.#collapsed) this.#resizing = true;
  }

  /** While resizing: the width follows the pointer's x position. */
  resizeTo(x: number): void {
    if (!this.#resizing) return;
    this.#width = sidebarWidthFrom(String(x));
    this.#store();
  }

  /** The splitter's arrow keys: a step wider or narrower. */
  nudge(delta: number): void {
    if (this.#collapsed) return;
    this.#width = sidebarWidthFrom(String(this.#width + delta));
    this.#store();
  }

  endResize(): void {
    this.#resizing = false;
  }

  #store(): void {
    write(WIDTH_KEY, String(this.#width));
    write(COLLAPSED_KEY, this.#collapsed ? '1' : '0');
  }
}
