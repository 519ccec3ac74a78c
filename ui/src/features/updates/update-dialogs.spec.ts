import { fireEvent, screen, within } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';

const OFFER = {
  version: '1.4.0',
  current_version: '1.3.5',
  latest_version_code: 1004000,
  notes: '# Highlights\n- Faster [compare](https://lumvexa.app/r)\n\nThanks.',
  release_url: 'https://lumvexa.app/releases/1.4.0',
  action_url: null,
  download_url: null,
  package_url: 'https://lumvexa.app/pkg',
  distribution_type: null,
  force_update: false,
  stale: false,
  legal_required_revision: null,
  legal_content_hash: null,
  user_agreement_url: null,
  privacy_policy_url: null,
  app_id: '100001',
  product_domain: 'https://lumvexa.app',
  platform: 'linux',
  channel: 'official',
};

function host(commands: Record<string, (args: Record<string, unknown>) => unknown>, inApp = false) {
  return installFakeHost({
    load_app_state: () => ({ language_mode: 'en', theme_mode: 'light', last_tab: '', accepted_legal_revision: '2026-07-01' }),
    save_app_state: () => null,
    get_update_channel_info: () => ({ channel: inApp ? 'stable' : 'dev', supports_in_app_updates: inApp }),
    get_clipboard_auto_pin_status: () => ({ enabled: false, paused: false, shortcut: '', position: 'auto' }),
    open_external_url: () => null,
    ...commands,
  });
}

let cleanup = () => {};

async function renderApp() {
  const library = await import('@testing-library/svelte');
  const { default: App } = await import('../../App.svelte');
  library.render(App);
  cleanup = library.cleanup;
  await vi.advanceTimersByTimeAsync(0);
}

async function openSettingsAndPress(name: string) {
  await fireEvent.click(screen.getByRole('button', { name: 'Settings' }));
  await fireEvent.click(screen.getByRole('button', { name: new RegExp(name) }));
  await vi.advanceTimersByTimeAsync(0);
}

const dialog = () => screen.getByRole('dialog', { name: 'New version available' });
const button = (name: string) => within(dialog()).getByRole('button', { name }) as HTMLButtonElement;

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
});

