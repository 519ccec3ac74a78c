// Workspace views for tests: every operation a mock, the lists empty unless given.
import { vi } from 'vitest';
import type { PinSession } from '$lib/records';

/** A pin session with only its id filled in. */
export function pin(pinId: string): PinSession {
  return { pinId } as PinSession;
}

type Fn = (...args: never[]) => unknown;

export function fakeViews(lists: { browse?: unknown[]; compareA?: unknown[]; compareB?: unknown[]; board?: unknown[] } = {}) {
  return {
    browse: { images: lists.browse ?? [], openPath: vi.fn(async (_path: string) => true), openFolderPath: vi.fn<Fn>() },
    browseView: { pinCurrentView: vi.fn(async (_options: object): Promise<PinSession | null> => pin('p2')) },
    compare: {
      a: { images: lists.compareA ?? [] },
      b: { images: lists.compareB ?? [] },
      openTemporaryPair: vi.fn(async (_a: string, _b: string, _mode: string) => {}),
      openDirectoriesForAutomation: vi.fn(async (_a: string, _b: string, _mode: string) => ({ imagesA: [] as unknown[], imagesB: [] as unknown[] })),
      pinCurrentSource: vi.fn(async (_source: string, _options: object): Promise<PinSession | null> => pin('p3')),
    },
    board: {
      items: lists.board ?? [],
      addPaths: vi.fn<Fn>(),
      replacePaths: vi.fn<Fn>(),
      setSyncPan: vi.fn<(enabled: boolean) => void>(),
      applyView: vi.fn<(view: unknown) => void>(),
      firstImagePath: vi.fn((): string | null => null),
    },
  };
}

export type FakeViews = ReturnType<typeof fakeViews>;
