// Automation in Browse: a show request that names a folder.
import { ignoredOptionWarnings, type AutomationHandler, type RequestOf } from '../automation/handler';
import type { ViewMode } from '$lib/records';
import { requireFolder, requireImageFile } from '../automation/paths';
import { failureWarning } from '../automation/pictures';
import type { PictureFailure } from './picture-state.svelte';

/** What the main page asks of the Browse view. */
export interface BrowseViewApi {
  readonly images: readonly unknown[];
  /** Whether the file is among its folder's images. */
  openPath(path: string): Promise<boolean>;
  openFolderPath(folder: string): unknown;
  /** Shows the opened picture at the view once it is there. */
  applyView(view: ViewMode): Promise<void>;
  /** The picture shown, or why it cannot be. */
  readonly picture: { readonly failure: PictureFailure | null };
}

/** A selected file of a shown folder: a bare name is joined onto the folder, a path stays as it is. */
export function joinSelect(folder: string, select: string): string {
  if (select.includes('/') || select.includes('\\')) return select;
  const separator = folder.includes('\\') ? '\\' : '/';
  return folder.replace(/[/\\]+$/, '') + separator + select;
}

/**
 * Opens the folder, at its selected file when the request names one; either must be there, tested
 * before Browse is opened. The answer names the picture opened when it cannot be shown.
 */
export const showFolder: AutomationHandler<RequestOf<'show'>, { browse?: BrowseViewApi }> = {
  workspace: () => 'browse',
  async run(request, page) {
    if (!request.folder) throw new Error('show request has no image or folder');
    await requireFolder(request.folder);
    const selected = request.select ? joinSelect(request.folder, request.select) : null;
    if (selected) await requireImageFile(selected);
    const browse = await page.open('browse');
    if (selected) {
      if (!(await browse.openPath(selected))) throw new Error(`Image not found in its folder: ${selected}`);
    } else {
      await browse.openFolderPath(request.folder);
    }
    await browse.applyView(request.view);
    const failed = browse.picture.failure;
    return {
      message: 'Opened Lumvexa Browse.',
      metrics: { active_tab: page.activeTab(), image: null, folder: request.folder },
      warnings: [...ignoredOptionWarnings({ zoom: request.zoom !== null }), ...(failed ? [failureWarning(failed.path, failed.failure)] : [])],
    };
  },
};
