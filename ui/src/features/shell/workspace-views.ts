// The three workspace views as the main page reaches them, and waiting for a view to be reachable.
import { tick } from 'svelte';
import type { FreeCompareBoardApi } from '../board/automation';
import type { BrowseViewApi } from '../browse/automation';
import type { FolderCompareApi } from '../compare/automation';
import type { PinSourceViews } from '../pin/automation';
import type { Tab } from './shell-state.svelte';

/** The views by name. Each feature names what it asks of a view; a pin also reaches the others'. */
export type WorkspaceViews = PinSourceViews & {
  browse?: BrowseViewApi;
  compare?: FolderCompareApi;
  board?: FreeCompareBoardApi;
};

const WORKSPACE_NAMES = { browse: 'Browse', browseView: 'Browse', compare: 'Folder Compare', board: 'Free Compare' } as const;
/** The tab that shows each view. */
export const WORKSPACE_TABS: Record<keyof WorkspaceViews, Tab> = { browse: 'single', browseView: 'single', compare: 'compare', board: 'multi' };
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
