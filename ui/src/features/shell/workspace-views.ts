// What the shell asks of the three workspace views, and waiting for a view to be reachable.
import { tick } from 'svelte';
import type { CompareMode, PinSession } from '$lib/records';
import type { PinOptions } from '../pin/openers';

export interface BrowseViewApi {
  readonly images: readonly unknown[];
  openPath(path: string): unknown;
  openFolderPath(folder: string): unknown;
}

/** The mounted Browse view: what it pins comes from its canvas. */
export interface BrowsePinApi {
  /** The new pin, or null when nothing was pinned. */
  pinCurrentView(options: PinOptions): Promise<PinSession | null>;
}

export interface FolderCompareApi {
  readonly a: { readonly images: readonly unknown[] };
  readonly b: { readonly images: readonly unknown[] };
  openTemporaryPair(pathA: string, pathB: string, mode: CompareMode): Promise<void>;
  openDirectoriesForAutomation(
    dirA: string,
    dirB: string,
    mode: CompareMode,
  ): Promise<{ imagesA: readonly unknown[]; imagesB: readonly unknown[] }>;
  /** Pins pane A for "compare-a", else pane B; null when nothing was pinned. */
  pinCurrentSource(source: string, options: PinOptions): Promise<PinSession | null>;
}

export interface FreeCompareBoardApi {
  readonly items: readonly unknown[];
  addPaths(paths: string[]): unknown;
  /** Replaces the board's images. */
  replacePaths(paths: string[]): unknown;
  setSyncPan(enabled: boolean): void;
  /** "fit", "actual" or "center"; anything else does nothing. */
  applyView(view: unknown): void;
  firstImagePath(): string | null;
}

export interface WorkspaceViews {
  browse?: BrowseViewApi;
  browseView?: BrowsePinApi;
  compare?: FolderCompareApi;
  board?: FreeCompareBoardApi;
}

const WORKSPACE_NAMES = { browse: 'Browse', browseView: 'Browse', compare: 'Folder Compare', board: 'Free Compare' } as const;
const WORKSPACE_TRIES = 20;
const WORKSPACE_PAUSE_MS = 16;

/**
 * The view once it is reachable: up to 20 tries, each after an interface update and a short pause.
 * Fails with "<name> workspace is not ready".
 */
export async function waitForWorkspace<K extends keyof WorkspaceViews>(
  views: () => WorkspaceViews,
  key: K,
): Promise<NonNullable<WorkspaceViews[K]>> {
  for (let attempt = 1; ; attempt++) {
    const view = views()[key];
    if (view) return view;
    if (attempt === WORKSPACE_TRIES) break;
    await tick();
    await new Promise((resolve) => setTimeout(resolve, WORKSPACE_PAUSE_MS));
  }
  throw new Error(`${WORKSPACE_NAMES[key]} workspace is not ready`);
}
