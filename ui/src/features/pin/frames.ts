// Work that follows the pointer or the window runs at most once per animation frame.

export class FrameGate {
  #pending = new Map<string, number>();

  /** Runs `work` at the next animation frame, once per key however often it is asked for. */
  request(key: string, work: () => void): void {
    if (this.#pending.has(key)) return;
    this.#pending.set(
      key,
      requestAnimationFrame(() => {
        this.#pending.delete(key);
        work();
      }),
    );
  }

  cancelAll(): void {
    for (const frame of this.#pending.values()) cancelAnimationFrame(frame);
    this.#pending.clear();
  }
}
