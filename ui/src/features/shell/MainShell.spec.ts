import { fireEvent, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';

const base = {
  load_app_state: () => ({ language_mode: 'en', theme_mode: 'dark', last_tab: '' }),
  save_app_state: () => null,
  get_update_channel_info: () => ({ channel: 'dev', supports_in_app_updates: false }),
  get_clipboard_auto_pin_status: () => ({ enabled: false, paused: false, shortcut: '', position: 'auto' }),
  open_external_url: () => null,
};

let cleanup = () => {};

async function renderApp() {
  // Modules are fresh for every test, so render with the same Svelte runtime as the page.
  const library = await import('@testing-library/svelte');
  const { default: App } = await import('../../App.svelte');
  library.render(App);
  cleanup = library.cleanup;
  await vi.advanceTimersByTimeAsync(0);
}

// Every test loads the page's modules afresh, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 60_000 });

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers();
  localStorage.clear();
});

afterEach(() => {
  cleanup();
  vi.useRealTimers();
  delete window.lumvexaHost;
  document.documentElement.removeAttribute('data-theme');
});

describe('given a first start', () => {
  it('shows the consent dialog over the shell until the terms are accepted', async () => {
    const host = installFakeHost(base);
    await renderApp();
    expect(document.documentElement.dataset.theme).toBe('dark');
    const accept = screen.getByRole('button', { name: 'Agree and Continue' });
    expect(accept.getAttribute('aria-disabled')).toBe('true');

    await fireEvent.click(accept);
    const row = screen.getByRole('checkbox').closest('label')!;
    expect(row.classList.contains('nudge')).toBe(true);
    await vi.advanceTimersByTimeAsync(1000);
    await fireEvent.click(accept);
    await vi.advanceTimersByTimeAsync(1000);
    expect(row.classList.contains('nudge')).toBe(true);
    await vi.advanceTimersByTimeAsync(400);
    expect(row.classList.contains('nudge')).toBe(false);

    await fireEvent.click(screen.getByRole('button', { name: 'User Agreement' }));
    expect(host.callsOf('open_external_url')).toEqual([{ url: 'https://lumvexa.app/legal/user-agreement?locale=en-US' }]);
    expect(host.callsOf('save_app_state')).toHaveLength(0);

    await fireEvent.click(screen.getByRole('checkbox'));
    await fireEvent.click(accept);
    await vi.advanceTimersByTimeAsync(0);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(host.callsOf('save_app_state')).toHaveLength(1);

    await fireEvent.keyDown(window, { key: '3', ctrlKey: true });
    expect(screen.getByRole('tab', { name: 'Free Compare' }).getAttribute('aria-selected')).toBe('true');
  });
});

describe('given accepted terms', () => {
  it('re-renders every text when the language changes', async () => {
    const host = installFakeHost({
      ...base,
      load_app_state: () => ({ ...base.load_app_state(), accepted_legal_revision: '2026-07-01' }),
    });
    await renderApp();
    expect(screen.getByRole('tab', { name: 'Browse' })).toBeTruthy();
    expect(screen.getAllByText('Click to choose a folder').length).toBeGreaterThan(0);

    await fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
    await fireEvent.click(screen.getByRole('button', { name: 'Language' }));
    await fireEvent.click(screen.getByRole('option', { name: 'Traditional Chinese' }));
    await vi.advanceTimersByTimeAsync(0);

    expect(screen.getByRole('tab', { name: '瀏覽' })).toBeTruthy();
    expect(screen.getByRole('tab', { name: '資料夾對比' })).toBeTruthy();
    expect(screen.getAllByText('點擊選擇資料夾').length).toBeGreaterThan(0);
    expect(screen.getByRole('button', { name: '下載 Skill' })).toBeTruthy();
    expect(host.callsOf('save_app_state').at(-1)!.state).toMatchObject({ language_mode: 'zh-Hant' });
  });
});
