// Workspace views for tests: every operation a mock, the lists empty unless given.
import { vi } from 'vitest';

type Fn = (...args: never[]) => unknown;

export function fakeViews(lists: { browse?: unknown[]; compareA?: unknown[]; compareB?: unknown[]; board?: unknown[] } = {}) {
  return {
    browse: { images: lists.browse ?? [], openPath: vi.fn<Fn>(), openFolderPath: vi.fn<Fn>() },
    compare: {
      a: { images: lists.compareA ?? [] },
      b: { images: lists.compareB ?? [] },
      openTemporaryPair: vi.fn(async (_a: string, _b: string, _mode: string) => {}),
      openDirectoriesForAutomation: vi.fn(async (_a: string, _b: string, _mode: string) => ({ imagesA: [] as unknown[], imagesB: [] as unknown[] })),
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
