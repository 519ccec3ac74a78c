// Files and folders opened with the application from outside (launch arguments, a later launch):
// taken from the native queue one batch at a time and shown in Browse or Free Compare.
import { tick } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { invoke } from '$lib/host';
import type { ReportError } from '$lib/report-error';
import { AnnouncedDrain } from './announced-drain';
import { showMainWindow } from './main-window';
import type { Tab } from './shell-state.svelte';
import { waitForWorkspace, type WorkspaceViews } from './workspace-views';

const BOARD_LIMIT = 9;

function distinct(paths: readonly string[]): string[] {
  return [...new Set(paths.filter((path) => path !== ''))];
}

/** The folder part of a path, when the path has one that is not the root. */
function folderOf(path: string): string {
  const last = Math.max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
  return last > 0 ? path.slice(0, last) : '';
}

/** What work arriving from outside the main window needs of the main page. */
export interface MainPageAccess {
  /** Whether the legal terms are accepted; nothing is taken before. */
  accepted(): boolean;
  /** Whether the start-up sequence ended. */
  stateLoaded(): boolean;
  views(): WorkspaceViews;
  switchTab(tab: Tab): void;
  reportError: ReportError;
}

export class ExternalOpenIntake {
  readonly #page: MainPageAccess;
  readonly #drain: AnnouncedDrain;

  constructor(page: MainPageAccess) {
    this.#page = page;
    this.#drain = new AnnouncedDrain(page.accepted, async () => {
      const paths = (await bestEffort(invoke('take_pending_external_open_paths'), 'a queue that cannot be read counts as empty')) ?? [];
      if (paths.length > 0) await this.route(paths);
    });
  }

  /**
   * Takes the queue until it stays empty; an announcement during a drain makes it take once more.
   * A failed routing ends the drain and loses its batch: the main window comes forward and reports
   * it. Later paths wait for the next announcement.
   */
  async drain(): Promise<void> {
    try {
      await this.#drain.drain();
    } catch (error) {
      this.#page.reportError(error, 'app.externalOpenFailed');
      await showMainWindow();
    }
  }

  /**
   * Images of one folder open the first of them in Browse, images of several folders open in Free
   * Compare; folders alone open the first folder in Browse. Fails when the paths cannot be told
   * apart, when the view cannot open them and when the view never becomes ready.
   */
  async route(paths: readonly string[]): Promise<void> {
    if (!this.#page.stateLoaded()) await tick();
    const classified = await invoke('classify_external_paths', { paths: distinct(paths) });
    const images = distinct(classified.images);
    const views = this.#page.views;
    if (images.length === 0) {
      const [folder] = classified.folders;
      if (!folder) return;
      this.#page.switchTab('single');
      await (await waitForWorkspace(views, 'browse')).openFolderPath(folder);
    } else if (images.length === 1 || new Set(images.map(folderOf).filter(Boolean)).size <= 1) {
      this.#page.switchTab('single');
      await (await waitForWorkspace(views, 'browse')).openPath(images[0]);
    } else {
      this.#page.switchTab('multi');
      await (await waitForWorkspace(views, 'board')).replacePaths(images.slice(0, BOARD_LIMIT));
    }
    await showMainWindow();
  }
}
