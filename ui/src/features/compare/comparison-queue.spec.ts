// @vitest-environment node
import { describe, expect, it } from 'vitest';
import type { CompareResult } from '$lib/records';
import { ComparisonQueue, type ComparisonRequest } from './comparison-queue';

interface Job {
  args: { pathA: string; pathB: string; jobId: number };
  resolve: (answer: { job_id: number; metrics: CompareResult }) => void;
  reject: (error: Error) => void;
}

/** A queue whose jobs answer only when the test settles them, showing the pair the test names. */
function heldQueue() {
  const jobs: Job[] = [];
  const cancelled: number[] = [];
  const figures: (number | null | 'failed')[] = [];
  let shown = '';
  const queue = new ComparisonQueue({
    jobs: {
      prepare: (pathA, pathB, jobId) =>
        new Promise((resolve, reject) => jobs.push({ args: { pathA, pathB, jobId }, resolve, reject })),
      cancel: (jobId) => cancelled.push(jobId),
    },
    firstJob: 1,
    shownPair: () => shown,
    onmetrics: (metrics) => figures.push(metrics?.similarity ?? null),
    onfailure: () => figures.push('failed'),
  });
  /** Shows pair `index` and asks for its comparison. */
  const show = (index: number) => {
    const pair: ComparisonRequest = { pathA: `/a/img${index}.jpg`, pathB: `/b/img${index}.jpg`, pairKey: `pair ${index}` };
    shown = pair.pairKey;
    queue.request(pair, pair.pairKey);
  };
  return { jobs, cancelled, figures, show };
}

const answer = (jobId: number, similarity: number) => ({ job_id: jobId, metrics: { similarity } as CompareResult });

/** Lets every answer given so far take effect. */
const settle = () => new Promise((resolve) => setTimeout(resolve));

describe('comparison queue', () => {
  it('keeps at most one job running through ten fast pair changes; the figure or failure is the shown pair’s', async () => {
    const { jobs, cancelled, figures, show } = heldQueue();
    show(0);
    expect(jobs).toHaveLength(1);
    for (let i = 1; i <= 10; i++) show(i);
    await settle();
    // The first job is still running: nothing new started, and it was told to stop.
    expect(jobs).toHaveLength(1);
    expect(cancelled).toEqual([1]);
    jobs[0].reject(new Error('cancelled'));
    await settle();
    expect(jobs).toHaveLength(2);
    expect(jobs[1].args).toMatchObject({ pathA: '/a/img10.jpg', pathB: '/b/img10.jpg', jobId: 2 });
    expect(figures.at(-1)).toBeNull();
    // An answer for a pair no longer shown is dropped; the shown pair's answer counts.
    show(11);
    jobs[1].resolve(answer(2, 0.5));
    await settle();
    expect(figures.at(-1)).toBeNull();
    jobs[2].resolve(answer(3, 0.9));
    await settle();
    expect(figures.at(-1)).toBe(0.9);
    expect(jobs[2].args).toMatchObject({ pathA: '/a/img11.jpg', pathB: '/b/img11.jpg' });
    // The failure of a pair no longer shown is dropped; the shown pair's failure is told.
    show(12);
    show(13);
    jobs[3].reject(new Error('cancelled'));
    await settle();
    expect(figures.at(-1)).toBeNull();
    jobs[4].reject(new Error('Cannot be decoded'));
    await settle();
    expect(figures.at(-1)).toBe('failed');
    expect(jobs[4].args).toMatchObject({ pathA: '/a/img13.jpg', pathB: '/b/img13.jpg' });
  });
});
