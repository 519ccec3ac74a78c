import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import type { AutomationRequest, AutomationResult } from '$lib/records';
import type { Tab } from '../shell/shell-state.svelte';
import { fakeViews, pin } from '../shell/fake-views';
import type { WorkspaceViews } from '../shell/workspace-views';
import { pinImageFile } from '../pin/openers';
import { AutomationExecutor, fileName, joinSelect } from './executor';

vi.mock('../pin/openers', () => ({ pinImageFile: vi.fn() }));
const pinFile = vi.mocked(pinImageFile);

const COMMON = { json: true, wait: true, focus: true, output_dir: null, label: null, options: null };

function request(fields: Record<string, unknown>): AutomationRequest {
  return { ...COMMON, ack_path: `/acks/${String(fields.command)}.ack.json`, ...fields } as unknown as AutomationRequest;
}

interface Setup {
  queue?: AutomationRequest[][];
  views?: ReturnType<typeof fakeViews>;
  reachable?: boolean;
  extra?: Record<string, (args: Record<string, unknown>) => unknown>;
}

function executor({ queue = [], views = fakeViews(), reachable = true, extra = {} }: Setup = {}) {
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
    'window:show': () => null,
    'window:focus': () => null,
    'window:hide': () => null,
    ...extra,
  });
  let tab: Tab = 'single';
  pinFile.mockReset().mockResolvedValue(pin('p1'));
  const run = new AutomationExecutor({
    accepted: () => true,
    stateLoaded: () => true,
    views: () => (reachable ? views : ({} as WorkspaceViews)),
    switchTab: (next) => (tab = next),
    activeTab: () => tab,
    pinMaxEdge: () => 480,
  });
  return { host, run, views, acks };
}

beforeEach(() => {
  vi.spyOn(console, 'info').mockImplementation(() => {});
  vi.spyOn(console, 'warn').mockImplementation(() => {});
});

afterEach(() => {
  vi.restoreAllMocks();
  delete window.lumvexaHost;
});

describe('draining automation requests', () => {
  it('takes exactly once more when two announcements arrive during one drain', async () => {
    const { host, run, acks } = executor({
      queue: [[request({ command: 'snapshot', workspace: 'pin' })], [request({ command: 'snapshot', workspace: 'pin' })]],
    });
    const first = run.drain();
    void run.drain();
    void run.drain();
    await first;
    expect(host.callsOf('take_pending_automation_requests')).toHaveLength(2);
    expect(acks).toHaveLength(2);
  });

  it('answers each request before the next one starts, in queue order', async () => {
    const views = fakeViews();
    const { host, run } = executor({
      views,
      queue: [
        [
          request({ command: 'show', image: null, folder: '/photos', select: null, view: 'fit' }),
          request({ command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'overlay' }),
        ],
      ],
    });
    await run.drain();
    const order = host.calls
      .map(([name, args]) => (name === 'complete_automation_request' ? `ack ${String((args.result as AutomationResult).command)}` : name))
      .filter((name) => name.startsWith('ack') || name === 'take_pending_automation_requests');
    expect(order).toEqual(['take_pending_automation_requests', 'ack show', 'ack compare']);
    expect(views.browse.openFolderPath.mock.invocationCallOrder[0]).toBeLessThan(
      views.compare.openTemporaryPair.mock.invocationCallOrder[0],
    );
  });

  it('runs a request without an ACK path and answers nobody', async () => {
    const { run, views, acks } = executor();
    await run.run({ ...request({ command: 'show', image: '/a/1.jpg', folder: null, select: null, view: 'fit' }), ack_path: undefined });
    expect(views.board.replacePaths).toHaveBeenCalledWith(['/a/1.jpg']);
    expect(acks).toEqual([]);
  });
});

/** Request, workspace, message, metrics, the view calls to read and what they hold. */
type Case = [string, Record<string, unknown>, string, string, Record<string, unknown>, (v: ReturnType<typeof fakeViews>) => unknown[][], unknown[]];

