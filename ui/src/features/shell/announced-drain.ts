// A native queue taken whenever the native side announces new entries: one take at a time, and
// announcements that arrive during a take cause exactly one more take after it.

export class AnnouncedDrain {
  #busy = false;
  #again = false;
  readonly #accepted: () => boolean;
  readonly #takeAndRun: () => Promise<void>;

  /** `takeAndRun` empties the queue once and handles what it took. */
  constructor(accepted: () => boolean, takeAndRun: () => Promise<void>) {
    this.#accepted = accepted;
    this.#takeAndRun = takeAndRun;
  }

  /** Nothing is taken before `accepted`; a drain started while another runs returns at once. */
  async drain(): Promise<void> {
    if (!this.#accepted()) return;
    if (this.#busy) {
      this.#again = true;
      return;
    }
    this.#busy = true;
    try {
      do {
        this.#again = false;
        await this.#takeAndRun();
      } while (this.#again);
    } finally {
      this.#busy = false;
    }
  }
}
