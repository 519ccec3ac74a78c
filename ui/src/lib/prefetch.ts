// Thumbnail prefetch: the current image and its neighbours first, a few loads at a time, stopped
// as soon as the caller starts a newer run.
import { bestEffort } from './best-effort';

/** The records in load order: current, then alternately before and after it out to `radius`, then the rest. */
export function prefetchOrder<T>(list: readonly T[], current: number, radius = 8): T[] {
  const length = list.length;
  if (length === 0) return [];
  const start = Number.isInteger(current) ? Math.min(Math.max(current, 0), length - 1) : 0;
  const taken = new Set<number>();
  const order: T[] = [];
  const take = (index: number) => {
    if (index >= 0 && index < length && !taken.has(index)) {
      taken.add(index);
      order.push(list[index]);
    }
  };
  take(start);
  for (let d = 1; d <= radius; d++) {
    take(start - d);
    take(start + d);
  }
  for (let index = 0; index < length; index++) take(index);
  return order;
}

export interface PrefetchRequest<T> {
  list: readonly T[];
  current: number;
  generation: number;
  /** Loads under way, shared between runs: key to the generation that started it. */
  inFlight: Map<string, number>;
  hasUrl: (key: string) => boolean;
  loadThumbnail: (key: string, generation: number, record: T) => Promise<unknown>;
  getPath?: (record: T) => string;
  isCurrentGeneration?: (generation: number) => boolean;
  concurrency?: number;
  neighborRadius?: number;
}

/** Completes when every worker has stopped: the list is done or the generation is no longer current. */
export async function prefetchThumbnails<T>(request: PrefetchRequest<T>): Promise<void> {
  const {
    list,
    generation,
    inFlight,
    hasUrl,
    loadThumbnail,
    getPath = (record: T) => (record as { path: string }).path,
    isCurrentGeneration = () => true,
    concurrency = 3,
    neighborRadius = 8,
  } = request;
  const order = prefetchOrder(list, request.current, neighborRadius);
  let position = 0;

  async function worker() {
    while (isCurrentGeneration(generation) && position < order.length) {
      const record = order[position++];
      const key = getPath(record);
      if (!key || hasUrl(key) || inFlight.get(key) === generation) continue;
      inFlight.set(key, generation);
      await bestEffort(loadThumbnail(key, generation, record), 'the loader reports its own failures; one bad file does not stop the others');
      if (inFlight.get(key) === generation) inFlight.delete(key);
    }
  }

  const workers = Math.min(Math.max(1, concurrency), order.length);
  await Promise.all(Array.from({ length: workers }, worker));
}
