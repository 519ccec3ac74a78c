import { describe, expect, it } from 'vitest';
import { canStepGroup, canStepPair, clampIndex, groupStepTargets, stepPair, type SiblingFolders } from './pairs';

type Walk = [number, number][];

/** Steps from `start` while the step is possible; returns every pair reached. */
function walk(mode: 'sync' | 'a-only' | 'b-only', start: [number, number], countA: number, countB: number, delta: number) {
  const counts = { countA, countB };
  let at = { indexA: start[0], indexB: start[1] };
  const seen: Walk = [];
  while (canStepPair(mode, at, counts, delta)) {
    at = stepPair(mode, at, counts, delta);
    seen.push([at.indexA, at.indexB]);
  }
  return seen;
}

describe('pair stepping', () => {
  it.each([
    ['sync, 3 against 5, next', 'sync', [0, 0], 3, 5, 1, [[1, 1], [2, 2], [2, 3], [2, 4]]],
    ['sync, 3 against 5, previous', 'sync', [2, 4], 3, 5, -1, [[1, 3], [0, 2], [0, 1], [0, 0]]],
    ['a-only stops at the last of A', 'a-only', [0, 0], 3, 5, 1, [[1, 0], [2, 0]]],
    ['b-only leaves A alone', 'b-only', [1, 0], 3, 5, 1, [[1, 1], [1, 2], [1, 3], [1, 4]]],
    ['sync with A empty moves B only', 'sync', [0, 0], 0, 3, 1, [[0, 1], [0, 2]]],
    ['sync with B empty moves A only', 'sync', [2, 0], 3, 0, -1, [[1, 0], [0, 0]]],
    ['both empty', 'sync', [0, 0], 0, 0, 1, []],
  ] as const)('%s', (_name, mode, start, countA, countB, delta, expected) => {
    expect(walk(mode, [...start], countA, countB, delta)).toEqual(expected);
  });

  it.each([
    ['a-only at the last of A', 'a-only', [2, 0], 1, false],
    ['a-only at the first of A', 'a-only', [0, 3], -1, false],
    ['b-only with B further on', 'b-only', [2, 3], 1, true],
    ['sync with only B further on', 'sync', [2, 3], 1, true],
  ] as const)('can step: %s', (_name, mode, [indexA, indexB], delta, expected) => {
    expect(canStepPair(mode, { indexA, indexB }, { countA: 3, countB: 5 }, delta)).toBe(expected);
  });

  it('makes a step at an end a no-op (keys step without the checks)', () => {
    expect(stepPair('a-only', { indexA: 2, indexB: 4 }, { countA: 3, countB: 5 }, 1)).toEqual({ indexA: 2, indexB: 4 });
    expect(stepPair('sync', { indexA: 0, indexB: 0 }, { countA: 3, countB: 0 }, -1)).toEqual({ indexA: 0, indexB: 0 });
  });

  it('clamps indices', () => {
    expect([clampIndex(7, 5), clampIndex(-1, 5), clampIndex(3, 0), clampIndex(2, 5)]).toEqual([4, 0, 0, 2]);
  });
});

describe('directory groups', () => {
  const group = (currentIndex: number, count = 3): SiblingFolders => ({
    parent: '/p',
    folders: Array.from({ length: count }, (_, i) => `/p/${i}`),
    currentIndex,
  });

  it.each([
    ['both in the middle', group(1), group(1), 1, ['/p/2', '/p/2']],
    ['both in the middle, back', group(1), group(1), -1, ['/p/0', '/p/0']],
    ['A at its last', group(2), group(0), 1, null],
    ['B at its first', group(1), group(0), -1, null],
    ['different places', group(0), group(1, 4), 1, ['/p/1', '/p/2']],
    ['one side without a group', group(1), null, 1, null],
  ] as const)('%s', (_name, a, b, delta, expected) => {
    expect(groupStepTargets(a, b, delta)).toEqual(expected);
    expect(canStepGroup(a, b, delta)).toBe(expected !== null);
  });
});
