import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '$lib/fake-host';
import { fakeViews } from './fake-views';
import type { ClipboardAutoPinStatus } from '$lib/records';
import { APP_VERSION_CODE } from '../legal/legal';

const ACCEPTED = {
  accepted_legal_revision: '2026-07-01',
  app_id: '100001',
  version_code: 1003005,
  accepted_locale: 'en-US',
};

function appState(extra: Record<string, unknown> = {}) {
  return {
    single_folder: '/old/folder',
    compare_page_mode: 'sync',
    last_tab: '',
    language_mode: 'en',
    theme_mode: 'system',
    thumbnail_cache_enabled: false,
    pin_max_edge: 480,
    clipboard_auto_pin_enabled: false,
    clipboard_auto_pin_paused: false,
    clipboard_auto_pin_shortcut: '',
    clipboard_auto_pin_position: '',
    ...extra,
  };
}


// Fresh modules for every test: the language lives in one.
async function startPage(host: FakeHost) {
  const { MainPage } = await import('./main-page.svelte');
  const { Theme } = await import('$lib/theme.svelte');
  const views = fakeViews();
  const page = new MainPage(new Theme(document.createElement('div')), () => views);
  await page.start();
  await vi.advanceTimersByTimeAsync(0);
  return { page, shell: page.shell, settings: page.settings, legal: page.legal, views, host };
}

function handlers(state: unknown, extra: Record<string, (args: Record<string, unknown>) => unknown> = {}) {
  return {
    load_app_state: () => {
      if (state instanceof Error) throw state;
      return state;
    },
    save_app_state: () => null,
    get_update_channel_info: () => ({ channel: 'dev', supports_in_app_updates: false, platform: 'linux' }),
    get_clipboard_auto_pin_status: () => ({ enabled: false, paused: false, shortcut: 'Ctrl+Alt+A', position: 'auto', error: null }),
    ...extra,
  };
}

// Every test loads the page's modules afresh, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

beforeEach(() => {
  vi.resetModules();
  vi.useFakeTimers();
  localStorage.clear();
});

afterEach(() => {
  vi.useRealTimers();
  delete window.lumvexaHost;
});

