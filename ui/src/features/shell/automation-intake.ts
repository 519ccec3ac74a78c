// Automation requests queued by the native side: taken in order, each performed by its command's
// handler and answered with its result before the next one starts.
import { tick } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { invoke } from '$lib/host';
import type { AutomationRequest, AutomationResult } from '$lib/records';
import {
  errorMessage,
  type AutomationCommand,
  type AutomationHandler,
  type AutomationOutcome,
  type AutomationPage,
  type RequestOf,
} from '../automation/handler';
import { fillBoard, showImage } from '../board/automation';
import { showFolder } from '../browse/automation';
import { compareFolders, comparePair } from '../compare/automation';
import { openPin } from '../pin/automation';
import { AnnouncedDrain } from './announced-drain';
import { acceptSnapshot } from './automation';
import type { MainPageAccess } from './external-open';
import { hideMainWindow, showMainWindow } from './main-window';
import type { Tab } from './shell-state.svelte';
import { WORKSPACE_TABS, waitForWorkspace, type WorkspaceViews } from './workspace-views';

type Handler<R extends AutomationRequest> = AutomationHandler<R, WorkspaceViews>;

/** A command that two features share: `choose` picks the handler of each request. */
function routed<R extends AutomationRequest>(choose: (request: R) => Handler<R>): Handler<R> {
  return {
    workspace: (request) => choose(request).workspace(request),
    run: (request, page) => choose(request).run(request, page),
  };
}

const HANDLERS: { [C in AutomationCommand]: Handler<RequestOf<C>> } = {
  show: routed((request) => (request.image ? showImage : showFolder)),
  compare: comparePair,
  'dir-compare': compareFolders,
  board: fillBoard,
  pin: openPin,
  snapshot: acceptSnapshot,
};

/** The handler of the request's command; none for a command this page does not know. */
function handlerOf(request: AutomationRequest): Handler<AutomationRequest> | undefined {
  return Object.hasOwn(HANDLERS, request.command) ? HANDLERS[request.command] : undefined;
}

export interface AutomationIntakePage extends MainPageAccess {
  activeTab(): Tab;
  pinMaxEdge(): number;
}

export class AutomationIntake {
  readonly #page: AutomationIntakePage;
  readonly #handlerPage: AutomationPage<WorkspaceViews>;
  readonly #drain: AnnouncedDrain;

  constructor(page: AutomationIntakePage) {
    this.#page = page;
    this.#handlerPage = {
      activeTab: () => page.activeTab(),
      open: (workspace) => {
        page.switchTab(WORKSPACE_TABS[workspace]);
        return waitForWorkspace(page.views, workspace);
      },
      reach: (workspace) => waitForWorkspace(page.views, workspace),
      pinMaxEdge: () => page.pinMaxEdge(),
    };
    this.#drain = new AnnouncedDrain(page.accepted, async () => {
      const requests = (await bestEffort(invoke('take_pending_automation_requests'), 'a queue that cannot be read counts as empty')) ?? [];
      for (const request of requests) await this.run(request);
    });
  }

  /** Takes the queue until it stays empty, running each request in turn. */
  drain(): Promise<void> {
    return this.#drain.drain();
  }

  /**
   * Runs one request and answers it when someone waits for it; else a failure is reported by the
   * main window, brought forward.
   */
  async run(request: AutomationRequest): Promise<void> {
    const handler = handlerOf(request);
    const workspace = handler?.workspace(request) ?? null;
    let result: AutomationResult;
    let failure: unknown;
    try {
      const outcome = await this.#perform(request, handler);
      result = {
        ok: true,
        command: request.command,
        workspace,
        message: outcome.message,
        artifacts: [],
        metrics: outcome.metrics,
        warnings: outcome.warnings ?? [],
        error_code: null,
        path: null,
      };
    } catch (error) {
      failure = error;
      result = {
        ok: false,
        command: request.command,
        workspace,
        message: errorMessage(error),
        artifacts: [],
        metrics: { active_tab: this.#page.activeTab() },
        warnings: [],
        error_code: 'frontend_error',
        path: null,
      };
    }
    const ackPath = request.ack_path;
    if (typeof ackPath !== 'string' || ackPath === '') {
      if (!result.ok) {
        this.#page.reportError(failure, 'app.automationRequestFailed');
        await showMainWindow(request.focus !== false);
      }
      return;
    }
    try {
      await invoke('complete_automation_request', { ackPath, result });
    } catch (error) {
      // The request has ended all the same, answered with this failure where its ACK can be written.
      this.#page.reportError(error, 'app.automationAnswerFailed');
    }
  }

  /**
   * A request with a window of its own has the main window step aside; any other brings it
   * forward, or with focus false only shows it.
   */
  async #perform(request: AutomationRequest, handler: Handler<AutomationRequest> | undefined): Promise<AutomationOutcome> {
    if (!this.#page.stateLoaded()) await tick();
    if (handler?.ownWindow) {
      const outcome = await handler.run(request, this.#handlerPage);
      await hideMainWindow();
      if (request.focus !== false) await bestEffort(invoke('focus_app_process'), 'the new window still opens, only without the focus');
      return outcome;
    }
    const focus = request.focus !== false;
    await showMainWindow(focus);
    if (!handler) throw new Error(`Unsupported automation command: ${request.command}`);
    const outcome = await handler.run(request, this.#handlerPage);
    await showMainWindow(focus);
    return outcome;
  }
}
