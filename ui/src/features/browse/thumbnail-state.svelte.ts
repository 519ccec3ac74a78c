// Thumbnails of the Browse list, keyed by record signature: made nearest to the current image
// first, a few at a time, decoded off-screen before a row shows them.
import { SvelteMap } from 'svelte/reactivity';
import { bestEffort } from '$lib/best-effort';
import { recordSignature, thumbnailUrl } from '$lib/image-url';
import { reloadMetadata } from '$lib/metadata-cache';
import { prefetchThumbnails } from '$lib/prefetch';
import type { ImageFileEntry } from '$lib/records';

const CONCURRENCY = 3;

/** Decodes `url` in an off-screen image so that showing it does not wait for decoding. */
async function decodeAhead(url: string): Promise<void> {
  const image = new Image();
  image.decoding = 'async';
  const loaded = new Promise<void>((resolve, reject) => {
    image.onload = () => resolve();
    image.onerror = () => reject(new Error('thumbnail decode failed'));
  });
  image.src = url;
  try {
    await image.decode();
  } catch {
    await loaded;
  }
}

export class ThumbnailState {
  readonly #urls = new SvelteMap<string, string>();
  readonly #inFlight = new Map<string, number>();
  #generation = 0;
  #lastList: readonly ImageFileEntry[] | null = null;
  #lastCacheEnabled: boolean | null = null;
  #scheduled: ReturnType<typeof setTimeout> | undefined;

  /** The thumbnail URL of a record, or empty while there is none. */
  urlOf(record: ImageFileEntry): string {
    return this.#urls.get(recordSignature(record)) ?? '';
  }

  /** Starts a new prefetch run for the list around `current`; a run under way stops. */
  refresh(list: readonly ImageFileEntry[], current: number, cacheEnabled: boolean): void {
    const listChanged = list !== this.#lastList;
    if (!listChanged && list.length === 0 && cacheEnabled === this.#lastCacheEnabled) return;
    if (listChanged) {
      const kept = new Set(list.map(recordSignature));
      for (const key of [...this.#urls.keys()]) if (!kept.has(key)) this.#urls.delete(key);
    }
    if (this.#lastCacheEnabled !== null && cacheEnabled !== this.#lastCacheEnabled) {
      this.#inFlight.clear();
      this.#urls.clear();
    }
    this.#lastList = list;
    this.#lastCacheEnabled = cacheEnabled;
    const generation = ++this.#generation;
    clearTimeout(this.#scheduled);
    this.#scheduled = setTimeout(() => {
      void prefetchThumbnails({
        list,
        current,
        generation,
        inFlight: this.#inFlight,
        hasUrl: (key) => this.#urls.has(key),
        getPath: recordSignature,
        isCurrentGeneration: (candidate) => candidate === this.#generation,
        concurrency: CONCURRENCY,
        loadThumbnail: (key, runGeneration, record) => this.#load(key, runGeneration, record, cacheEnabled),
      });
    });
  }

  /** Forgets one file version, so that its next thumbnail is made anew. */
  forget(signature: string): void {
    this.#inFlight.delete(signature);
    this.#urls.delete(signature);
  }

  /** Makes runs under way stop. */
  supersede(): void {
    this.#generation++;
    clearTimeout(this.#scheduled);
  }

  clear(): void {
    this.supersede();
    this.#inFlight.clear();
    this.#urls.clear();
    this.#lastList = null;
  }

  async #load(key: string, generation: number, record: ImageFileEntry, cacheEnabled: boolean): Promise<void> {
    if (!record.path || !key || this.#urls.has(key)) return;
    try {
      const url = await thumbnailUrl(record.path, cacheEnabled);
      if (generation !== this.#generation || !url) return;
      await decodeAhead(url);
      if (generation === this.#generation) this.#urls.set(key, url);
    } catch {
      // Making it decoded the picture: the list hears whether that found its pixels damaged.
      void bestEffort(reloadMetadata(record.path, key), 'the row keeps the metadata it has');
    }
  }
}
