// Pairing by position: which indices a step moves in each page mode, and the texts that follow.

import type { PageMode } from '../settings/settings-state.svelte';

export interface PairIndices {
  indexA: number;
  indexB: number;
}

export interface PairCounts {
  countA: number;
  countB: number;
}

/** The nearest index of a list of `count` entries; 0 for an empty list. */
export function clampIndex(index: number, count: number): number {
  if (count <= 0) return 0;
  return Math.min(count - 1, Math.max(0, index));
}

const stepped = (index: number, count: number, delta: number) => (count === 0 ? 0 : clampIndex(index + delta, count));

/** The indices after a step by `delta` (+1 next, -1 previous); a step at an end stays put. */
export function stepPair(mode: PageMode, at: PairIndices, counts: PairCounts, delta: number): PairIndices {
  return {
    indexA: mode === 'b-only' ? at.indexA : stepped(at.indexA, counts.countA, delta),
    indexB: mode === 'a-only' ? at.indexB : stepped(at.indexB, counts.countB, delta),
  };
}

/** Whether a step by `delta` moves anything; the pair buttons follow it. */
export function canStepPair(mode: PageMode, at: PairIndices, counts: PairCounts, delta: number): boolean {
  const movable = (index: number, count: number) => count > 0 && (delta < 0 ? index > 0 : index < count - 1);
  const a = movable(at.indexA, counts.countA);
  const b = movable(at.indexB, counts.countB);
  if (mode === 'a-only') return a;
  if (mode === 'b-only') return b;
  return a || b;
}

/** The sibling folders of a side's folder, with the folder's place among them. */
export interface SiblingFolders {
  parent: string;
  folders: string[];
  currentIndex: number;
}

/** Whether both sides can move to their sibling folder `delta` away. */
export function canStepGroup(a: SiblingFolders | null, b: SiblingFolders | null, delta: number): boolean {
  const movable = (group: SiblingFolders | null) =>
    group !== null && group.folders[group.currentIndex + delta] !== undefined;
  return movable(a) && movable(b);
}

/** The folders of a directory step, or null when either side has no folder that way. */
export function groupStepTargets(
  a: SiblingFolders | null,
  b: SiblingFolders | null,
  delta: number,
): [string, string] | null {
  if (!canStepGroup(a, b, delta)) return null;
  return [a!.folders[a!.currentIndex + delta], b!.folders[b!.currentIndex + delta]];
}
