// Workspace views for tests: every operation a mock, the lists empty unless given.
import { vi } from 'vitest';
import { BOARD_CAPACITY } from '$lib/board-geometry';
import type { ImageFailure, PinSession } from '$lib/records';
import type { PictureFailure } from '../browse/picture-state.svelte';
import type { PinSourceState } from '../pin/automation';

/** A pin session with only its id filled in. */
export function pin(pinId: string): PinSession {
  return { pinId } as PinSession;
}

type Fn = (...args: never[]) => unknown;

export function fakeViews(lists: { browse?: unknown[]; compareA?: unknown[]; compareB?: unknown[]; board?: unknown[] } = {}) {
  return {
    browse: {
      images: lists.browse ?? [],
      openPath: vi.fn(async (_path: string) => true),
      openFolderPath: vi.fn<Fn>(),
      applyView: vi.fn(async (_view: string) => {}),
      picture: { failure: null as PictureFailure | null },
    },
    browseView: {
      pinSource: vi.fn((): PinSourceState => 'ready'),
      pinCurrentView: vi.fn(async (_options: object): Promise<PinSession | null> => pin('p2')),
    },
    compare: {
      a: { images: lists.compareA ?? [] },
      b: { images: lists.compareB ?? [] },
      openTemporaryPair: vi.fn(async (_a: string, _b: string, _mode: string) => {}),
      // Both pictures show.
      verdicts: vi.fn((): Promise<ImageFailure | null>[] => [Promise.resolve(null), Promise.resolve(null)]),
      openDirectoriesForAutomation: vi.fn(async (_a: string, _b: string, _mode: string) => ({ imagesA: [] as unknown[], imagesB: [] as unknown[] })),
      pinCurrentSource: vi.fn(async (_source: string, _options: object): Promise<PinSession | null> => pin('p3')),
    },
    board: {
      items: lists.board ?? [],
      // An empty board: as many as it holds find room.
      addPaths: vi.fn((paths: string[]) => Math.min(paths.length, BOARD_CAPACITY)),
      replacePaths: vi.fn((paths: string[]) => Math.min(paths.length, BOARD_CAPACITY)),
      setSyncPan: vi.fn<(enabled: boolean) => void>(),
      applyView: vi.fn<(view: unknown) => void>(),
      firstImagePath: vi.fn((): string | null => null),
      // Every picture shows.
      verdicts: vi.fn((paths: readonly string[]): Promise<ImageFailure | null>[] => paths.map(() => Promise.resolve(null))),
    },
  };
}

export type FakeViews = ReturnType<typeof fakeViews>;