describe('given a first start', () => {
  it('asks for consent and saves nothing until the terms are accepted', async () => {
    const host = installFakeHost(handlers(appState()));
    const { page, shell, settings, legal } = await startPage(host);
    expect(shell.stateRead).toBe(true);
    expect(legal.accepted).toBe(false);

    settings.setPageMode('a-only');
    page.handleKey(new KeyboardEvent('keydown', { key: '2', ctrlKey: true }));
    await vi.advanceTimersByTimeAsync(500);
    expect(shell.activeTab).toBe('single');
    expect(host.callsOf('save_app_state')).toHaveLength(0);
    expect(host.callsOf('get_clipboard_auto_pin_status')).toHaveLength(0);
    expect(host.callsOf('get_update_channel_info')).toHaveLength(0);

    page.acceptLegalTerms();
    expect(legal.consentNudge).toBe(true);
    expect(host.callsOf('save_app_state')).toHaveLength(0);

    legal.setConsentTicked(true);
    page.acceptLegalTerms();
    await vi.advanceTimersByTimeAsync(0);
    const saves = host.callsOf('save_app_state');
    expect(saves).toHaveLength(1);
    const saved = saves[0].state as Record<string, unknown>;
    expect(saved).toMatchObject({
      app_id: '100001',
      version_code: APP_VERSION_CODE,
      accepted_app_version_code: APP_VERSION_CODE,
      accepted_legal_revision: '2026-07-01',
      accepted_locale: 'en-US',
      platform: '',
      channel: '',
    });
    expect(JSON.parse(localStorage.getItem('lumvexa.acceptedLegalConsent')!)).toMatchObject({ accepted_legal_revision: '2026-07-01' });
    expect(host.callsOf('get_update_channel_info')).toHaveLength(1);
    expect(host.callsOf('get_clipboard_auto_pin_status')).toHaveLength(0);
  });

  it('leaves automation requests queued until the terms are accepted, then runs them in order', async () => {
    const queue = [
      { command: 'show', image: null, folder: '/first', select: null, view: 'fit', ack_path: '/acks/1.ack.json' },
      { command: 'show', image: null, folder: '/second', select: null, view: 'fit', ack_path: '/acks/2.ack.json' },
    ];
    const host = installFakeHost(
      handlers(appState(), {
        take_pending_automation_requests: () => queue.splice(0),
        take_pending_external_open_paths: () => [],
        complete_automation_request: () => null,
        check_path: () => null,
        'window:show': () => null,
        'window:focus': () => null,
      }),
    );
    const { page, legal, views } = await startPage(host);
    host.emit('automation:request-available', null);
    await vi.advanceTimersByTimeAsync(0);
    expect(host.callsOf('take_pending_automation_requests')).toEqual([]);

    legal.setConsentTicked(true);
    page.acceptLegalTerms();
    await vi.advanceTimersByTimeAsync(0);
    expect(views.browse.openFolderPath.mock.calls).toEqual([['/first'], ['/second']]);
    expect(host.callsOf('complete_automation_request').map(({ ackPath }) => ackPath)).toEqual(['/acks/1.ack.json', '/acks/2.ack.json']);
  });

  it('takes a record known only to local storage into the settings record at once', async () => {
    localStorage.setItem('lumvexa.acceptedLegalConsent', JSON.stringify(ACCEPTED));
    const host = installFakeHost(handlers(appState()));
    const { legal } = await startPage(host);
    expect(legal.accepted).toBe(true);
    expect(host.callsOf('save_app_state')[0].state).toMatchObject({ accepted_legal_revision: '2026-07-01' });
  });

  it('lets an older revision in the settings record win over local storage', async () => {
    localStorage.setItem('lumvexa.acceptedLegalConsent', JSON.stringify(ACCEPTED));
    const host = installFakeHost(handlers(appState({ accepted_legal_revision: '2025-12-01' })));
    const { legal } = await startPage(host);
    expect(legal.accepted).toBe(false);
  });

  it('rests on local storage alone when the settings record cannot be read', async () => {
    localStorage.setItem('lumvexa.acceptedLegalConsent', JSON.stringify(ACCEPTED));
    const host = installFakeHost(handlers(new Error('poisoned lock: another task failed inside')));
    const { legal, shell } = await startPage(host);
    expect(legal.accepted).toBe(true);
    expect(shell.stateLoaded).toBe(true);
  });
});

