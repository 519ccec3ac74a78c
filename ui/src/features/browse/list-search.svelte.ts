// The search of Browse's list: the text as typed, and the query the list follows a moment later.
import type { ImageFileEntry } from '$lib/records';

export const SEARCH_DELAY_MS = 200;

export class ListSearch {
  #text = $state('');
  #query = $state('');
  #timer: ReturnType<typeof setTimeout> | undefined;

  get text() {
    return this.#text;
  }

  /** Takes the search box's text; the query follows SEARCH_DELAY_MS after the last change, then `applied` runs. */
  type(text: string, applied: () => void): void {
    this.#text = text;
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => {
      this.#timer = undefined;
      this.#query = text;
      applied();
    }, SEARCH_DELAY_MS);
  }

  /** Empties the text and the query at once. */
  clear(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
    this.#text = '';
    this.#query = '';
  }

  /** The entries whose file names hold the query, ignoring case. */
  filter(entries: ImageFileEntry[]): ImageFileEntry[] {
    const needle = this.#query.trim().toLowerCase();
    if (!needle) return entries;
    return entries.filter((entry) => entry.filename.toLowerCase().includes(needle));
  }
}