const SUCCESSES: Case[] = [
  ['show an image (the folder is ignored)', { command: 'show', image: '/a/1.jpg', folder: '/b', select: null, view: 'actual' }, 'free-compare',
    'Opened Lumvexa Free Compare.', { active_tab: 'multi', image: '/a/1.jpg', images_count: 1 },
    (v) => [v.board.replacePaths.mock.calls, v.board.applyView.mock.calls], [[[['/a/1.jpg']]], [['actual']]]],
  ['show a folder', { command: 'show', image: null, folder: '/photos', select: null, view: 'fit' }, 'browse',
    'Opened Lumvexa Browse.', { active_tab: 'single', image: null, folder: '/photos' },
    (v) => [v.browse.openFolderPath.mock.calls], [[['/photos']]]],
  ['show a folder with a select', { command: 'show', image: null, folder: '/photos/', select: 'a.png', view: 'fit' }, 'browse',
    'Opened Lumvexa Browse.', { active_tab: 'single', image: null, folder: '/photos/' },
    (v) => [v.browse.openPath.mock.calls], [[['/photos/a.png']]]],
  ['compare in difference', { command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'difference' }, 'compare',
    'Opened Lumvexa Folder Compare pair.', { active_tab: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'difference' },
    (v) => [v.compare.openTemporaryPair.mock.calls], [[['/a/1.jpg', '/b/1.jpg', 'difference']]]],
  ['dir-compare in overlay', { command: 'dir-compare', a_dir: '/a', b_dir: '/b', mode: 'overlay' }, 'compare',
    'Opened Lumvexa Folder Compare directories.',
    { active_tab: 'compare', folder_a: '/a', folder_b: '/b', images_a_count: 0, images_b_count: 0, mode: 'overlay' },
    (v) => [v.compare.openDirectoriesForAutomation.mock.calls], [[['/a', '/b', 'overlay']]]],
  ['board with twelve images, sync pan and a view', { command: 'board', images: Array.from({ length: 12 }, (_, i) => `/i/${i}.jpg`), folder: null, limit: null, replace: true, sync_pan: true, view: 'center' },
    'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 12, folder: null },
    (v) => [v.board.replacePaths.mock.calls.map(([paths]) => [(paths as unknown as string[]).length]), v.board.setSyncPan.mock.calls, v.board.applyView.mock.calls], [[[12]], [[true]], [['center']]]],
  ['board with a folder appends its images', { command: 'board', images: [], folder: '/listed', limit: null, replace: false, sync_pan: null, view: 'fit' },
    'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 2, folder: '/listed' },
    (v) => [v.board.addPaths.mock.calls, v.board.setSyncPan.mock.calls], [[[['/listed/1.jpg', '/listed/2.jpg']]], []]],
  ['board with images and a folder hands only the images', { command: 'board', images: ['/x.jpg'], folder: '/listed', limit: 3, replace: true, sync_pan: false, view: 'fit' },
    'free-compare', 'Opened Lumvexa Free Compare.', { active_tab: 'multi', images_count: 1, folder: '/listed' },
    (v) => [v.board.replacePaths.mock.calls, v.board.setSyncPan.mock.calls], [[[['/x.jpg']]], [[false]]]],
  ['snapshot of Browse showing a folder', { command: 'snapshot', workspace: 'browse' }, 'browse',
    'Accepted Lumvexa snapshot request.', { active_tab: 'single', workspace: 'browse' }, () => [], []],
];

