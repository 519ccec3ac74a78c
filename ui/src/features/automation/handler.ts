// What a feature writes to perform an automation request, and what it may ask of the main page
// while doing so. The shell's intake takes the requests and runs each through its command's handler.
import type { AutomationRequest } from '$lib/records';

export type AutomationCommand = AutomationRequest['command'];
export type RequestOf<C extends AutomationCommand> = Extract<AutomationRequest, { command: C }>;

/** What a request did: the message and figures of its result. */
export interface AutomationOutcome {
  message: string;
  metrics: Record<string, unknown>;
  warnings?: string[];
}

/** The main page as a handler sees it; `Views` names the workspace views the handler uses. */
export interface AutomationPage<Views> {
  /** The active tab, as results report it. */
  activeTab(): string;
  /** Switches to the tab that shows the workspace and answers its view once it is reachable. */
  open<K extends keyof Views>(workspace: K): Promise<NonNullable<Views[K]>>;
  /** The workspace's view once it is reachable; the tab stays as it is. */
  reach<K extends keyof Views>(workspace: K): Promise<NonNullable<Views[K]>>;
  pinMaxEdge(): number;
}

/** How a feature performs requests `R` of one command. */
export interface AutomationHandler<R extends AutomationRequest, Views> {
  /** The workspace the request concerns, as its result names it. */
  workspace(request: R): string | null;
  /** The request ends in a window of its own, for which the main window steps aside. */
  readonly ownWindow?: boolean;
  run(request: R, page: AutomationPage<Views>): Promise<AutomationOutcome>;
}

/** The text a failed request reports. */
export function errorMessage(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? '');
  return text || 'Unknown automation error';
}
