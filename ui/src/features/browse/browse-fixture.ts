// A Browse state against a fake host, for the Browse tests: folders "/a" of three images and "/b" of
// two, and pictures that "load" at once (jsdom loads no images) and remember the URLs asked for.

import { afterEach, beforeEach, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '$lib/fake-host';
import type { ImageFileEntry } from '$lib/records';
import type { BrowseServices } from './browse-state.svelte';

export const loadedUrls: string[] = [];
vi.mock('$lib/canvas', async (original) => ({
  ...(await original<typeof import('$lib/canvas')>()),
  loadImageWithReadability: async (path: string, buildUrl: (path: string) => string) => {
    const url = buildUrl(path);
    loadedUrls.push(url);
    if (url.includes('broken')) throw new Error('Image load failed');
    return { image: { naturalWidth: 40, naturalHeight: 30 } as HTMLImageElement, rgbReadable: true };
  },
}));

const { BrowseState } = await import('./browse-state.svelte');
export type Browse = InstanceType<typeof BrowseState>;

/** A Browse whose confirmation dialog declines and whose failures are only recorded. */
export const newBrowse = (services: Partial<BrowseServices> = {}): Browse =>
  new BrowseState({ confirm: vi.fn(async () => false), reportError: vi.fn(), ...services });

export function entry(folder: string, name: string, signature = `sig-${name}`): ImageFileEntry {
  return {
    path: `${folder}/${name}`,
    filename: name,
    file_size: 10,
    modified: 'Unknown',
    modified_unix_nanos: '1',
    content_signature: signature,
    is_symlink: false,
    symlink_target_path: null,
  };
}

export const A = ['a1.jpg', 'a2.jpg', 'a3.jpg'].map((name) => entry('/a', name));
export const B = ['b1.jpg', 'b2.jpg'].map((name) => entry('/b', name));

export type Handlers = Parameters<typeof installFakeHost>[0];

/** A host that lists "/a" and "/b", remembers no position and finds every file as listed. */
export function hostWith(handlers: Handlers = {}): FakeHost {
  return installFakeHost({
    scan_folder: ({ folder }) => (folder === '/a' ? A : folder === '/b' ? B : []),
    get_folder_position: () => null,
    add_history: () => null,
    set_folder_position: () => null,
    get_file_identity: ({ path }) => ({ content_signature: `sig-${String(path).split('/').pop()}` }),
    save_image_transform: () => null,
    ...handlers,
  });
}

export const flush = () => vi.advanceTimersByTimeAsync(0);

/** Each test of the calling file runs on fake timers with empty local storage and no host left over. */
export function useBrowseHost(): void {
  beforeEach(() => {
    vi.useFakeTimers();
    localStorage.clear();
    loadedUrls.length = 0;
  });
  afterEach(() => {
    vi.useRealTimers();
    delete window.lumvexaHost;
  });
}