describe('performing one request', () => {
  it.each(SUCCESSES)(
    '%s',
    async (_, fields, workspace, message, metrics, calls, expectedCalls) => {
      const views = fakeViews({ browse: [{}] });
      const { run, acks, host } = executor({ views });
      await run.run(request(fields));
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
        warnings: fields.command === 'snapshot' ? ['Snapshot visual export is not implemented yet.'] : [],
        error_code: null,
        path: null,
      });
      expect(calls(views)).toEqual(expectedCalls);
      expect(host.callsOf('window:show')).toHaveLength(2);
    },
  );

  it('lists a board folder with the request limit, or the board capacity when it has none', async () => {
    const { run, host } = executor();
    await run.run(request({ command: 'board', images: [], folder: '/f', limit: 4, replace: true, sync_pan: null, view: 'fit' }));
    await run.run(request({ command: 'board', images: [], folder: '/f', limit: null, replace: true, sync_pan: null, view: 'fit' }));
    expect(host.callsOf('list_images_in_folders')).toEqual([{ folders: ['/f'], limit: 4 }, { folders: ['/f'], limit: 9 }]);
  });

  it.each([
    ['an image file', { image: '/a/night.jpg', clipboard: false, source: null }, 'Pinned image in Lumvexa.', { image: '/a/night.jpg' }],
    ['the clipboard', { image: null, clipboard: true, source: null }, 'Pinned clipboard image in Lumvexa.', { image: '/cache/clipboard/clip-1.png' }],
    ['the compare result', { image: null, clipboard: false, source: 'compare-result' }, 'Pinned current Lumvexa compare view.', { source: 'compare-result' }],
    ['the board', { image: null, clipboard: false, source: 'free-compare' }, 'Pinned current Lumvexa Free Compare image.', { source: 'free-compare', image: '/b/1.jpg', pin_id: 'p1' }],
    ['the current view', { image: null, clipboard: false, source: null }, 'Pinned the current Lumvexa view.', { source: 'browse' }],
  ])('pins %s and hands off to the pin window', async (_, fields, message, metrics) => {
    const views = fakeViews();
    views.board.firstImagePath.mockReturnValue('/b/1.jpg');
    const { run, acks, host } = executor({ views });
    const pin = { position: 'top-left', size: { width: 300, height: 200 }, opacity: 0.5, always_on_top: false, focus: false };
    await run.run(request({ command: 'pin', ...pin, ...fields }));
    expect(acks[0].result).toMatchObject({ ok: true, workspace: 'pin', message, metrics });
    const options = { position: 'top-left', size: { width: 300, height: 200 }, opacity: 0.5, alwaysOnTop: false, focus: false, maxEdge: 480 };
    const used = [...pinFile.mock.calls, ...views.browseView.pinCurrentView.mock.calls, ...views.compare.pinCurrentSource.mock.calls];
    expect(used).toHaveLength(1);
    expect(used[0]).toContainEqual(options);
    expect(host.callsOf('window:show')).toEqual([]);
    expect(host.callsOf('window:hide')).toHaveLength(1);
    expect(host.callsOf('focus_app_process')).toEqual([]);
  });

  it.each([
    ['a bare name joins the folder', '/photos/', 'a.png', '/photos/a.png'],
    ['a backslash folder joins with a backslash', 'C:\\pics\\', 'b.png', 'C:\\pics\\b.png'],
    ['a path stays as it is', '/photos', '/other/c.png', '/other/c.png'],
  ])('%s', (_, folder, select, joined) => {
    expect(joinSelect(folder, select)).toBe(joined);
  });

  it.each([
    ['/a/b/c.jpg', 'c.jpg'],
    ['C:\\x\\y.png', 'y.png'],
    ['/a/dir/', 'dir'],
    ['///', '///'],
  ])('names a pin of %s %s', (path, name) => {
    expect(fileName(path)).toBe(name);
  });
});

