// The comparison jobs of Folder Compare: at most one runs natively; the newest request waits in one
// slot, and a running job for a pair no longer shown is told to stop. Answers of jobs that no longer
// count are dropped.

import type { CompareResult } from '$lib/records';

/** The pair to compare, with the key of the pair it was asked for. */
export interface ComparisonRequest {
  pathA: string;
  pathB: string;
  pairKey: string;
}

/** How jobs run natively. */
export interface ComparisonJobs {
  /** Compares a pair as job `jobId`; answers with the job's id. */
  prepare(pathA: string, pathB: string, jobId: number): Promise<{ job_id: number; metrics: CompareResult }>;
  /** Asks the job to stop; its answer still comes, as a failure or a result. */
  cancel(jobId: number): void;
}

/**
 * The first job number of this page: the native side stops every job numbered below the newest it
 * was given, also across page loads, so a page loaded anew (after its web process ended) numbers
 * its jobs above those of the page before it. A thousand numbers per millisecond of the earlier
 * page's life is more than it can have used.
 */
export function firstJobOfPage(): number {
  return Math.floor(performance.timeOrigin) * 1000 + 1;
}

export interface ComparisonQueueOptions {
  jobs: ComparisonJobs;
  /** The first job's number; the page's own by default. */
  firstJob?: number;
  /** The key of the pair shown now; only a job for it counts. */
  shownPair: () => string;
  /** The figures of the pair shown: null when asked anew. */
  onmetrics: (metrics: CompareResult | null) => void;
  /** The job of the pair shown failed. */
  onfailure: () => void;
}

export class ComparisonQueue {
  readonly #jobs: ComparisonJobs;
  readonly #shownPair: () => string;
  readonly #onmetrics: (metrics: CompareResult | null) => void;
  readonly #onfailure: () => void;
  #jobCounter = 0;
  #jobId = 0;
  #jobPairKey = '';
  #jobRunning = false;
  #cancelledJob = 0;
  #pending: ComparisonRequest | null = null;
  #lastKey = '';

  constructor(options: ComparisonQueueOptions) {
    this.#jobs = options.jobs;
    this.#shownPair = options.shownPair;
    this.#onmetrics = options.onmetrics;
    this.#onfailure = options.onfailure;
    this.#jobCounter = (options.firstJob ?? firstJobOfPage()) - 1;
  }

  /**
   * Asks for the comparison of `pair` (null: nothing to compare) unless `key`, which names all a
   * comparison depends on, is the one last asked for.
   */
  request(pair: ComparisonRequest | null, key: string): void {
    if (key === this.#lastKey) return;
    this.#lastKey = key;
    this.#onmetrics(null);
    if (!pair) {
      this.#pending = null;
      if (this.#jobId) this.#cancel(this.#jobId);
      return;
    }
    this.#pending = pair;
    if (this.#jobRunning && this.#jobPairKey !== pair.pairKey) this.#cancel(this.#jobId);
    this.#runPending();
  }

  /** Stops the running job and forgets every request; a later answer is dropped. */
  reset(): void {
    if (this.#jobId) this.#cancel(this.#jobId);
    this.#jobCounter++;
    this.#jobId = 0;
    this.#jobPairKey = '';
    this.#jobRunning = false;
    this.#pending = null;
    this.#lastKey = '';
  }

  #runPending(): void {
    if (this.#jobRunning || !this.#pending) return;
    const request = this.#pending;
    this.#pending = null;
    if (request.pairKey !== this.#shownPair()) return;
    const id = ++this.#jobCounter;
    this.#jobRunning = true;
    this.#jobId = id;
    this.#jobPairKey = request.pairKey;
    const counts = () => id === this.#jobId && request.pairKey === this.#shownPair();
    this.#jobs
      .prepare(request.pathA, request.pathB, id)
      .then(
        (answer) => {
          if (answer.job_id === this.#jobId && counts()) this.#onmetrics(answer.metrics);
        },
        () => {
          if (counts()) this.#onfailure();
        },
      )
      .finally(() => {
        if (id === this.#jobId) {
          this.#jobRunning = false;
          this.#jobId = 0;
          this.#jobPairKey = '';
        }
        this.#runPending();
      });
  }

  #cancel(jobId: number): void {
    if (jobId === this.#cancelledJob) return;
    this.#cancelledJob = jobId;
    this.#jobs.cancel(jobId);
  }
}
