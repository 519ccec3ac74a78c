// Paths opened with the application from outside: drained from the native queue once announced and
// shown in Browse (one image, or images of one folder, or a folder) or on the Free Compare board
// (images of several folders).

import { tick } from 'svelte';
import { BOARD_CAPACITY } from '$lib/board-geometry';
import { invoke } from '$lib/host';
import { parentFolder } from '$lib/paths';
import type { LegalState } from '../legal/legal-state.svelte';
import type { ShellState, Tab } from './shell-state.svelte';
import type { WorkspaceViews } from './workspace-views';

const WORKSPACE_TRIES = 20;
const WORKSPACE_PAUSE_MS = 16;

const unique = (paths: readonly string[]) => [...new Set(paths.filter((path) => path !== ''))];

/** The view once it is reachable; fails after 20 interface updates. */
export async function waitForWorkspace<T>(view: () => T | undefined, name: string): Promise<T> {
  for (let attempt = 1; ; attempt++) {
    const found = view();
    if (found) return found;
    if (attempt === WORKSPACE_TRIES) throw new Error(`${name} workspace is not ready`);
    await tick();
    await new Promise((resolve) => setTimeout(resolve, WORKSPACE_PAUSE_MS));
  }
}

export class ExternalOpenIntake {
  #legal: Pick<LegalState, 'accepted'>;
  #shell: Pick<ShellState, 'stateLoaded'>;
  #views: () => WorkspaceViews;
  #switchTab: (tab: Tab) => void;
  #busy = false;
  #again = false;

  constructor(
    legal: Pick<LegalState, 'accepted'>,
    shell: Pick<ShellState, 'stateLoaded'>,
    views: () => WorkspaceViews,
    switchTab: (tab: Tab) => void,
  ) {
    this.#legal = legal;
    this.#shell = shell;
    this.#views = views;
    this.#switchTab = switchTab;
  }

  /** Takes the queue until it is empty; an announcement during a drain makes it take once more. */
  async drain(): Promise<void> {
    if (!this.#legal.accepted) return;
    if (this.#busy) {
      this.#again = true;
      return;
    }
    this.#busy = true;
    try {
      do {
        this.#again = false;
        // A failed take counts as an empty queue.
        const paths = await invoke('take_pending_external_open_paths').catch(() => [] as string[]);
        if (paths.length > 0) await this.route(paths);
      } while (this.#again);
    } finally {
      this.#busy = false;
    }
  }

  async route(paths: readonly string[]): Promise<void> {
    if (!this.#shell.stateLoaded) await tick();
    let classified;
    try {
      classified = await invoke('classify_external_paths', { paths: unique(paths) });
    } catch {
      // Nothing can be shown of a batch that could not be classified.
      return;
    }
    const images = unique(classified.images);
    if (images.length === 0) {
      const [folder] = classified.folders;
      if (!folder) return;
      this.#switchTab('single');
      const browse = await waitForWorkspace(() => this.#views().browse, 'Browse');
      await browse.openFolderPath(folder);
      return;
    }
    const parents = new Set(images.map(parentFolder).filter((parent) => parent !== ''));
    if (images.length === 1 || parents.size <= 1) {
      this.#switchTab('single');
      const browse = await waitForWorkspace(() => this.#views().browse, 'Browse');
      await browse.openPath(images[0]);
      return;
    }
    this.#switchTab('multi');
    const board = await waitForWorkspace(() => this.#views().board, 'Free Compare');
    board.replacePaths(images.slice(0, BOARD_CAPACITY));
  }
}
