import { afterEach, describe, expect, it, vi } from 'vitest';
import { bestEffort } from './best-effort';

const failure = new Error('gone');
const fail = () => {
  throw failure;
};

describe('bestEffort', () => {
  afterEach(() => vi.restoreAllMocks());

  it.each([
    ['a promise', () => bestEffort(Promise.resolve(7), 'unused'), 7],
    ['a function', () => bestEffort(() => 7, 'unused'), 7],
    ['a function giving a promise', () => bestEffort(async () => 7, 'unused'), 7],
  ])('passes on what %s gives', async (_, run, expected) => {
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {});
    expect(await run()).toBe(expected);
    expect(debug).not.toHaveBeenCalled();
  });

  it.each([
    ['a rejected promise', () => bestEffort(Promise.reject(failure), 'why')],
    ['a function that throws', () => bestEffort(fail, 'why')],
    ['a function that throws before its promise', () => bestEffort((): Promise<void> => fail(), 'why')],
    ['a function whose promise rejects', () => bestEffort(async () => fail(), 'why')],
  ])('drops the failure of %s to null and logs why at debug level', async (_, run) => {
    const debug = vi.spyOn(console, 'debug').mockImplementation(() => {});
    expect(await run()).toBeNull();
    expect(debug.mock.calls).toEqual([['Dropped on purpose (why):', failure]]);
  });
});
