// Automation of the workspaces as a whole: a snapshot request.
import type { AutomationHandler, AutomationPage, RequestOf } from '../automation/handler';
import type { WorkspaceViews } from './workspace-views';

/** A snapshot of a workspace that shows nothing fails; pins are windows of their own. */
async function requireShownContent(workspace: string | null, page: AutomationPage<WorkspaceViews>): Promise<void> {
  const tab = page.activeTab();
  const shown = workspace ?? (tab === 'single' ? 'browse' : tab === 'compare' ? 'compare' : 'free-compare');
  if (shown === 'browse') {
    const browse = await page.reach('browse');
    if (browse.images.length === 0) throw new Error('Browse has no image to snapshot');
  } else if (shown === 'compare') {
    const compare = await page.reach('compare');
    if (compare.a.images.length === 0 && compare.b.images.length === 0) {
      throw new Error('Folder Compare has no image to snapshot');
    }
  } else if (shown === 'free-compare') {
    const board = await page.reach('board');
    if (board.items.length === 0) throw new Error('Free Compare has no image to snapshot');
  }
}

/** Accepts a snapshot of a workspace that shows something; no picture is written yet. */
export const acceptSnapshot: AutomationHandler<RequestOf<'snapshot'>, WorkspaceViews> = {
  workspace: (request) => request.workspace ?? null,
  async run(request, page) {
    await requireShownContent(request.workspace ?? null, page);
    return {
      message: 'Accepted Lumvexa snapshot request.',
      metrics: { active_tab: page.activeTab(), workspace: request.workspace ?? null },
      warnings: ['Snapshot visual export is not implemented yet.'],
    };
  },
};
