// Automation in Folder Compare: a pair of images, or two folders.
import type { CompareMode } from '$lib/records';
import { ignoredOptionWarnings, type AutomationHandler, type RequestOf } from '../automation/handler';
import { requireFolder, requireImageFile } from '../automation/paths';
import { pictureWarnings } from '../automation/pictures';
import type { ImageFailure } from '$lib/records';

/** What the main page asks of the Folder Compare view. */
export interface FolderCompareApi {
  readonly a: { readonly images: readonly unknown[] };
  readonly b: { readonly images: readonly unknown[] };
  openTemporaryPair(pathA: string, pathB: string, mode: CompareMode): Promise<void>;
  /** Why the pictures of sides A and B cannot be shown, or null, once each side knows. */
  verdicts(): Promise<ImageFailure | null>[];
  openDirectoriesForAutomation(
    dirA: string,
    dirB: string,
    mode: CompareMode,
  ): Promise<{ imagesA: readonly unknown[]; imagesB: readonly unknown[] }>;
}

type CompareViews = { compare?: FolderCompareApi };

/** The requested compare mode; side by side for any other word. */
export function compareModeOf(mode: unknown): CompareMode {
  return mode === 'difference' || mode === 'overlay' ? mode : 'side-by-side';
}

/** Opens two images as a pair; both must be there, tested before Folder Compare is opened. */
export const comparePair: AutomationHandler<RequestOf<'compare'>, CompareViews> = {
  workspace: () => 'compare',
  async run(request, page) {
    await requireImageFile(request.a_path);
    await requireImageFile(request.b_path);
    const compare = await page.open('compare');
    await compare.openTemporaryPair(request.a_path, request.b_path, compareModeOf(request.mode));
    return {
      message: 'Opened Lumvexa Folder Compare pair.',
      metrics: { active_tab: page.activeTab(), a_path: request.a_path, b_path: request.b_path, mode: request.mode },
      warnings: [
        ...ignoredOptionWarnings({
          metrics: request.metrics,
          board: request.board,
          snapshot: request.snapshot,
        }),
        ...(await pictureWarnings([request.a_path, request.b_path], compare.verdicts())),
      ],
    };
  },
};

/** Opens two folders side by side; both must be there. */
export const compareFolders: AutomationHandler<RequestOf<'dir-compare'>, CompareViews> = {
  workspace: () => 'compare',
  async run(request, page) {
    await requireFolder(request.a_dir);
    await requireFolder(request.b_dir);
    const compare = await page.open('compare');
    const { imagesA, imagesB } = await compare.openDirectoriesForAutomation(
      request.a_dir,
      request.b_dir,
      compareModeOf(request.mode),
    );
    return {
      message: 'Opened Lumvexa Folder Compare directories.',
      metrics: {
        active_tab: page.activeTab(),
        folder_a: request.a_dir,
        folder_b: request.b_dir,
        images_a_count: imagesA.length,
        images_b_count: imagesB.length,
        mode: request.mode,
      },
      warnings: ignoredOptionWarnings({
        pairing: request.pairing !== 'sequence',
        start: request.start !== 'first',
        summary: request.summary,
        snapshot: request.snapshot,
        limit: request.limit !== null,
      }),
    };
  },
};
