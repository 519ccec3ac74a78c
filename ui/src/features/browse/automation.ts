// Automation in Browse: a show request that names a folder.
import type { AutomationHandler, RequestOf } from '../automation/handler';

/** What the main page asks of the Browse view. */
export interface BrowseViewApi {
  readonly images: readonly unknown[];
  openPath(path: string): unknown;
  openFolderPath(folder: string): unknown;
}

/** A selected file of a shown folder: a bare name is joined onto the folder, a path stays as it is. */
export function joinSelect(folder: string, select: string): string {
  if (select.includes('/') || select.includes('\\')) return select;
  const separator = folder.includes('\\') ? '\\' : '/';
  return folder.replace(/[/\\]+$/, '') + separator + select;
}

/** Opens the folder, at its selected file when the request names one. */
export const showFolder: AutomationHandler<RequestOf<'show'>, { browse?: BrowseViewApi }> = {
  workspace: () => 'browse',
  async run(request, page) {
    if (!request.folder) throw new Error('show request has no image or folder');
    const browse = await page.open('browse');
    if (request.select) await browse.openPath(joinSelect(request.folder, request.select));
    else await browse.openFolderPath(request.folder);
    return {
      message: 'Opened Lumvexa Browse.',
      metrics: { active_tab: page.activeTab(), image: null, folder: request.folder },
    };
  },
};
