import { describe, expect, it, vi } from 'vitest';
import type { AutomationResult } from '$lib/records';
import { automationIntake, automationRequest as request, itFails, setUpAutomationSpec } from './fake-automation';
import { fakeViews } from './fake-views';

setUpAutomationSpec();

describe('draining automation requests', () => {
  it('takes exactly once more when two announcements arrive during one drain', async () => {
    const { host, run, acks } = automationIntake({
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
    const { host, run } = automationIntake({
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
    const { run, views, acks, reported } = automationIntake();
    await run.run({ ...request({ command: 'show', image: '/a/1.jpg', folder: null, select: null, view: 'fit' }), ack_path: undefined });
    expect(views.board.replacePaths).toHaveBeenCalledWith(['/a/1.jpg']);
    expect([acks, reported]).toEqual([[], []]);
  });
});

describe('what a request asks beyond its work', () => {
  const ZOOM = '--zoom is not applied; the image is shown at the requested view.';
  const SNAPSHOT = '--snapshot is not applied; no picture is written.';
  it.each([
    ['show an image with a zoom', { command: 'show', image: '/a/1.jpg', folder: null, select: null, view: 'fit', zoom: 2 }, [ZOOM]],
    ['show a folder with a zoom of 0', { command: 'show', image: null, folder: '/a', select: null, view: 'fit', zoom: 0 }, [ZOOM]],
    ['compare with every switch', { command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'overlay', metrics: true, board: true, snapshot: true },
      ['--metrics is not applied; no similarity figures are reported.', '--board is not applied; the pair opens in Folder Compare.', SNAPSHOT]],
    ['dir-compare with every option', { command: 'dir-compare', a_dir: '/a', b_dir: '/b', mode: 'overlay', pairing: 'same-name', start: 'largest-diff', summary: true, snapshot: true, limit: 5 },
      [SNAPSHOT, '--pairing is not applied; the images are paired in sequence.', '--start is not applied; both folders open at their first images.',
        '--summary is not applied; no summary is reported.', '--limit is not applied; no image count limit is set.']],
    ['board with a snapshot', { command: 'board', images: ['/a/1.jpg'], replace: true, snapshot: true }, [SNAPSHOT]],
    ['show an image with a select', { command: 'show', image: '/a/1.jpg', folder: null, select: '2.jpg', view: 'fit' },
      ['--select is not applied; it picks an image of --folder only.']],
    ['show, compare, dir-compare and board as the tool writes them by default', null, []],
  ])('%s: its warnings name each option that is not acted on', async (_, fields, warnings) => {
    const { run, acks } = automationIntake();
    const requests = fields
      ? [request(fields)]
      : [
          request({ command: 'show', image: '/a/1.jpg', folder: null, select: null, view: 'actual' }),
          request({ command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'overlay' }),
          request({ command: 'dir-compare', a_dir: '/a', b_dir: '/b', mode: 'overlay' }),
          request({ command: 'board', images: ['/a/1.jpg'] }),
        ];
    for (const each of requests) await run.run(each);
    for (const { result } of acks) expect([result.ok, result.warnings]).toEqual([true, warnings]);
  });

  it('with focus false shows the main window without the focus, before and after the work', async () => {
    const { run, acks, host } = automationIntake();
    await run.run(request({ command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'overlay', focus: false }));
    expect(acks[0].result.ok).toBe(true);
    expect(host.callsOf('window:show-unfocused')).toHaveLength(2);
    expect([host.callsOf('window:show'), host.callsOf('window:focus'), host.callsOf('focus_app_process')]).toEqual([[], [], []]);
  });
});

describe('failed requests', () => {
  itFails([['an unknown command', { command: 'rotate' }, null, 'single', 'Unsupported automation command: rotate', {}]]);

  it('fails when the workspace never becomes reachable, and runs the next request', async () => {
    const { run, acks } = automationIntake({
      reachable: false,
      queue: [[request({ command: 'compare', a_path: '/a/1.jpg', b_path: '/b/1.jpg', mode: 'overlay' }), request({ command: 'rotate' })]],
    });
    await run.drain();
    expect(acks.map(({ result }) => result.message)).toEqual(['Folder Compare workspace is not ready', 'Unsupported automation command: rotate']);
  });

  it('tells the user of a failure that nobody waits for, in the main window brought forward', async () => {
    const { run, acks, reported, host } = automationIntake({ extra: { save_clipboard_image_to_temp: () => null } });
    await run.run({ ...request({ command: 'pin', clipboard: true, image: null }), ack_path: undefined });
    expect(acks).toEqual([]);
    expect(reported).toEqual([[new Error('No clipboard image was available to pin'), 'app.automationRequestFailed']]);
    expect(host.callsOf('window:show')).toHaveLength(1);
  });

  it('tells the user when its answer cannot be handed over, and goes on', async () => {
    const { run, reported } = automationIntake({ extra: { complete_automation_request: () => { throw new Error('disk full'); } } });
    await expect(run.run(request({ command: 'rotate' }))).resolves.toBeUndefined();
    expect(reported).toEqual([[expect.any(Error), 'app.automationAnswerFailed']]);
  });
});
