// Files and folders opened with the application from outside (launch arguments, a later launch):
// taken from the native queue one batch at a time and shown in Browse or Free Compare.
import { invoke } from '$lib/host';
import type { Tab } from './shell-state.svelte';
import type { WorkspaceViews } from './workspace-views';

const BOARD_LIMIT = 9;

function distinct(paths: readonly string[]): string[] {
  return [...new Set(paths.filter((path) => path !== ''))];
}

/** The folder part of a path, when the path has one that is not the root. */
function folderOf(path: string): string {
  const last = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return last > 0 ? path.slice(0, last) : '';
}

export interface ExternalOpenShell {
  /** Whether the legal terms are accepted; nothing is taken before. */
  accepted(): boolean;
  views(): WorkspaceViews;
  switchTab(tab: Tab): void;
}

export class ExternalOpenIntake {
  #busy = false;
  #again = false;
  readonly #shell: ExternalOpenShell;

  constructor(shell: ExternalOpenShell) {
    this.#shell = shell;
  }

  /** Takes the queue until it stays empty; an announcement during a drain makes it take once more. */
  async drain(): Promise<void> {
    if (!this.#shell.accepted()) return;
    if (this.#busy) {
      this.#again = true;
      return;
    }
    this.#busy = true;
    try {
      do {
        this.#again = false;
        const paths = await invoke('take_pending_external_open_paths').catch(() => [] as string[]);
        if (paths.length > 0) await this.route(paths);
      } while (this.#again);
    } finally {
      this.#busy = false;
    }
  }

  /**
   * Images of one folder open the first of them in Browse, images of several folders open in Free
   * Compare; folders alone open the first folder in Browse.
   */
  async route(paths: readonly string[]): Promise<void> {
    let classified;
    try {
      classified = await invoke('classify_external_paths', { paths: distinct(paths) });
    } catch {
      return;
    }
    const images = distinct(classified.images);
    const views = this.#shell.views();
    try {
      if (images.length === 0) {
        const [folder] = classified.folders;
        if (!folder) return;
        this.#shell.switchTab('single');
        await views.browse?.openFolderPath(folder);
        return;
      }
      const parents = new Set(images.map(folderOf).filter(Boolean));
      if (images.length === 1 || parents.size <= 1) {
        this.#shell.switchTab('single');
        await views.browse?.openPath(images[0]);
        return;
      }
      this.#shell.switchTab('multi');
      await views.board?.replacePaths(images.slice(0, BOARD_LIMIT));
    } catch (error) {
      console.warn('Failed to open paths from outside', error);
    }
  }
}
