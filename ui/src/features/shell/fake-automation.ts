// An automation intake for tests: a fake host with a queue and the ACKs it was handed, fake views,
// a page that switches tabs, and tables of requests with the results they must be answered with.
import { afterEach, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import type { TextKey } from '$lib/i18n';
import type { AutomationRequest, AutomationResult } from '$lib/records';
import { AutomationIntake } from './automation-intake';
import { fakeViews, type FakeViews } from './fake-views';
import type { Tab } from './shell-state.svelte';
import type { WorkspaceViews } from './workspace-views';

const COMMON = { json: true, wait: true, focus: true, output_dir: null, label: null };
/** The values the tool writes for options it was not given. */
const DEFAULTS: Record<string, Record<string, unknown>> = {
  show: { zoom: null },
  compare: { fit: true, snapshot: false, board: false, metrics: false },
  'dir-compare': { pairing: 'sequence', start: 'first', summary: false, snapshot: false, limit: null },
  board: { images: [], folder: null, limit: 9, append: true, replace: false, sync_pan: null, view: 'fit', snapshot: false },
};

/** A request with the common options, the tool's defaults and an ACK path named after its command. */
export function automationRequest(fields: Record<string, unknown>): AutomationRequest {
  const command = String(fields.command);
  return { ...COMMON, ...DEFAULTS[command], ack_path: `/acks/${command}.ack.json`, ...fields } as unknown as AutomationRequest;
}

interface Setup {
  queue?: AutomationRequest[][];
  views?: FakeViews;
  reachable?: boolean;
  extra?: Record<string, (args: Record<string, unknown>) => unknown>;
}

/** No host left behind after each test. */
export function setUpAutomationSpec(): void {
  afterEach(() => {
    vi.restoreAllMocks();
    delete window.lumvexaHost;
  });
}

export function automationIntake({ queue = [], views = fakeViews(), reachable = true, extra = {} }: Setup = {}) {
  const acks: { ackPath: string; result: AutomationResult }[] = [];
  const host = installFakeHost({
    take_pending_automation_requests: () => queue.shift() ?? [],
    complete_automation_request: (args) => {
      acks.push(args as (typeof acks)[number]);
      return null;
    },
    list_images_in_folders: () => ['/listed/1.jpg', '/listed/2.jpg'],
    save_clipboard_image_to_temp: () => '/cache/clipboard/clip-1.png',
    focus_app_process: () => null,
    check_path: () => null,
    'window:show': () => null,
    'window:show-unfocused': () => null,
    'window:focus': () => null,
    'window:hide': () => null,
    ...extra,
  });
  let tab: Tab = 'single';
  const reported: [unknown, TextKey][] = [];
  const run = new AutomationIntake({
    accepted: () => true,
    stateLoaded: () => true,
    views: () => (reachable ? views : ({} as WorkspaceViews)),
    switchTab: (next) => (tab = next),
    activeTab: () => tab,
    pinMaxEdge: () => 480,
    reportError: (error, fallback) => reported.push([error, fallback]),
  });
  return { host, run, views, acks, reported };
}

/** Name, request, workspace, message, metrics, the view calls to read and what they hold, warnings if any. */
export type SuccessCase = [
  string,
  Record<string, unknown>,
  string,
  string,
  Record<string, unknown>,
  (v: FakeViews) => unknown[][],
  unknown[],
  string[]?,
];

/** Each request succeeds with its result, makes its view calls and brings the main window forward. */
export function itSucceeds(cases: SuccessCase[]): void {
  it.each(cases)('%s', async (_, fields, workspace, message, metrics, calls, expectedCalls, warnings = []) => {
    const views = fakeViews({ browse: [{}] });
    const { run, acks, host } = automationIntake({ views });
    await run.run(automationRequest(fields));
    expect(acks).toHaveLength(1);
    const [{ ackPath, result }] = acks;
    expect(ackPath).toBe(`/acks/${String(fields.command)}.ack.json`);
    expect(result).toEqual({
      ok: true,
      command: fields.command,
      workspace,
      message,
      artifacts: [],
      metrics,
      warnings: fields.command === 'snapshot' ? ['Snapshot visual export is not implemented yet.'] : warnings,
      error_code: null,
      path: null,
    });
    expect(calls(views)).toEqual(expectedCalls);
    expect(host.callsOf('window:show')).toHaveLength(2);
  });
}

/** Name, request, workspace, the tab active at the failure, message, extra host commands. */
export type FailureCase = [string, Record<string, unknown>, string | null, string, string, Setup['extra']];

/** Each request fails with its message, with empty views. */
export function itFails(cases: FailureCase[]): void {
  it.each(cases)('%s', async (_, fields, workspace, tab, message, extra) => {
    const { run, acks } = automationIntake({ views: fakeViews(), extra });
    await run.run(automationRequest(fields));
    expect(acks[0].result).toEqual({
      ok: false,
      command: fields.command,
      workspace,
      message,
      artifacts: [],
      metrics: { active_tab: tab },
      warnings: [],
      error_code: 'frontend_error',
      path: null,
    });
  });
}
