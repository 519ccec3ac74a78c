import { fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '$lib/fake-host';
import type { ImageFileEntry } from '$lib/records';
import { BrowseState } from './browse-state.svelte';
import BrowseView from './BrowseView.svelte';

const names = ['one #1.jpg', 'two 100%.jpg', '三 & <b>.jpg'];
const list: ImageFileEntry[] = names.map((name) => ({
  path: `/photos/${name}`,
  filename: name,
  file_size: 10,
  modified: 'Unknown',
  modified_unix_nanos: '1',
  content_signature: `sig-${name}`,
  is_symlink: false,
  symlink_target_path: null,
}));

// Pictures come at once: jsdom loads no images.
vi.mock('$lib/canvas', async (original) => ({
  ...(await original<typeof import('$lib/canvas')>()),
  loadImageWithReadability: async () => ({ image: { naturalWidth: 40, naturalHeight: 30 } as HTMLImageElement, rgbReadable: true }),
}));

let host: FakeHost;

// A whole view renders per test, which takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

beforeEach(() => {
  vi.useFakeTimers();
  localStorage.clear();
  host = installFakeHost({
    scan_folder: () => list,
    get_folder_position: () => null,
    add_history: () => null,
    set_folder_position: () => null,
    get_file_identity: ({ path }) => ({ content_signature: `sig-${String(path).split('/').pop()}` }),
    get_thumbnail_data_url: () => '',
    scan_tree_children: ({ folder }) =>
      folder === '/photos' ? [{ entry_type: 'folder', path: '/photos/sub', name: 'sub', has_images: true, file_size: 0 }] : [],
  });
});

afterEach(() => {
  vi.useRealTimers();
  delete window.lumvexaHost;
});

async function shown(tab = 'single') {
  const browse = new BrowseState({ confirm: vi.fn(), reportError: vi.fn() });
  const view = render(BrowseView, {
    browse,
    tab,
    externalDropActive: false,
    thumbnailCacheEnabled: false,
    pinMaxEdge: 480,
    renderVersion: 0,
    onOpenCompare: () => {},
    onOpenMulti: () => {},
  });
  await browse.openFolderPath('/photos');
  await vi.advanceTimersByTimeAsync(0);
  return { browse, view };
}

describe('Browse keys', () => {
  it('step, fit and play only in the Browse tab, outside text fields and modals', async () => {
    const { browse, view } = await shown();
    await fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(browse.index).toBe(1);

    const search = screen.getByRole('searchbox');
    for (const key of ['ArrowLeft', 'Backspace', ' ', 'f', '1']) await fireEvent.keyDown(search, { key });
    expect(browse.index).toBe(1);

    const modal = document.createElement('div');
    modal.setAttribute('aria-modal', 'true');
    document.body.append(modal);
    await fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(browse.index).toBe(1);
    modal.remove();

    await fireEvent.keyDown(window, { key: 'ArrowRight', ctrlKey: true });
    expect(browse.index).toBe(1);

    await view.rerender({ tab: 'compare' });
    await fireEvent.keyDown(window, { key: 'ArrowRight' });
    expect(browse.index).toBe(1);
  });

  it('Space plays when a mode is chosen and steps otherwise; the ends show a toast', async () => {
    const { browse } = await shown();
    await fireEvent.keyDown(window, { key: ' ' });
    expect(browse.index).toBe(1);
    await fireEvent.keyDown(window, { key: 'ArrowDown' });
    await fireEvent.keyDown(window, { key: 'ArrowDown' });
    expect(browse.index).toBe(2);
    expect(screen.getByRole('status').textContent).toBe('Already at the last image');

    browse.playback.setMode('auto');
    browse.playback.pause();
    await fireEvent.keyDown(window, { key: ' ' });
    expect([browse.index, browse.playback.running]).toEqual([2, true]);
  });

  it('plays on through the list, one image each interval, while Browse is shown', async () => {
    const { browse, view } = await shown();
    browse.playback.setInterval(1);
    browse.playback.setMode('loop');
    const seen: number[] = [];
    for (let step = 0; step < 4; step++) {
      await vi.advanceTimersByTimeAsync(1000);
      seen.push(browse.index);
    }
    expect(seen).toEqual([1, 2, 0, 1]);

    // Space twice: paused in between, then on again at one image per interval.
    await fireEvent.keyDown(window, { key: ' ' });
    await vi.advanceTimersByTimeAsync(3000);
    expect([browse.index, browse.playback.running]).toEqual([1, false]);
    await fireEvent.keyDown(window, { key: ' ' });
    for (const [before, after] of [[1, 2], [2, 0], [0, 1]]) {
      await vi.advanceTimersByTimeAsync(999);
      expect(browse.index).toBe(before);
      await vi.advanceTimersByTimeAsync(1);
      expect(browse.index).toBe(after);
    }

    await view.rerender({ tab: 'compare' });
    await vi.advanceTimersByTimeAsync(5000);
    expect([browse.index, browse.playback.running]).toEqual([1, true]);
  });
});

describe('Browse list', () => {
  it('shows names as text, with the item count, and records the position of each step', async () => {
    const { browse } = await shown();
    expect(screen.getByText('三 & <b>.jpg')).toBeTruthy();
    expect(document.querySelector('b')).toBeNull();
    expect(screen.getByText('3 items')).toBeTruthy();
    await fireEvent.click(screen.getByText('two 100%.jpg'));
    await vi.advanceTimersByTimeAsync(0);
    expect(browse.index).toBe(1);
    expect(host.callsOf('set_folder_position').at(-1)).toEqual({
      category: 'single',
      folder: '/photos',
      filename: 'two 100%.jpg',
    });
  });
});

describe('Browse folder panel', () => {
  it('closes once the pointer moves outside the folder header, also after the row under it went away', async () => {
    const { browse } = await shown();
    await fireEvent.click(screen.getByRole('button', { name: 'Change folder' }));
    await vi.advanceTimersByTimeAsync(0);
    await fireEvent.click(screen.getByText('sub'));
    await vi.advanceTimersByTimeAsync(0);
    expect(browse.folder).toBe('/photos/sub');
    // The chosen row is gone; the pointer over what the panel shows now keeps it open.
    await fireEvent.mouseMove(screen.getByText('No subfolders'));
    expect(document.querySelector('.folder-panel')).not.toBeNull();
    await fireEvent.mouseMove(document.querySelector('.canvas-area canvas')!);
    expect(document.querySelector('.folder-panel')).toBeNull();
  });
});
