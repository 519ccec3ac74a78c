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

/** What a request's result says of an option that was given but is not acted on, one text each. */
const IGNORED_OPTIONS = {
  zoom: '--zoom is not applied; the image is shown at the requested view.',
  metrics: '--metrics is not applied; no similarity figures are reported.',
  board: '--board is not applied; the pair opens in Folder Compare.',
  snapshot: '--snapshot is not applied; no picture is written.',
  pairing: '--pairing is not applied; the images are paired in sequence.',
  start: '--start is not applied; both folders open at their first images.',
  summary: '--summary is not applied; no summary is reported.',
  limit: '--limit is not applied; no image count limit is set.',
  select: '--select is not applied; it picks an image of --folder only.',
} as const;

/** The warnings of the options that `given` marks, in a fixed order. */
export function ignoredOptionWarnings(given: Partial<Record<keyof typeof IGNORED_OPTIONS, boolean>>): string[] {
  return Object.entries(IGNORED_OPTIONS)
    .filter(([option]) => given[option as keyof typeof IGNORED_OPTIONS])
    .map(([, text]) => text);
}

/** The text a failed request reports. */
export function errorMessage(error: unknown): string {
  const text = error instanceof Error ? error.message : String(error ?? '');
  return text || 'Unknown automation error';
}
