// Automation on the Free Compare board: a show request that names an image, and board requests.
import { BOARD_CAPACITY } from '$lib/board-geometry';
import { invoke } from '$lib/host';
import { errorMessage, ignoredOptionWarnings, type AutomationHandler, type RequestOf } from '../automation/handler';
import { requireFolder, requireImageFile } from '../automation/paths';
import { pictureWarnings } from '../automation/pictures';
import type { ImageFailure } from '$lib/records';

/** What the main page asks of the Free Compare board. */
export interface FreeCompareBoardApi {
  readonly items: readonly unknown[];
  /** Answers how many of `paths`, from the first, found room on the board. */
  addPaths(paths: string[]): number;
  /** Replaces the board's images; answers how many found room. */
  replacePaths(paths: string[]): number;
  setSyncPan(enabled: boolean): void;
  /** "fit", "actual" or "center" for every tile; anything else does nothing. */
  applyView(view: unknown): void;
  /** Why the picture of each path cannot be shown, or null, once the board knows. */
  verdicts(paths: readonly string[]): Promise<ImageFailure | null>[];
}

/** The warnings of the pictures the board cannot show, among `paths` just put on it. */
const boardWarnings = (board: FreeCompareBoardApi, paths: readonly string[]) => pictureWarnings(paths, board.verdicts(paths));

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
      warnings: [
        ...ignoredOptionWarnings({ zoom: request.zoom !== null, select: request.select !== null }),
        ...(await boardWarnings(board, [request.image])),
      ],
    };
  },
};

/** The images a board request lays out: the named ones, else those of the folder up to its limit. */
async function boardPaths(request: RequestOf<'board'>): Promise<string[]> {
  if (request.images.length > 0) {
    for (const image of request.images) await requireImageFile(image);
    return request.images;
  }
  if (!request.folder) return [];
  await requireFolder(request.folder);
  return invoke('list_images_in_folders', { folders: [request.folder], limit: request.limit }).catch((error: unknown) => {
    throw new Error(`Could not list the images of ${request.folder}: ${errorMessage(error)}`);
  });
}

/**
 * Puts the named images on the board, else those of the folder. Every path is tested before the
 * board changes: one that is gone fails the request and leaves the board as it was. The answer
 * counts the images added and names those the board had no room for, and those it cannot show.
 */
export const fillBoard: AutomationHandler<RequestOf<'board'>, BoardViews> = {
  workspace: () => 'free-compare',
  async run(request, page) {
    const paths = await boardPaths(request);
    const board = await page.open('board');
    const added = request.replace ? board.replacePaths(paths) : board.addPaths(paths);
    if (typeof request.sync_pan === 'boolean') board.setSyncPan(request.sync_pan);
    board.applyView(request.view);
    const left = paths.slice(added);
    const warnings = ignoredOptionWarnings({
      snapshot: request.snapshot,
      limit: request.images.length > 0 && request.limit !== BOARD_CAPACITY,
    });
    if (left.length > 0) warnings.push(`Not added, the board holds at most ${BOARD_CAPACITY} images: ${left.join(', ')}`);
    warnings.push(...(await boardWarnings(board, paths.slice(0, added))));
    return {
      message: 'Opened Lumvexa Free Compare.',
      metrics: { active_tab: page.activeTab(), images_count: added, folder: request.folder ?? null },
      warnings,
    };
  },
};
