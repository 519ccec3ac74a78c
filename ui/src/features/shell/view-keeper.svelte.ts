// The main page's view: the views of its workspaces, kept together and shown again together.
import { fieldsOf, type KeepsView } from '$lib/kept-view';
import type { ReportError } from '$lib/report-error';
import { keepView, takeKeptView } from '$lib/view-keeping.svelte';
import { readKeptBoardView, type KeptBoardView } from '../board/board-state.svelte';
import { readKeptBrowseView, type KeptBrowseView } from '../browse/browse-state.svelte';
import { readKeptCompareView, type KeptCompareView } from '../compare/folder-compare-state.svelte';

/** The workspaces whose views are kept; one that is missing keeps nothing. */
export interface KeptWorkspaces {
  browse?: KeepsView<KeptBrowseView>;
  compare?: KeepsView<KeptCompareView>;
  board?: KeepsView<KeptBoardView>;
}

export interface KeptView {
  browse: KeptBrowseView | null;
  compare: KeptCompareView | null;
  board: KeptBoardView | null;
}

/** A kept view read back; null when it shows nothing. */
export function readKeptView(value: unknown): KeptView | null {
  const fields = fieldsOf(value);
  if (!fields) return null;
  const kept = {
    browse: readKeptBrowseView(fields.browse),
    compare: readKeptCompareView(fields.compare),
    board: readKeptBoardView(fields.board),
  };
  return kept.browse || kept.compare || kept.board ? kept : null;
}

export class ViewKeeper {
  readonly #workspaces: () => KeptWorkspaces;
  readonly #reportError: ReportError;
  #stop: (() => void) | undefined;

  constructor(workspaces: () => KeptWorkspaces, reportError: ReportError) {
    this.#workspaces = workspaces;
    this.#reportError = reportError;
  }

  /**
   * Shows the view kept before the page's web process ended, when there is one; a folder or image
   * gone since then fails as it fails when opened by hand.
   */
  async restore(): Promise<void> {
    const kept = readKeptView(await takeKeptView());
    if (!kept) return;
    const { browse, compare, board } = this.#workspaces();
    await Promise.all([
      kept.browse && browse?.restoreView(kept.browse).catch((error: unknown) => this.#reportError(error, 'single.directoryLoadFailed')),
      kept.compare && compare?.restoreView(kept.compare),
      kept.board && board?.restoreView(kept.board),
    ]);
  }

  /** From now on the view is kept whenever it changes. */
  start(): void {
    this.#stop = keepView((): KeptView => {
      const { browse, compare, board } = this.#workspaces();
      return { browse: browse?.keptView ?? null, compare: compare?.keptView ?? null, board: board?.keptView ?? null };
    });
  }

  destroy(): void {
    this.#stop?.();
  }
}