describe('given accepted terms', () => {
  const accepted = (extra: Record<string, unknown> = {}) => handlers(appState({ ...ACCEPTED, ...extra }));

  it('saves the whole record with empty folder keys', async () => {
    const host = installFakeHost(accepted({ last_tab: 'multi', theme_mode: 'dark', pin_max_edge: 5000, compare_page_mode: 'b-only' }));
    await startPage(host);
    const state = host.callsOf('save_app_state')[0].state as Record<string, unknown>;
    expect(Object.keys(state)).toHaveLength(28);
    expect(state).toMatchObject({
      single_folder: '',
      single_last_image: '',
      compare_folder_a: '',
      compare_a_last_image: '',
      compare_folder_b: '',
      compare_b_last_image: '',
      last_tab: 'multi',
      theme_mode: 'dark',
      pin_max_edge: 960,
      clipboard_auto_pin_shortcut: 'Ctrl+Alt+A',
      clipboard_auto_pin_position: 'auto',
    });
    expect(host.callsOf('get_clipboard_auto_pin_status')).toHaveLength(1);
    // The values read at start are no change to save again.
    await vi.advanceTimersByTimeAsync(500);
    expect(host.callsOf('save_app_state')).toHaveLength(1);
  });

  it('saves a burst of page mode changes once, 120 ms after the last one; an auto-pin status saves nothing', async () => {
    const host = installFakeHost(accepted());
    const { settings } = await startPage(host);
    const before = host.callsOf('save_app_state').length;
    settings.setPageMode('a-only');
    await vi.advanceTimersByTimeAsync(100);
    settings.setPageMode('b-only');
    await vi.advanceTimersByTimeAsync(119);
    expect(host.callsOf('save_app_state')).toHaveLength(before);
    await vi.advanceTimersByTimeAsync(1);
    const saves = host.callsOf('save_app_state');
    expect(saves).toHaveLength(before + 1);
    expect(saves.at(-1)!.state).toMatchObject({ compare_page_mode: 'b-only' });

    settings.applyAutoPinStatus({ enabled: true, paused: true, shortcut: 'Ctrl+Shift+K', position: 'auto', error: null });
    await vi.advanceTimersByTimeAsync(500);
    expect(host.callsOf('save_app_state')).toHaveLength(before + 1);
  });

  it('saves once per change, one record at a time, the newest of those waiting', async () => {
    // Saves after the start-up's own wait until the test lets them finish.
    let held = false;
    const written: { resolve: (value: null) => void; state: unknown }[] = [];
    const host = installFakeHost(
      handlers(appState(ACCEPTED), { save_app_state: ({ state }) => (held ? new Promise((resolve) => written.push({ resolve, state })) : null) }),
    );
    const { page, shell } = await startPage(host);
    held = true;

    // A compare request: the tab switch, then the view saving after each folder and the pair.
    page.switchTab('compare');
    void page.saveState();
    void page.saveState();
    await vi.advanceTimersByTimeAsync(0);
    expect(written.map(({ state }) => (state as { last_tab: string }).last_tab)).toEqual(['compare']);
    page.switchTab('multi');
    page.switchTab('single');
    await vi.advanceTimersByTimeAsync(0);
    expect(written).toHaveLength(1);
    written[0].resolve(null);
    await vi.advanceTimersByTimeAsync(0);
    expect(written.map(({ state }) => (state as { last_tab: string }).last_tab)).toEqual(['compare', 'single']);
    written[1].resolve(null);
    await vi.advanceTimersByTimeAsync(500);
    expect([written.length, shell.activeTab]).toEqual([2, 'single']);
  });

  it('takes the auto-pin status asked for at start only when no status event came first', async () => {
    let answer: (status: unknown) => void = () => {};
    const host = installFakeHost(handlers(appState(ACCEPTED), { get_clipboard_auto_pin_status: () => new Promise((resolve) => (answer = resolve)) }));
    const { settings } = await startPage(host);
    host.emit('clipboard-auto-pin:status', { enabled: true, paused: false, shortcut: 'Ctrl+Shift+K', position: 'auto', error: null } as ClipboardAutoPinStatus);
    answer({ enabled: false, paused: false, shortcut: 'Ctrl+Alt+A', position: 'auto', error: null });
    await vi.advanceTimersByTimeAsync(0);
    expect([settings.autoPinEnabled, settings.autoPinShortcut]).toEqual([true, 'Ctrl+Shift+K']);
  });

  it('cancels a pending save when the page goes away', async () => {
    const host = installFakeHost(accepted());
    const { page, settings } = await startPage(host);
    const before = host.callsOf('save_app_state').length;
    settings.setPageMode('a-only');
    page.destroy();
    await vi.advanceTimersByTimeAsync(500);
    expect(host.callsOf('save_app_state')).toHaveLength(before);
  });

  it('applies auto-pin status events', async () => {
    const host = installFakeHost(accepted());
    const { settings, shell } = await startPage(host);
    // Empty texts stand for the defaults.
    const status = { enabled: true, paused: true, shortcut: '', position: '', error: 'Invalid shortcut: x' };
    host.emit('clipboard-auto-pin:status', status as unknown as ClipboardAutoPinStatus);
    expect(settings.autoPinEnabled).toBe(true);
    expect(settings.autoPinShortcut).toBe('Ctrl+Alt+A');
    expect(settings.autoPinPosition).toBe('auto');
    expect(settings.error).toBe('Invalid shortcut: x');
  });

  it.each([
    [{ key: '1', ctrlKey: true }, 'single', true],
    [{ key: '2', ctrlKey: true }, 'compare', true],
    [{ key: '3', ctrlKey: true }, 'multi', true],
    [{ key: '2', metaKey: true }, 'single', false],
    [{ key: '2', ctrlKey: true, altKey: true }, 'single', false],
  ])('switches tabs with %j', async (init, expected, prevented) => {
    const host = installFakeHost(accepted({ last_tab: 'single' }));
    const { page, shell } = await startPage(host);
    const event = new KeyboardEvent('keydown', { ...init, cancelable: true });
    page.handleKey(event);
    expect(shell.activeTab).toBe(expected);
    expect(event.defaultPrevented).toBe(prevented);
  });

  it('pastes a clipboard image onto the board, but not while typing', async () => {
    const withClipboard = installFakeHost({
      ...accepted(),
      save_clipboard_image_to_temp: () => '/cache/clipboard/clipboard-1.png',
    });
    const { page, shell, views } = await startPage(withClipboard);
    const input = document.createElement('input');
    document.body.append(input);
    const typing = new KeyboardEvent('keydown', { key: 'v', ctrlKey: true, cancelable: true });
    input.dispatchEvent(typing);
    page.handleKey(typing);
    expect(typing.defaultPrevented).toBe(false);
    expect(withClipboard.callsOf('save_clipboard_image_to_temp')).toHaveLength(0);

    const paste = new KeyboardEvent('keydown', { key: 'v', ctrlKey: true, cancelable: true });
    document.body.dispatchEvent(paste);
    page.handleKey(paste);
    await vi.advanceTimersByTimeAsync(0);
    expect(paste.defaultPrevented).toBe(true);
    expect(shell.activeTab).toBe('multi');
    expect(views.board.addPaths).toHaveBeenCalledWith(['/cache/clipboard/clipboard-1.png']);
    input.remove();
  });
});

