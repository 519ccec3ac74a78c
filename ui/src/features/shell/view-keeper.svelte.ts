// The main page's view kept with the native side, in memory only: sent as it changes, and taken
// back once when the page is loaded anew after its web process ended (a normal start finds none).
import { untrack } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { callHost } from '$lib/host';
import { fieldsOf, type KeepsView } from '$lib/kept-view';
import type { ReportError } from '$lib/report-error';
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
    const taken = await bestEffort(callHost('window:take-view'), 'the workspaces start empty, as at a normal start');
    const kept = readKeptView(taken);
    if (!kept) return;
    const { browse, compare, board } = this.#workspaces();
    await Promise.all([
      kept.browse && browse?.restoreView(kept.browse).catch((error: unknown) => this.#reportError(error, 'single.directoryLoadFailed')),
      kept.compare && compare?.restoreView(kept.compare),
      kept.board && board?.restoreView(kept.board),
    ]);
  }

  /**
   * From now on the view is kept whenever it changes, at once: a page may end at any moment, and
   * the changes of one update go together.
   */
  start(): void {
    let sent = '';
    this.#stop = $effect.root(() => {
      $effect(() => {
        const { browse, compare, board } = this.#workspaces();
        const view: KeptView = {
          browse: browse?.keptView ?? null,
          compare: compare?.keptView ?? null,
          board: board?.keptView ?? null,
        };
        const text = JSON.stringify(view);
        if (text === sent) return;
        sent = text;
        untrack(() =>
          bestEffort(
            callHost('window:keep-view', { view }),
            'a page loaded anew after its web process ended shows the view kept before this change',
          ),
        );
      });
    });
  }

  destroy(): void {
    this.#stop?.();
  }
}
