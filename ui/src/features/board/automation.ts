// Automation on the Free Compare board: a show request that names an image, and board requests.
import { BOARD_CAPACITY } from '$lib/board-geometry';
import { invoke } from '$lib/host';
import { errorMessage, ignoredOptionWarnings, type AutomationHandler, type RequestOf } from '../automation/handler';
import { requireImageFile } from '../automation/paths';

/** What the main page asks of the Free Compare board. */
export interface FreeCompareBoardApi {
  readonly items: readonly unknown[];
  addPaths(paths: string[]): unknown;
  /** Replaces the board's images. */
  replacePaths(paths: string[]): unknown;
  setSyncPan(enabled: boolean): void;
  /** "fit", "actual" or "center"; anything else does nothing. */
  applyView(view: unknown): void;
}

type BoardViews = { board?: FreeCompareBoardApi };

/** Shows the image alone on the board; the image must be there. */
export const showImage: AutomationHandler<RequestOf<'show'> & { image: string }, BoardViews> = {
  workspace: () => 'free-compare',
  async run(request, page) {
    await requireImageFile(request.image);
    const board = await page.open('board');
    board.replacePaths([request.image]);
    board.applyView(request.view);
    return {
      message: 'Opened Lumvexa Free Compare.',
      metrics: { active_tab: page.activeTab(), image: request.image, images_count: 1 },
      warnings: ignoredOptionWarnings({ zoom: request.zoom !== null }),
    };
  },
};

/**
 * Puts the named images on the board, else those of the folder (up to the request's limit or the
 * board's capacity); a folder that cannot be listed fails only when no images are named.
 */
export const fillBoard: AutomationHandler<RequestOf<'board'>, BoardViews> = {
  workspace: () => 'free-compare',
  async run(request, page) {
    const board = await page.open('board');
    const images = request.images ?? [];
    let paths = images;
    if (request.folder) {
      const listed = await invoke('list_images_in_folders', {
        folders: [request.folder],
        limit: request.limit ?? BOARD_CAPACITY,
      }).catch((error: unknown) => {
        if (images.length > 0) return [];
        throw new Error(`Could not list the images of ${request.folder}: ${errorMessage(error)}`);
      });
      if (images.length === 0) paths = listed;
    }
    if (request.replace) board.replacePaths(paths);
    else board.addPaths(paths);
    if (typeof request.sync_pan === 'boolean') board.setSyncPan(request.sync_pan);
    board.applyView(request.view);
    return {
      message: 'Opened Lumvexa Free Compare.',
      metrics: { active_tab: page.activeTab(), images_count: paths.length, folder: request.folder ?? null },
      warnings: ignoredOptionWarnings({ snapshot: request.snapshot }),
    };
  },
};
