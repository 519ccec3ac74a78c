// Automation requests queued by the native side: taken in order, each performed in the workspaces
// or as a pin window and answered with its result before the next one starts.
import { tick } from 'svelte';
import { invoke } from '$lib/host';
import type { AutomationRequest, AutomationResult, CompareMode } from '$lib/records';
import { pinImageFile, type PinOptions } from '../pin/openers';
import { AnnouncedDrain } from '../shell/announced-drain';
import type { MainPageAccess } from '../shell/external-open';
import { hideMainWindow, showMainWindow } from '../shell/main-window';
import type { Tab } from '../shell/shell-state.svelte';
import { waitForWorkspace, type WorkspaceViews } from '../shell/workspace-views';

/** The board's capacity: a board folder is listed up to it when the request names no limit. */
export const BOARD_CAPACITY = 9;

type PinRequest = Extract<AutomationRequest, { command: 'pin' }>;

export interface ExecutorPage extends MainPageAccess {
  activeTab(): Tab;
  pinMaxEdge(): number;
}

/** What a request did: the message and figures of its result. */
interface Outcome {
  message: string;
  metrics: Record<string, unknown>;
  warnings?: string[];
}

/** The workspace a request concerns, as its result names it. */
export function workspaceOf(request: AutomationRequest): string | null {
  switch (request.command) {
    case 'show':
      return request.image ? 'free-compare' : 'browse';
    case 'compare':
    case 'dir-compare':
      return 'compare';
    case 'board':
      return 'free-compare';
    case 'pin':
      return 'pin';
    case 'snapshot':
      return request.workspace ?? null;
    default:
      return null;
  }
}

/** The requested compare mode; side by side for any other word. */
export function compareModeOf(mode: unknown): CompareMode {
  return mode === 'difference' || mode === 'overlay' ? mode : 'side-by-side';
}

/** A selected file of a shown folder: a bare name is joined onto the folder, a path stays as it is. */
export function joinSelect(folder: string, select: string): string {
  if (select.includes('/') || select.includes('\\')) return select;
  const separator = folder.includes('\\') ? '\\' : '/';
  return folder.replace(/[/\\]+$/, '') + separator + select;
}

/** The last non-empty part of a path; the whole path when there is none. */
export function fileName(path: string): string {
  return path.split(/[/\\]/).filter(Boolean).pop() ?? path;
}

function errorMessage(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? '');
  return text || 'Unknown automation error';
}

function pinOptionsOf(request: PinRequest, maxEdge: number): PinOptions {
  return {
    position: request.position,
    size: request.size ?? null,
    opacity: request.opacity,
    alwaysOnTop: request.always_on_top,
    focus: request.focus !== false,
    maxEdge,
  };
}

export class AutomationExecutor {
  readonly #page: ExecutorPage;
  readonly #drain: AnnouncedDrain;