describe('failed requests', () => {
  const empty = () => fakeViews();
  it.each([
    ['show with neither', { command: 'show', image: null, folder: null, select: null, view: 'fit' }, 'browse', 'single', 'show request has no image or folder', {}],
    ['an unknown command', { command: 'rotate' }, null, 'single', 'Unsupported automation command: rotate', {}],
    ['a pin of an empty board', { command: 'pin', image: null, clipboard: false, source: 'free-compare', focus: true }, 'pin', 'multi', 'Free Compare has no image to pin', {}],
    ['a pin of an empty clipboard', { command: 'pin', image: null, clipboard: true, source: null, focus: true }, 'pin', 'single', 'No clipboard image was available to pin',
      { save_clipboard_image_to_temp: () => { throw new Error('no image'); } }],
    ['a board whose folder cannot be listed, with no images', { command: 'board', images: [], folder: '/gone', limit: null, replace: true, sync_pan: null, view: 'fit' },
      'free-compare', 'multi', 'Could not list the images of /gone: No such folder', { list_images_in_folders: () => { throw new Error('No such folder'); } }],
    ['a snapshot of an empty Browse', { command: 'snapshot', workspace: 'browse' }, 'browse', 'single', 'Browse has no image to snapshot', {}],
    ['a snapshot of an empty Folder Compare', { command: 'snapshot', workspace: 'compare' }, 'compare', 'single', 'Folder Compare has no image to snapshot', {}],
    ['a snapshot of the empty active view', { command: 'snapshot', workspace: null }, null, 'single', 'Browse has no image to snapshot', {}],
  ])('%s', async (_, fields, workspace, tab, message, extra) => {
    const { run, acks } = executor({ views: empty(), extra });
    await run.run(request(fields));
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

  it.each([
    ['a compare naming a missing image', { command: 'compare', a_path: '/a/gone.jpg', b_path: '/b/1.jpg', mode: 'side-by-side' }, 'openTemporaryPair', 'Image not found in its folder: /a/gone.jpg'],
    ['a dir-compare naming a missing folder', { command: 'dir-compare', a_dir: '/gone', b_dir: '/b', mode: 'side-by-side' }, 'openDirectoriesForAutomation', 'Folder not found: /gone'],
  ])('%s fails with the view\'s message', async (_, fields, operation, message) => {
    const views = fakeViews();
    views.compare[operation as 'openTemporaryPair'].mockRejectedValue(new Error(message));
    const { run, acks } = executor({ views });
    await run.run(request(fields));
    expect(acks[0].result).toMatchObject({ ok: false, message, metrics: { active_tab: 'compare' }, error_code: 'frontend_error' });
  });

  it('fails a pin whose view shows nothing, and one whose window cannot open', async () => {
    const { run, acks, views } = executor();
    views.browseView.pinCurrentView.mockResolvedValue(null);
    await run.run(request({ command: 'pin', image: null, clipboard: false, source: 'browse', focus: true }));
    views.compare.pinCurrentSource.mockResolvedValue(null);
    await run.run(request({ command: 'pin', image: null, clipboard: false, source: 'compare-a', focus: true }));
    pinFile.mockRejectedValue('');
    await run.run(request({ command: 'pin', image: '/a/1.jpg', clipboard: false, source: null, focus: true }));
    expect(acks.map(({ result }) => [result.ok, result.message])).toEqual([
      [false, 'Nothing in Browse could be pinned'],
      [false, 'Nothing in Folder Compare could be pinned'],
      [false, 'Unknown automation error'],
    ]);
  });

  it('fails when the workspace never becomes reachable, and runs the next request', async () => {
    const { run, acks } = executor({
      reachable: false,
      queue: [[request({ command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'overlay' }), request({ command: 'rotate' })]],
    });
    await run.drain();
    expect(acks.map(({ result }) => result.message)).toEqual(['Folder Compare workspace is not ready', 'Unsupported automation command: rotate']);
  });

  it('only logs an ACK that cannot be written', async () => {
    const warn = vi.mocked(console.warn);
    const { run } = executor({ extra: { complete_automation_request: () => { throw new Error('disk full'); } } });
    await expect(run.run(request({ command: 'rotate' }))).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[automation] failed to write ACK', 'rotate', expect.any(Error));
  });
});
