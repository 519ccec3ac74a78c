// The page-wide cache of image metadata. Callers that ask for one file version at the same time
// share one native call; failures are not remembered, so the next call asks again. What is kept is
// read reactively, so that a newer answer reaches everything that shows it.

import { SvelteMap } from 'svelte/reactivity';
import { bestEffort } from './best-effort';
import type { Size } from './canvas';
import { invoke } from './host';
import type { ImageMetadata } from './records';

const SEPARATOR = '\u0000';

function cacheKey(path: string, signature: string): string {
  return signature ? path + SEPARATOR + signature : path;
}

export class MetadataCache {
  #results = new SvelteMap<string, ImageMetadata>();
  #inFlight = new Map<string, Promise<ImageMetadata>>();

  /** The cached answer, or null; never asks the native side. */
  peek(path: string, signature = ''): ImageMetadata | null {
    return this.#results.get(cacheKey(path, signature)) ?? null;
  }

  load(path: string, signature = ''): Promise<ImageMetadata> {
    const key = cacheKey(path, signature);
    const cached = this.#results.get(key);
    if (cached) return Promise.resolve(cached);
    return this.#inFlight.get(key) ?? this.#ask(key, path);
  }

  /**
   * Asks anew, whatever is kept or on its way, and keeps this answer: the native side tells damaged
   * pixels once a decode of the file found them, which may be since the answer kept.
   */
  reload(path: string, signature = ''): Promise<ImageMetadata> {
    return this.#ask(cacheKey(path, signature), path);
  }

  #ask(key: string, path: string): Promise<ImageMetadata> {
    // The signature only keys the cache; the native side reads the file as it is now.
    const request = invoke('get_metadata', { path }).then(
      (metadata) => {
        // An invalidation or a newer request while the call ran drops its answer.
        if (this.#inFlight.get(key) === request) {
          this.#inFlight.delete(key);
          this.#results.set(key, metadata);
        }
        return metadata;
      },
      (error: unknown) => {
        if (this.#inFlight.get(key) === request) this.#inFlight.delete(key);
        throw error;
      },
    );
    this.#inFlight.set(key, request);
    return request;
  }

  /** Forgets every answer and request of the path, whatever its signature. */
  invalidate(path: string): void {
    const prefix = path + SEPARATOR;
    for (const map of [this.#results, this.#inFlight]) {
      for (const key of [...map.keys()]) {
        if (key === path || key.startsWith(prefix)) map.delete(key);
      }
    }
  }
}

const pageCache = new MetadataCache();

export const peekMetadata = (path: string, signature = '') => pageCache.peek(path, signature);
export const loadMetadata = (path: string, signature = '') => pageCache.load(path, signature);
export const reloadMetadata = (path: string, signature = '') => pageCache.reload(path, signature);
export const invalidateMetadata = (path: string) => pageCache.invalidate(path);

/**
 * The size a file version's metadata gives: the picture's size as shown, turned as the file's
 * orientation says, like every copy and file the asset scheme serves. Null when it has none or
 * cannot be read.
 */
export async function storedSize(path: string, signature: string): Promise<Size | null> {
  const metadata = await bestEffort(loadMetadata(path, signature), 'without a stored size the file itself gives its size');
  return metadata && metadata.width > 0 && metadata.height > 0 ? { width: metadata.width, height: metadata.height } : null;
}
