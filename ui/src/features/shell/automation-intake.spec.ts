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
    const { run, views, acks } = automationIntake();
    await run.run({ ...request({ command: 'show', image: '/a/1.jpg', folder: null, select: null, view: 'fit' }), ack_path: undefined });
    expect(views.board.replacePaths).toHaveBeenCalledWith(['/a/1.jpg']);
    expect(acks).toEqual([]);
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

  it('only logs an ACK that cannot be written', async () => {
    const warn = vi.mocked(console.warn);
    const { run } = automationIntake({ extra: { complete_automation_request: () => { throw new Error('disk full'); } } });
    await expect(run.run(request({ command: 'rotate' }))).resolves.toBeUndefined();
    expect(warn).toHaveBeenCalledWith('[automation] failed to write ACK', 'rotate', expect.any(Error));
  });
});
