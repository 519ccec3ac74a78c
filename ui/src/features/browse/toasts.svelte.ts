// The three independent toasts over the Browse canvas; showing one restarts its own timer.

export const NAVIGATION_TOAST_MS = 1400;
export const STATUS_TOAST_MS = 1800;

class Toast {
  #text = $state('');
  #timer: ReturnType<typeof setTimeout> | undefined;
  readonly #duration: number;

  constructor(duration: number) {
    this.#duration = duration;
  }

  get text() {
    return this.#text;
  }

  show(text: string): void {
    this.#text = text;
    clearTimeout(this.#timer);
    this.#timer = setTimeout(() => (this.#text = ''), this.#duration);
  }

  clear(): void {
    clearTimeout(this.#timer);
    this.#text = '';
  }
}

export class BrowseToasts {
  /** A dictionary key: first or last image reached. */
  readonly navigation = new Toast(NAVIGATION_TOAST_MS);
  /** A dictionary key: a pin problem. */
  readonly pin = new Toast(STATUS_TOAST_MS);
  /** Translated text: the result of a save. */
  readonly status = new Toast(STATUS_TOAST_MS);

  clear(): void {
    this.navigation.clear();
    this.pin.clear();
    this.status.clear();
  }
}
