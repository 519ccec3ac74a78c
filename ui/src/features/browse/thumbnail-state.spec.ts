import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ImageFileEntry } from '$lib/records';

// The thumbnail of a "broken" file cannot be made.
const reloaded = vi.hoisted(() => [] as [string, string][]);
vi.mock('$lib/image-url', async (original) => ({
  ...(await original<typeof import('$lib/image-url')>()),
  thumbnailUrl: async (path: string) => {
    if (path.includes('broken')) throw new Error('Cannot be decoded');
    return `asset://localhost${path}.thumb.jpg`;
  },
}));
vi.mock('$lib/metadata-cache', () => ({
  reloadMetadata: async (path: string, signature: string) => reloaded.push([path, signature]),
}));

const { ThumbnailState } = await import('./thumbnail-state.svelte');

afterEach(() => {
  reloaded.length = 0;
  vi.restoreAllMocks();
});

describe('a thumbnail that cannot be made', () => {
  it('has its file\'s metadata asked anew: making it decoded the picture', async () => {
    vi.useFakeTimers();
    const broken = { path: '/a/broken.png', filename: 'broken.png', content_signature: 'sig:broken' } as ImageFileEntry;
    const thumbnails = new ThumbnailState();
    thumbnails.refresh([broken], 0, true);
    await vi.runAllTimersAsync();
    vi.useRealTimers();
    expect(reloaded).toEqual([[broken.path, broken.content_signature]]);
    expect(thumbnails.urlOf(broken)).toBe('');
  });
});