describe('drop routing at a scale factor of 2', () => {
  const rect = (left: number, top: number, width: number, height: number) =>
    ({ left, top, width, height, right: left + width, bottom: top + height, x: left, y: top }) as DOMRect;

  function zone(name: string, box: DOMRect) {
    const element = document.createElement('div');
    element.dataset.externalDropZone = name;
    element.getBoundingClientRect = () => box;
    document.body.append(element);
    return element;
  }

  let zones: HTMLElement[] = [];
  beforeEach(() => {
    vi.spyOn(window, 'devicePixelRatio', 'get').mockReturnValue(2);
    zones = [zone('compare-a', rect(10, 50, 300, 400)), zone('compare-b', rect(330, 50, 300, 400))];
  });
  afterEach(() => {
    zones.forEach((element) => element.remove());
    vi.restoreAllMocks();
  });

  const classify = (result: { folders: string[]; images: string[] }) => () => ({ ...result, rejected_count: 0 });

  it.each([
    // physical position → logical (x / 2, y / 2)
    [{ x: 100, y: 200 }, 'compare-a'],
    [{ x: 700, y: 200 }, 'compare-b'],
    [{ x: 638, y: 200 }, 'compare-a'], // 319: in the gap, left of the midpoint 320
    [{ x: 642, y: 200 }, 'compare-b'], // 321: right of the midpoint
    [{ x: 700, y: 40 }, null], // 20: above both panes, on the top bar
  ])('in Folder Compare, %j goes to %s', async (position, expected) => {
    const host = installFakeHost({
      ...handlers(appState({ ...ACCEPTED, last_tab: 'compare' })),
      classify_external_paths: classify({ folders: [], images: ['/a.png'] }),
    });
    const { page, shell } = await startPage(host);
    const openPathInSide = vi.spyOn(page.compare, 'openPathInSide').mockResolvedValue(undefined);
    await page.handleFileDrag({ kind: 'over', ...position, paths: [] });
    expect(shell.dropTarget).toBe(expected);
    await page.handleFileDrag({ kind: 'drop', ...position, paths: ['/a.png'] });
    expect(shell.dropTarget).toBe(null);
    if (expected) {
      expect(openPathInSide).toHaveBeenCalledWith('/a.png', expected === 'compare-a' ? 'A' : 'B');
    } else {
      expect(host.callsOf('classify_external_paths')).toHaveLength(0);
    }
  });

  it('in Browse, opens the first dropped folder, a drop before consent only once the terms are accepted', async () => {
    const host = installFakeHost({
      ...handlers(appState()),
      classify_external_paths: classify({ folders: ['/photos'], images: ['/x.png'] }),
    });
    const { page, views, legal } = await startPage(host);
    document.elementFromPoint = () => null;
    await page.handleFileDrag({ kind: 'enter', x: 40, y: 40, paths: [] });
    await page.handleFileDrag({ kind: 'drop', x: 40, y: 40, paths: ['/photos', '/x.png'] });
    expect(host.callsOf('classify_external_paths')).toHaveLength(0);
    expect(views.browse.openFolderPath).not.toHaveBeenCalled();

    legal.setConsentTicked(true);
    page.acceptLegalTerms();
    await vi.advanceTimersByTimeAsync(0);
    expect(views.browse.openFolderPath).toHaveBeenCalledWith('/photos');
    expect(views.browse.openPath).not.toHaveBeenCalled();
  });

  it('on Free Compare, adds dropped images first, then at most 9 from dropped folders', async () => {
    const host = installFakeHost({
      ...handlers(appState({ ...ACCEPTED, last_tab: 'multi' })),
      classify_external_paths: classify({ folders: ['/many'], images: ['/x.png'] }),
      list_images_in_folders: ({ limit }) => Array.from({ length: Number(limit) }, (_, i) => `/many/${i}.png`),
    });
    const { page, views } = await startPage(host);
    const board = zone('multi', rect(0, 46, 1280, 754));
    document.elementFromPoint = (x, y) => (y >= 46 ? board : null);
    await page.handleFileDrag({ kind: 'drop', x: 400, y: 600, paths: ['/many', '/x.png'] });
    expect(host.callsOf('list_images_in_folders')).toEqual([{ folders: ['/many'], limit: 9 }]);
    expect(views.board.addPaths).toHaveBeenCalledWith(['/x.png', ...Array.from({ length: 9 }, (_, i) => `/many/${i}.png`)]);
    board.remove();
  });

  it('ignores a drop whose paths cannot be classified', async () => {
    const host = installFakeHost(handlers(appState({ ...ACCEPTED, last_tab: 'multi' })));
    const { page, views, shell } = await startPage(host);
    document.elementFromPoint = () => null;
    await page.handleFileDrag({ kind: 'drop', x: 10, y: 10, paths: ['/x.png'] });
    expect(views.board.addPaths).not.toHaveBeenCalled();
    expect(shell.activeTab).toBe('multi');
  });
});

