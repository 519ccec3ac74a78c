import { describe, expect, it } from 'vitest';
import { prefetchOrder, prefetchThumbnails } from './prefetch';

const indexes = (length: number) => Array.from({ length }, (_, i) => i);

describe('prefetchOrder', () => {
  it.each([
    [0, indexes(20)],
    [10, [10, 9, 11, 8, 12, 7, 13, 6, 14, 5, 15, 4, 16, 3, 17, 2, 18, 0, 1, 19]],
    [99, [19, 18, 17, 16, 15, 14, 13, 12, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10]],
    [-3, indexes(20)],
    [2.5, indexes(20)],
    [Number.NaN, indexes(20)],
  ])('of 20 records from %s', (current, expected) => {
    expect(prefetchOrder(indexes(20), current, 8)).toEqual(expected);
  });

  it('is empty for an empty list', () => {
    expect(prefetchOrder([], 0)).toEqual([]);
  });
});

/** A loader whose loads finish only when the test says so. */
function manualLoader() {
  const started: string[] = [];
  const finish = new Map<string, () => void>();
  let running = 0;
  let peak = 0;
  const loadThumbnail = (key: string) =>
    new Promise<void>((resolve) => {
      started.push(key);
      peak = Math.max(peak, ++running);
      finish.set(key, () => {
        running--;
        resolve();
      });
    });
  return { started, finish, loadThumbnail, peak: () => peak };
}

const tick = () => new Promise((resolve) => setTimeout(resolve));
const records = (n: number) => indexes(n).map((i) => ({ path: `/p/${i}.png` }));

describe('prefetchThumbnails', () => {
  it('completes at once for an empty list', async () => {
    await prefetchThumbnails({ list: [], current: 0, generation: 1, inFlight: new Map(), hasUrl: () => false, loadThumbnail: async () => {} });
  });

  it('loads nearest first, a bounded number at a time, skipping known and in-flight keys', async () => {
    const loader = manualLoader();
    const inFlight = new Map([['/p/3.png', 1]]);
    const run = prefetchThumbnails({
      list: records(8),
      current: 4,
      generation: 1,
      inFlight,
      hasUrl: (key) => key === '/p/5.png',
      loadThumbnail: loader.loadThumbnail,
      neighborRadius: 2,
    });
    await tick();
    expect(loader.started).toEqual(['/p/4.png', '/p/2.png', '/p/6.png']);
    expect([...inFlight.keys()].sort()).toEqual(['/p/2.png', '/p/3.png', '/p/4.png', '/p/6.png']);
    while (loader.finish.size) {
      const [key, done] = loader.finish.entries().next().value!;
      loader.finish.delete(key);
      done();
      await tick();
    }
    await run;
    expect(loader.started).toEqual(['/p/4.png', '/p/2.png', '/p/6.png', '/p/0.png', '/p/1.png', '/p/7.png']);
    expect(loader.peak()).toBe(3);
    // Only the key an older generation started is still marked.
    expect([...inFlight]).toEqual([['/p/3.png', 1]]);
  });

  it('uses one worker for concurrency 0 and keeps going after a failed load', async () => {
    const started: string[] = [];
    let running = 0;
    let peak = 0;
    await prefetchThumbnails({
      list: records(4),
      current: 0,
      generation: 1,
      inFlight: new Map(),
      hasUrl: () => false,
      concurrency: 0,
      loadThumbnail: async (key) => {
        started.push(key);
        peak = Math.max(peak, ++running);
        await tick();
        running--;
        if (key === '/p/1.png') throw new Error('broken');
      },
    });
    expect(started).toHaveLength(4);
    expect(peak).toBe(1);
  });

  it('stops taking records once its generation is no longer current', async () => {
    const loader = manualLoader();
    let current = 1;
    const run = prefetchThumbnails({
      list: records(10),
      current: 0,
      generation: 1,
      inFlight: new Map(),
      hasUrl: () => false,
      isCurrentGeneration: (generation) => generation === current,
      loadThumbnail: loader.loadThumbnail,
      concurrency: 2,
    });
    await tick();
    current = 2;
    for (const done of loader.finish.values()) done();
    await run;
    expect(loader.started).toEqual(['/p/0.png', '/p/1.png']);
  });

  it('keys records with getPath and skips empty keys', async () => {
    const keys: string[] = [];
    await prefetchThumbnails({
      list: [{ path: '/a', sig: 'A' }, { path: '/b', sig: '' }],
      current: 0,
      generation: 1,
      inFlight: new Map(),
      hasUrl: () => false,
      getPath: (record) => record.sig,
      loadThumbnail: async (key, _generation, record) => void keys.push(`${key}=${record.path}`),
    });
    expect(keys).toEqual(['A=/a']);
  });
});