describe('the update dialog', () => {
  it('shows a manual check with its notes as text and links, and installs with a retry after a failure', async () => {
    let failures = 1;
    const fake = host({
      check_for_update: () => OFFER,
      install_update: () => {
        if (failures-- > 0) throw new Error('Download request failed with status: 404 Not Found');
        return null;
      },
    });
    await renderApp();
    await openSettingsAndPress('Check for Updates');
    expect(fake.callsOf('check_for_update')).toEqual([{ locale: 'en' }]);
    expect(within(dialog()).getByRole('heading', { name: 'Highlights' })).toBeTruthy();
    expect(within(dialog()).getByRole('listitem').textContent).toBe('Faster compare');
    await fireEvent.click(button('compare'));
    expect(fake.callsOf('open_external_url')).toEqual([{ url: 'https://lumvexa.app/r' }]);
    expect(screen.getByRole('button', { name: 'Version 1.4.0 is available' })).toBeTruthy();

    await fireEvent.click(button('Download and Restart'));
    await vi.advanceTimersByTimeAsync(0);
    expect(within(dialog()).getByText('Update failed: Download request failed with status: 404 Not Found')).toBeTruthy();
    expect(button('Later').disabled).toBe(false);
    await fireEvent.click(button('Download and Restart'));
    await vi.advanceTimersByTimeAsync(0);
    expect(fake.callsOf('install_update')).toHaveLength(2);
    expect(within(dialog()).getByText('Install complete. Restarting Lumvexa...')).toBeTruthy();
    expect(button('Updating...').disabled).toBe(true);
  });

  it('opens a forced update from the silent check at once and cannot be put off', async () => {
    host({ check_for_update: () => ({ ...OFFER, force_update: true }) }, true);
    await renderApp();
    expect(button('Later').disabled).toBe(true);
    expect(button('Close').disabled).toBe(true);
    expect(screen.queryByRole('status', { name: /is available/ })).toBeNull();
  });

  it('lets a forced update replayed from the cache while offline be put off for this run', async () => {
    host({ check_for_update: () => ({ ...OFFER, force_update: true, stale: true }) }, true);
    await renderApp();
    await fireEvent.click(button('Later'));
    expect(screen.queryByRole('dialog', { name: 'New version available' })).toBeNull();
  });

  it('hands an external download to the browser when the build does not install itself', async () => {
    const fake = host({ check_for_update: () => ({ ...OFFER, package_url: null, download_url: 'https://lumvexa.app/download' }) });
    await renderApp();
    await openSettingsAndPress('Check for Updates');
    await fireEvent.click(button('Open Download Page'));
    expect(fake.callsOf('open_external_url')).toEqual([{ url: 'https://lumvexa.app/download' }]);
    expect(fake.callsOf('install_update')).toHaveLength(0);
    expect(screen.queryByRole('dialog', { name: 'New version available' })).toBeNull();
  });

  it('asks for consent to newer legal terms before installing and records it', async () => {
    const fake = host({
      check_for_update: () => ({ ...OFFER, legal_required_revision: '2027-01-01', legal_content_hash: 'h1' }),
      install_update: () => null,
    });
    await renderApp();
    await openSettingsAndPress('Check for Updates');
    await fireEvent.click(button('Download and Restart'));
    expect(fake.callsOf('install_update')).toHaveLength(0);
    expect(within(dialog()).getByRole('checkbox').closest('label')!.classList.contains('nudge')).toBe(true);
    await fireEvent.click(within(dialog()).getByRole('checkbox'));
    await fireEvent.click(button('Download and Restart'));
    await vi.advanceTimersByTimeAsync(200);
    expect(fake.callsOf('install_update')).toHaveLength(1);
    const stored = JSON.parse(localStorage.getItem('lumvexa.acceptedLegalConsent')!);
    expect(stored).toMatchObject({ accepted_legal_revision: '2027-01-01', version_code: 1004000, legal_content_hash: 'h1' });
  });

  it('shows a silent ordinary update as a toast that Later quiets', async () => {
    host({ check_for_update: () => OFFER }, true);
    await renderApp();
    const toast = screen.getByText('Lumvexa 1.4.0 is available').closest('[role="status"]') as HTMLElement;
    await fireEvent.click(within(toast).getByRole('button', { name: 'Later' }));
    expect(screen.queryByText('Lumvexa 1.4.0 is available')).toBeNull();
    await fireEvent.click(screen.getByRole('button', { name: 'Version 1.4.0 is available' }));
    expect(dialog()).toBeTruthy();
  });

  it.each([
    ['en', 'The update to 1.4.0 was undone', 'Lumvexa 1.4.0 ended as it started (exit status 1). The former version was put back.'],
    ['zh-Hans', '已撤销 1.4.0 版本的更新', 'Lumvexa 1.4.0 启动时即退出（退出状态 1），已恢复原来的版本。'],
  ])('tells in %s why the update before this start was undone, then offers the update again', async (language, title, body) => {
    host(
      {
        load_app_state: () => ({ language_mode: language, theme_mode: 'light', last_tab: '', accepted_legal_revision: '2026-07-01' }),
        get_update_channel_info: () => ({
          channel: 'stable',
          supports_in_app_updates: true,
          undone_update: { version: '1.4.0', outcome: 'ended', status: 1, former_version: '1.3.5' },
        }),
        check_for_update: () => OFFER,
      },
      true,
    );
    await renderApp();
    const notice = screen.getByRole('alert');
    expect(notice.textContent).toContain(title);
    expect(notice.textContent).toContain(body);
    await fireEvent.click(within(notice).getByRole('button'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(screen.getByRole('status')).toBeTruthy();
  });

  it('reports a failed manual check in the settings panel', async () => {
    host({
      check_for_update: () => {
        throw new Error('offline');
      },
    });
    await renderApp();
    await openSettingsAndPress('Check for Updates');
    expect(screen.getByText('Update check failed: offline')).toBeTruthy();
  });
});

describe('the about and agent dialogs', () => {
  it('shows the about rows and opens their links', async () => {
    const fake = host({});
    await renderApp();
    await openSettingsAndPress('About');
    const about = screen.getByRole('dialog', { name: 'About Lumvexa' });
    expect(within(about).getByText('hello@lumvexa.app')).toBeTruthy();
    await fireEvent.click(within(about).getByRole('button', { name: /Privacy Policy/ }));
    expect(fake.callsOf('open_external_url')).toEqual([{ url: 'https://lumvexa.app/legal/privacy-policy?locale=en-US' }]);
    await fireEvent.click(within(about).getByRole('button', { name: 'Close' }));
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('describes the command-line server of this build and closes with Escape', async () => {
    const status = { supported: false, channel: 'dev', enabled: false, running: false, endpoint: null, paired_agents: [], authorized_directories: [], last_error: null };
    host({ get_agent_integration_status: () => status });
    await renderApp();
    await openSettingsAndPress('Agent & Automation');
    const agent = screen.getByRole('dialog', { name: 'Agent & Automation' });
    expect(within(agent).getByText('lumvexa-cli mcp --stdio')).toBeTruthy();
    expect(within(agent).getByText(/"channel": "dev"/)).toBeTruthy();
    await fireEvent.keyDown(window, { key: 'Escape' });
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('shows the refusal of the in-app server and keeps a blank agent name from pairing', async () => {
    const status = { supported: true, channel: 'app_store', enabled: true, running: false, endpoint: null, paired_agents: [], authorized_directories: [], last_error: null };
    installFakeHost({
      load_app_state: () => ({ language_mode: 'en', theme_mode: 'light', last_tab: '', accepted_legal_revision: '2026-07-01' }),
      save_app_state: () => null,
      get_update_channel_info: () => ({ channel: 'app_store', supports_in_app_updates: false }),
      get_clipboard_auto_pin_status: () => ({ enabled: false, paused: false, shortcut: '', position: 'auto' }),
      get_agent_integration_status: () => status,
      set_agent_integration_enabled: () => {
        throw new Error('This build uses lumvexa-cli mcp --stdio instead of an in-app MCP server.');
      },
    });
    await renderApp();
    await openSettingsAndPress('Agent & Automation');
    const agent = screen.getByRole('dialog', { name: 'Agent & Automation' });
    await fireEvent.click(within(agent).getByRole('switch'));
    await vi.advanceTimersByTimeAsync(0);
    expect(
      within(agent).getByText('Agent integration error: This build uses lumvexa-cli mcp --stdio instead of an in-app MCP server.'),
    ).toBeTruthy();
    await fireEvent.input(within(agent).getByRole('textbox', { name: 'Agent name' }), { target: { value: '   ' } });
    expect((within(agent).getByRole('button', { name: 'Add Agent' }) as HTMLButtonElement).disabled).toBe(true);
  });
});