  constructor(page: ExecutorPage) {
    this.#page = page;
    this.#drain = new AnnouncedDrain(page.accepted, async () => {
      const requests = await invoke('take_pending_automation_requests').catch(() => [] as AutomationRequest[]);
      for (const request of requests) await this.run(request);
    });
  }

  /** Takes the queue until it stays empty, running each request in turn. */
  drain(): Promise<void> {
    return this.#drain.drain();
  }

  /** Runs one request and, when someone waits for it, answers it. */
  async run(request: AutomationRequest): Promise<void> {
    console.info('[automation] request start', request);
    let result: AutomationResult;
    try {
      const outcome = await this.#execute(request);
      result = {
        ok: true,
        command: request.command,
        workspace: workspaceOf(request),
        message: outcome.message,
        artifacts: [],
        metrics: outcome.metrics,
        warnings: outcome.warnings ?? [],
        error_code: null,
        path: null,
      };
      console.info('[automation] request complete', result);
    } catch (error) {
      result = {
        ok: false,
        command: request.command,
        workspace: workspaceOf(request),
        message: errorMessage(error),
        artifacts: [],
        metrics: { active_tab: this.#page.activeTab() },
        warnings: [],
        error_code: 'frontend_error',
        path: null,
      };
      console.warn('[automation] request failed', request, error);
    }
    const ackPath = request.ack_path;
    if (typeof ackPath !== 'string' || ackPath === '') return;
    try {
      await invoke('complete_automation_request', { ackPath, result });
    } catch (error) {
      console.warn('[automation] failed to write ACK', request.command, error);
    }
  }

  async #execute(request: AutomationRequest): Promise<Outcome> {
    if (!this.#page.stateLoaded()) await tick();
    if (request.command === 'pin') {
      // The pin window takes over: the main window steps aside.
      const outcome = await this.#pin(request);
      await hideMainWindow();
      if (request.focus !== false) await invoke('focus_app_process').catch(() => undefined);
      return outcome;
    }
    await showMainWindow();
    const outcome = await this.#perform(request);
    await showMainWindow();
    return outcome;
  }

  #workspace<K extends keyof WorkspaceViews>(key: K) {
    return waitForWorkspace(this.#page.views, key);
  }

  async #perform(request: Exclude<AutomationRequest, PinRequest>): Promise<Outcome> {
    const page = this.#page;
    switch (request.command) {
      case 'show': {
        if (request.image) {
          this.#page.switchTab('multi');
          const board = await this.#workspace('board');
          board.replacePaths([request.image]);
          board.applyView(request.view);
          return {
            message: 'Opened Lumvexa Free Compare.',
            metrics: { active_tab: page.activeTab(), image: request.image, images_count: 1 },
          };
        }
        if (!request.folder) throw new Error('show request has no image or folder');
        this.#page.switchTab('single');
        const browse = await this.#workspace('browse');
        if (request.select) await browse.openPath(joinSelect(request.folder, request.select));
        else await browse.openFolderPath(request.folder);
        return {
          message: 'Opened Lumvexa Browse.',
          metrics: { active_tab: page.activeTab(), image: null, folder: request.folder },
        };
      }
      case 'compare': {
        this.#page.switchTab('compare');
        const compare = await this.#workspace('compare');
        await compare.openTemporaryPair(request.a_path, request.b_path, compareModeOf(request.mode));
        return {
          message: 'Opened Lumvexa Folder Compare pair.',
          metrics: { active_tab: page.activeTab(), a_path: request.a_path, b_path: request.b_path, mode: request.mode },
        };
      }
      case 'dir-compare': {
        this.#page.switchTab('compare');
        const compare = await this.#workspace('compare');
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
        };
      }
      case 'board': {
        this.#page.switchTab('multi');
        const board = await this.#workspace('board');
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
        };
      }
      case 'snapshot': {
        await this.#requireShownContent(request.workspace ?? null);
        return {
          message: 'Accepted Lumvexa snapshot request.',
          metrics: { active_tab: page.activeTab(), workspace: request.workspace ?? null },
          warnings: ['Snapshot visual export is not implemented yet.'],
        };
      }
      default:
        throw new Error(`Unsupported automation command: ${(request as { command: string }).command}`);
    }
  }

  /** A snapshot of a workspace that shows nothing fails; pins are windows of their own. */
  async #requireShownContent(workspace: string | null): Promise<void> {
    const tab = this.#page.activeTab();
    const shown =
      workspace ?? (tab === 'single' ? 'browse' : tab === 'compare' ? 'compare' : 'free-compare');
    if (shown === 'browse') {
      const browse = await this.#workspace('browse');
      if (browse.images.length === 0) throw new Error('Browse has no image to snapshot');
    } else if (shown === 'compare') {
      const compare = await this.#workspace('compare');
      if (compare.a.images.length === 0 && compare.b.images.length === 0) {
        throw new Error('Folder Compare has no image to snapshot');
      }
    } else if (shown === 'free-compare') {
      const board = await this.#workspace('board');
      if (board.items.length === 0) throw new Error('Free Compare has no image to snapshot');
    }
  }

  async #pin(request: PinRequest): Promise<Outcome> {
    const page = this.#page;
    const options = pinOptionsOf(request, page.pinMaxEdge());
    if (request.image) {
      await pinImageFile(request.image, fileName(request.image), 'single', options);
      return { message: 'Pinned image in Lumvexa.', metrics: { image: request.image } };
    }
    if (request.clipboard) {
      const path = await invoke('save_clipboard_image_to_temp').catch(() => null);
      if (!path) throw new Error('No clipboard image was available to pin');
      await pinImageFile(path, fileName(path), 'single', options);
      return { message: 'Pinned clipboard image in Lumvexa.', metrics: { image: path } };
    }
    const source = request.source ?? 'browse';
    if (source === 'compare-a' || source === 'compare-b' || source === 'compare-result') {
      this.#page.switchTab('compare');
      const compare = await this.#workspace('compare');
      // A pane with nothing shown, or a pin window that failed, pins nothing; the view says why.
      if (!(await compare.pinCurrentSource(source, options))) throw new Error('Nothing in Folder Compare could be pinned');
      return { message: 'Pinned current Lumvexa compare view.', metrics: { source } };
    }
    if (source === 'free-compare') {
      this.#page.switchTab('multi');
      const board = await this.#workspace('board');
      const image = board.firstImagePath();
      if (!image) throw new Error('Free Compare has no image to pin');
      const session = await pinImageFile(image, fileName(image), 'free-compare', options);
      return {
        message: 'Pinned current Lumvexa Free Compare image.',
        metrics: { source, image, pin_id: session.pinId },
      };
    }
    this.#page.switchTab('single');
    const browse = await this.#workspace('browseView');
    if (!(await browse.pinCurrentView(options))) throw new Error('Nothing in Browse could be pinned');
    return { message: 'Pinned the current Lumvexa view.', metrics: { source } };
  }
}
