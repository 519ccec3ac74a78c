// The page's colour theme: the root element's data-theme attribute, and a counter that canvases
// drawn in theme colours follow so that they redraw after a change.
import { createContext } from 'svelte';

export type ThemeMode = 'system' | 'light' | 'dark';

export class Theme {
  #mode = $state<ThemeMode>('system');
  #renderVersion = $state(0);
  #root: HTMLElement;

  constructor(root: HTMLElement = document.documentElement) {
    this.#root = root;
    this.#apply();
  }

  get mode(): ThemeMode {
    return this.#mode;
  }

  /** Bumped on the frame after each theme change. */
  get renderVersion(): number {
    return this.#renderVersion;
  }

  setMode(mode: ThemeMode): void {
    if (mode === this.#mode) return;
    this.#mode = mode;
    this.#apply();
  }

  /** While the mode follows the system, a change of the system's scheme asks canvases to redraw. */
  followSystemScheme(): () => void {
    const query = window.matchMedia?.('(prefers-color-scheme: dark)');
    if (!query) return () => {};
    const onChange = () => {
      if (this.#mode === 'system') this.#bumpRenderVersion();
    };
    query.addEventListener('change', onChange);
    return () => query.removeEventListener('change', onChange);
  }

  #apply(): void {
    if (this.#mode === 'system') this.#root.removeAttribute('data-theme');
    else this.#root.setAttribute('data-theme', this.#mode);
    this.#bumpRenderVersion();
  }

  #bumpRenderVersion(): void {
    requestAnimationFrame(() => this.#renderVersion++);
  }
}

/** The page's theme, created by the page's root. */
export const [getTheme, setTheme] = createContext<Theme>();
