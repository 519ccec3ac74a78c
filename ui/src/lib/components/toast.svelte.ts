// A short message that goes by itself; showing one restarts its timer.

export const STATUS_TOAST_MS = 1800;

export class Toast<Text extends string> {
  #text = $state<Text | ''>('');
  #timer: ReturnType<typeof setTimeout> | undefined;
  readonly #duration: number;

  constructor(duration: number) {
    this.#duration = duration;
  }

  /** The message shown, or empty. */
  get text() {
    return this.#text;
  }

  show(text: Text): void {
    this.#text = text;
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => (this.#text = ''), this.#duration);
  }

  clear(): void {
    clearTimeout(this.#timer);
    this.#timer = undefined;
    this.#text = '';
  }
}
