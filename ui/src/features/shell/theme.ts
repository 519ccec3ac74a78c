import { themeMode, themeRenderVersion, type ThemeMode } from '$lib/stores/settings';
import { get } from 'svelte/store';

function bumpRenderVersion(): void {
  requestAnimationFrame(() => themeRenderVersion.update((version) => version + 1));
}

/** Puts the theme on the root element whenever the setting changes. Every page runs this. */
export function followThemeMode(root: HTMLElement = document.documentElement): () => void {
  return themeMode.subscribe((mode: ThemeMode) => {
    if (mode === 'system') root.removeAttribute('data-theme');
    else root.setAttribute('data-theme', mode);
    bumpRenderVersion();
  });
}

/** While the setting follows the system, a change of the system's scheme asks canvases to redraw. */
export function followSystemScheme(): () => void {
  const query = window.matchMedia?.('(prefers-color-scheme: dark)');
  if (!query) return () => {};
  const onChange = () => {
    if (get(themeMode) === 'system') bumpRenderVersion();
  };
  query.addEventListener('change', onChange);
  return () => query.removeEventListener('change', onChange);
}
