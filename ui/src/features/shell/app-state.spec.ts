import { describe, expect, it } from 'vitest';
import { Theme } from '$lib/theme.svelte';
import { SettingsState } from '../settings/settings-state.svelte';
import { applyAppState } from './app-state';
import { pageRole } from './page-role';
import { ShellState } from './shell-state.svelte';

function loaded(state: object) {
  const shell = new ShellState();
  const settings = new SettingsState(new Theme(document.createElement('div')));
  applyAppState(state, shell, settings);
  return {
    activeTab: shell.activeTab,
    languageMode: settings.languageMode,
    themeMode: settings.themeMode,
    pageMode: settings.pageMode,
    pinMaxEdge: settings.pinMaxEdge,
  };
}

describe('reading the settings record', () => {
  it.each([
    [{ last_tab: '' }, 'activeTab', 'single'],
    [{ last_tab: 'multi' }, 'activeTab', 'multi'],
    [{ last_tab: 'compare' }, 'activeTab', 'compare'],
    [{ last_tab: 'board' }, 'activeTab', 'single'],
    [{ language_mode: 'fr' }, 'languageMode', 'system'],
    [{ language_mode: 'zh-Hant' }, 'languageMode', 'zh-Hant'],
    [{ theme_mode: 'dark' }, 'themeMode', 'dark'],
    [{ theme_mode: 'sepia' }, 'themeMode', 'system'],
    [{ compare_page_mode: 'diff' }, 'pageMode', 'sync'],
    [{ compare_page_mode: 'b-only' }, 'pageMode', 'b-only'],
    [{ pin_max_edge: 0 }, 'pinMaxEdge', 480],
    [{ pin_max_edge: -5 }, 'pinMaxEdge', 480],
    [{ pin_max_edge: 'big' }, 'pinMaxEdge', 480],
    [{ pin_max_edge: 5000 }, 'pinMaxEdge', 960],
    [{ pin_max_edge: 100 }, 'pinMaxEdge', 320],
    [{ pin_max_edge: 500 }, 'pinMaxEdge', 500],
    [{ pin_max_edge: 640.6 }, 'pinMaxEdge', 641],
  ] as const)('%j', (state, value, expected) => {
    expect(loaded(state)[value]).toBe(expected);
  });
});

describe('page roles', () => {
  it.each([
    [null, 'pin-controls-7', 'pin-controls'],
    ['pin', 'main', 'pin'],
    ['fullscreen', 'pin-3', 'fullscreen'],
    ['multi-fullscreen', 'main', 'multi-fullscreen'],
    [null, 'pin-3', 'pin'],
    ['pin-controls', 'main', 'pin-controls'],
    [null, 'main', 'main'],
    ['other', 'fullscreen-viewer', 'main'],
  ] as const)('view %s in window %s shows %s', (view, label, role) => {
    expect(pageRole(view, label)).toBe(role);
  });
});
