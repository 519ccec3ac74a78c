import { fireEvent, render, screen } from '@testing-library/svelte';
import { tick } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { invalidateMetadata } from '$lib/metadata-cache';
import type { ImageFileEntry } from '$lib/records';
import FileRow from './FileRow.svelte';

const entry = (name: string): ImageFileEntry => ({
  path: `/photos/${name}`,
  filename: name,
  file_size: 1536,
  modified: 'Unknown',
  modified_unix_nanos: '1',
  content_signature: `sig-${name}`,
  is_symlink: false,
  symlink_target_path: null,
});

const settle = async () => {
  for (let i = 0; i < 5; i++) await tick();
};

afterEach(() => {
  delete window.lumvexaHost;
  vi.unstubAllGlobals();
});

function renderRow(image: ImageFileEntry, extra: Partial<{ thumbnailUrl: string; active: boolean }> = {}) {
  const onSelect = vi.fn();
  const onContextMenu = vi.fn();
  render(FileRow, { image, index: 4, active: false, onSelect, onContextMenu, ...extra });
  return { onSelect, onContextMenu, row: screen.getByRole('button') };
}

describe('FileRow', () => {
  it('shows the record at once and the metadata once it arrives', async () => {
    const image = entry('cat.jpeg');
    invalidateMetadata(image.path);
    installFakeHost({ get_metadata: () => ({ width: 640, height: 480, format: 'JPEG' }) });
    const { row } = renderRow(image);
    expect(row.textContent).toContain('cat.jpeg');
    expect(row.textContent).toContain('JPEG');
    expect(row.textContent).toContain('1.5 KB');
    expect(row.textContent).toContain('Modified Unknown');
    await settle();
    expect(row.textContent).toContain('640 × 480');
  });

  it("reads a time earlier today in the interface's language", () => {
    installFakeHost({ get_metadata: () => ({ width: 1, height: 1, format: 'PNG' }) });
    const { row } = renderRow({ ...entry('today.png'), modified: '今天 21:15' });
    expect(row.textContent).toContain('Modified Today 21:15');
  });

  it.each([
    ['damaged', { kind: 'damaged', width: 0, height: 0 }, 'Cannot be decoded'],
    ['not readable', { kind: 'not_readable', width: 0, height: 0 }, 'Cannot be read'],
    ['too large', { kind: 'too_large', width: 20000, height: 20000 }, '20000 × 20000 is larger than the 256-megapixel limit'],
  ])('says why a %s picture cannot be shown, instead of a size of 0 × 0', async (name, failure, text) => {
    const image = entry(`${name}.png`);
    invalidateMetadata(image.path);
    installFakeHost({ get_metadata: () => ({ width: 0, height: 0, format: 'PNG', failure: { ...failure, limit_megapixels: 256 } }) });
    const { row } = renderRow(image);
    await settle();
    expect(row.textContent).toContain(text);
    expect(row.textContent).not.toContain('0 × 0');
  });

  it('keeps "..." after a failed load and asks again when pointed at', async () => {
    const image = entry('dog.png');
    invalidateMetadata(image.path);
    let fail = true;
    const host = installFakeHost({
      get_metadata: () => {
        if (fail) throw new Error('Image path does not exist.');
        return { width: 2, height: 3, format: 'PNG' };
      },
    });
    const { row } = renderRow(image);
    await settle();
    expect(row.textContent).toContain('...');
    expect(row.textContent).toContain('PNG');
    fail = false;
    await fireEvent.pointerEnter(row);
    await settle();
    expect(row.textContent).toContain('2 × 3');
    expect(host.callsOf('get_metadata')).toEqual([{ path: image.path }, { path: image.path }]);
  });

  it('waits until the row comes near the visible part of the window', async () => {
    const image = entry('far.png');
    invalidateMetadata(image.path);
    const observers: { callback: IntersectionObserverCallback; options?: IntersectionObserverInit; disconnect: () => void }[] = [];
    vi.stubGlobal(
      'IntersectionObserver',
      class {
        disconnect = vi.fn();
        constructor(
          public callback: IntersectionObserverCallback,
          public options?: IntersectionObserverInit,
        ) {
          observers.push(this);
        }
        observe() {}
      },
    );
    const host = installFakeHost({ get_metadata: () => ({ width: 1, height: 1, format: 'PNG' }) });
    renderRow(image);
    await settle();
    expect(host.callsOf('get_metadata')).toEqual([]);
    expect(observers[0].options?.rootMargin).toBe('160px 0px');
    observers[0].callback([{ isIntersecting: true } as IntersectionObserverEntry], {} as IntersectionObserver);
    await settle();
    expect(host.callsOf('get_metadata')).toHaveLength(1);
    expect(observers[0].disconnect).toHaveBeenCalled();
  });

  it('reports clicks with its index and context menus with its path', async () => {
    installFakeHost({ get_metadata: () => new Promise(() => {}) });
    const image = entry('x.gif');
    const { row, onSelect, onContextMenu } = renderRow(image, { thumbnailUrl: 'asset://localhost/t.jpg', active: true });
    expect(row.classList.contains('active')).toBe(true);
    expect(row.querySelector('img')?.getAttribute('src')).toBe('asset://localhost/t.jpg');
    await fireEvent.click(row);
    expect(onSelect).toHaveBeenCalledWith(4);
    await fireEvent.contextMenu(row);
    expect(onContextMenu).toHaveBeenCalledWith(image.path, expect.any(MouseEvent));
  });
});
