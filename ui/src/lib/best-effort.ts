// The one way a failure is dropped on purpose: the caller says why losing it does no harm.

function drop(why: string, error: unknown): null {
  console.debug(`Dropped on purpose (${why}):`, error);
  return null;
}

function isPromiseLike(value: unknown): value is PromiseLike<unknown> {
  return typeof (value as PromiseLike<unknown> | null)?.then === 'function';
}

/**
 * What `work` gives, or `null` when it fails: the failure is dropped for the reason `why`
 * names (logged at debug level). `work` is a promise, or a function that may throw or give a
 * promise that may reject.
 */
export function bestEffort<T>(work: PromiseLike<T>, why: string): Promise<T | null>;
export function bestEffort<T>(work: () => PromiseLike<T>, why: string): Promise<T | null> | null;
export function bestEffort<T>(work: () => T, why: string): T | null;
export function bestEffort(work: unknown, why: string): unknown {
  let result: unknown;
  try {
    result = typeof work === 'function' ? work() : work;
  } catch (error) {
    return drop(why, error);
  }
  return isPromiseLike(result) ? Promise.resolve(result).then(undefined, (error: unknown) => drop(why, error)) : result;
}
