import { fireEvent, render, waitFor } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import MultiFullscreenCell from './MultiFullscreenCell.svelte';

afterEach(() => {
  vi.unstubAllGlobals();
  delete window.lumvexaHost;
});

const damaged = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };

describe('a cell of the multi viewer', () => {
  it.each([
    ['its image fails to load, though the file decodes natively', 'error', null, 'Cannot be decoded'],
    ['its file is damaged, though the page drew something of it', 'load', damaged, 'Cannot be decoded'],
    ['its file cannot be read', 'error', 'unreadable', 'Cannot be read'],
  ] as const)('says why it shows no picture when %s', async (_case, outcome, failure, reason) => {
    vi.stubGlobal('ResizeObserver', class { observe() {} disconnect() {} });
    const name = `${outcome}-${reason}.png`;
    installFakeHost({
      get_metadata: ({ path }) => {
        if (failure === 'unreadable') throw new Error('Unsupported image file');
        return { path, width: 8, height: 8, failure };
      },
    });
    const cell = render(MultiFullscreenCell, { props: { item: { id: name, path: `/p/${name}`, filename: name, content_signature: name }, command: null, onActivity: () => {} } });
    const image = cell.container.querySelector('img')!;
    Object.defineProperties(image, { naturalWidth: { value: 8 }, naturalHeight: { value: 8 } });
    await fireEvent(image, new Event(outcome));
    const note = await waitFor(() => cell.getByRole('alert'));
    expect([note.querySelector('strong')?.textContent, note.querySelector('span')?.textContent]).toEqual([`Cannot show ${name}`, reason]);
    expect(image.style.visibility).toBe('hidden');
  });
});