describe('failures the native side reports', () => {
  type Page = Awaited<ReturnType<typeof startPage>>['page'];
  const failing = () => {
    throw new Error('disk full');
  };

  it.each([
    ['a save', 'save_app_state', 'app.saveFailed', (page: Page) => page.switchTab('compare')],
    ['a drop', 'classify_external_paths', 'app.dropFailed', (page: Page) => page.handleFileDrag({ kind: 'drop', x: 10, y: 10, paths: ['/x.png'] })],
    ['a paste', 'save_clipboard_image_to_temp', 'app.pasteFailed', (page: Page) => page.handleKey(new KeyboardEvent('keydown', { key: 'v', ctrlKey: true }))],
  ])('%s shows the status toast', async (_, command, key, act) => {
    const logged = vi.spyOn(console, 'error').mockImplementation(() => {});
    const host = installFakeHost({ ...handlers(appState({ ...ACCEPTED, last_tab: 'multi' })), [command]: failing });
    const { page } = await startPage(host);
    document.elementFromPoint = () => null;
    await act(page);
    await vi.advanceTimersByTimeAsync(0);
    expect(page.statusToast.text).toBe(key);
    expect(logged).toHaveBeenCalledWith(expect.objectContaining({ message: 'disk full' }));
    logged.mockRestore();
  });
});
