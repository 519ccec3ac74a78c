import { get } from 'svelte/store';
import { describe, expect, it } from 'vitest';
import { languageMode } from '$lib/i18n';
import { pageMode, pinMaxEdge, themeMode } from '$lib/stores/settings';
import { applyAppState } from './app-state';
import { pageRole } from './page-role';
import { activeTab } from './shell-state';

describe('reading the settings record', () => {
  it.each([
    [{ last_tab: '' }, activeTab, 'single'],
    [{ last_tab: 'multi' }, activeTab, 'multi'],
    [{ last_tab: 'compare' }, activeTab, 'compare'],
    [{ last_tab: 'board' }, activeTab, 'single'],
    [{ language_mode: 'fr' }, languageMode, 'system'],
    [{ language_mode: 'zh-Hant' }, languageMode, 'zh-Hant'],
    [{ theme_mode: 'dark' }, themeMode, 'dark'],
    [{ theme_mode: 'sepia' }, themeMode, 'system'],
    [{ compare_page_mode: 'diff' }, pageMode, 'sync'],
    [{ compare_page_mode: 'b-only' }, pageMode, 'b-only'],
    [{ pin_max_edge: 0 }, pinMaxEdge, 480],
    [{ pin_max_edge: -5 }, pinMaxEdge, 480],
    [{ pin_max_edge: 'big' }, pinMaxEdge, 480],
    [{ pin_max_edge: 5000 }, pinMaxEdge, 960],
    [{ pin_max_edge: 100 }, pinMaxEdge, 320],
    [{ pin_max_edge: 500 }, pinMaxEdge, 500],
    [{ pin_max_edge: 640.6 }, pinMaxEdge, 641],
  ] as const)('%j', (state, store, expected) => {
    activeTab.set('single');
    applyAppState(state as never);
    expect(get(store as never)).toBe(expected);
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
