import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from './fake-host';
import { MetadataCache, storedSize } from './metadata-cache';
import type { ImageMetadata } from './records';

afterEach(() => {
  delete window.lumvexaHost;
  vi.restoreAllMocks();
});

const metadata = (path: string, width = 4) => ({ path, width, height: 3, format: 'PNG' }) as ImageMetadata;

/** A host whose get_metadata answers only when the test settles it. */
function deferredHost() {
  const pending: { path: string; resolve: (m: ImageMetadata) => void; reject: (e: Error) => void }[] = [];
  const host = installFakeHost({
    get_metadata: ({ path }) =>
      new Promise((resolve, reject) => pending.push({ path: path as string, resolve, reject })),
  });
  return { host, pending };
}

describe('MetadataCache', () => {
  it('shares one call between callers of one file version and caches the answer', async () => {
    const { host, pending } = deferredHost();
    const cache = new MetadataCache();
    const first = cache.load('/a.png', 's1');
    const second = cache.load('/a.png', 's1');
    const otherVersion = cache.load('/a.png', 's2');
    expect(host.callsOf('get_metadata')).toEqual([{ path: '/a.png' }, { path: '/a.png' }]);
    expect(cache.peek('/a.png', 's1')).toBeNull();
    pending[0].resolve(metadata('/a.png'));
    pending[1].resolve(metadata('/a.png', 8));
    expect(await first).toBe(await second);
    expect((await otherVersion).width).toBe(8);
    expect(cache.peek('/a.png', 's1')?.width).toBe(4);
    await cache.load('/a.png', 's1');
    expect(host.callsOf('get_metadata')).toHaveLength(2);
  });

  it('rejects every sharer of a failed call and asks again next time', async () => {
    const { host, pending } = deferredHost();
    const cache = new MetadataCache();
    const both = Promise.allSettled([cache.load('/a.png'), cache.load('/a.png')]);
    pending[0].reject(new Error('Image path does not exist.'));
    expect((await both).map((r) => r.status)).toEqual(['rejected', 'rejected']);
    expect(cache.peek('/a.png')).toBeNull();
    const retry = cache.load('/a.png');
    pending[1].resolve(metadata('/a.png'));
    await expect(retry).resolves.toMatchObject({ path: '/a.png' });
    expect(host.callsOf('get_metadata')).toHaveLength(2);
  });

  it('invalidates every version of exactly that path', async () => {
    installFakeHost({ get_metadata: ({ path }) => metadata(path as string) });
    const cache = new MetadataCache();
    await Promise.all([
      cache.load('/a/b.png'),
      cache.load('/a/b.png', 'x'),
      cache.load('/a/b.png.jpg'),
      cache.load('/a/b.png.jpg', 'x'),
    ]);
    cache.invalidate('/a/b.png');
    expect(cache.peek('/a/b.png')).toBeNull();
    expect(cache.peek('/a/b.png', 'x')).toBeNull();
    expect(cache.peek('/a/b.png.jpg')).not.toBeNull();
    expect(cache.peek('/a/b.png.jpg', 'x')).not.toBeNull();
  });

  it('does not cache an answer that was invalidated while in flight', async () => {
    const { host, pending } = deferredHost();
    const cache = new MetadataCache();
    const stale = cache.load('/a.png');
    cache.invalidate('/a.png');
    const fresh = cache.load('/a.png');
    expect(host.callsOf('get_metadata')).toHaveLength(2);
    pending[0].resolve(metadata('/a.png', 1));
    await stale;
    expect(cache.peek('/a.png')).toBeNull();
    // The newer request stays shared after the older one settled.
    const sharer = cache.load('/a.png');
    expect(host.callsOf('get_metadata')).toHaveLength(2);
    pending[1].resolve(metadata('/a.png', 2));
    expect(await sharer).toBe(await fresh);
    expect(cache.peek('/a.png')?.width).toBe(2);
  });

  it('asks anew on a reload and keeps the newest request\'s answer, while a load takes the kept one', async () => {
    const { host, pending } = deferredHost();
    const cache = new MetadataCache();
    await Promise.all([cache.load('/a.png', 's1'), pending[0].resolve(metadata('/a.png', 1))]);
    const older = cache.reload('/a.png', 's1');
    const newer = cache.reload('/a.png', 's1');
    const kept = cache.load('/a.png', 's1');
    expect(cache.peek('/a.png', 's1')?.width).toBe(1);
    pending[2].resolve(metadata('/a.png', 3));
    pending[1].resolve(metadata('/a.png', 2));
    expect((await older).width).toBe(2);
    expect((await kept).width).toBe(1);
    await newer;
    expect(cache.peek('/a.png', 's1')?.width).toBe(3);
    expect(host.callsOf('get_metadata')).toHaveLength(3);
  });
});

describe('storedSize', () => {
  it.each([
    ['/sized.png', { width: 4, height: 3 }],
    ['/sizeless.svg', null],
    ['/gone.png', null],
  ])('of %s is %j', async (path, expected) => {
    vi.spyOn(console, 'debug').mockImplementation(() => {});
    installFakeHost({
      get_metadata: ({ path }) => {
        if (path === '/gone.png') throw new Error('Image path does not exist.');
        return metadata(path as string, path === '/sizeless.svg' ? 0 : 4);
      },
    });
    expect(await storedSize(path, '')).toEqual(expected);
  });
});
