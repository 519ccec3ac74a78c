import { fireEvent, render, screen } from '@testing-library/svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { ImageMetadata } from '$lib/records';
import FileInfoPopup from './FileInfoPopup.svelte';

const metadata: ImageMetadata = {
  path: '/photos/<b>night</b> #1.jpg',
  filename: '<b>night</b> #1.jpg',
  file_size: 2_621_440,
  width: 4000,
  height: 3000,
  format: 'JPEG',
  color_space: 'RGB',
  modified: '2026-12-01 10:00:00',
  modified_unix_nanos: '1',
  content_signature: 'sig',
  is_symlink: false,
  symlink_target_path: null,
  created: '今天 09:05',
  failure: null,
};

function anchorAt(left: number, bottom: number): Element {
  const anchor = document.createElement('span');
  anchor.getBoundingClientRect = () => ({ left, bottom, top: bottom - 20, right: left + 80, width: 80, height: 20 }) as DOMRect;
  return anchor;
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('FileInfoPopup', () => {
  it('lists the record as text and copies the path', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(FileInfoPopup, { metadata, anchorElement: anchorAt(40, 100) });
    // Names are text, never markup.
    expect(screen.getByText(metadata.path)).toBeTruthy();
    expect(document.querySelector('.file-info-popup b')).toBeNull();
    for (const text of ['2.5 MB', '4000 × 3000', 'JPEG', 'RGB', '2026-12-01 10:00:00', 'Today 09:05']) {
      expect(screen.getByText(text)).toBeTruthy();
    }
    // The native word for today is the interface's own.
    expect(document.querySelector('.file-info-popup')?.textContent).not.toContain('今天');
    await fireEvent.click(screen.getByRole('button', { name: 'Copy path' }));
    expect(writeText).toHaveBeenCalledWith(metadata.path);
  });

  it('shows the display path and copies the copy value when given', async () => {
    const writeText = vi.fn(() => Promise.resolve());
    vi.stubGlobal('navigator', { ...navigator, clipboard: { writeText } });
    render(FileInfoPopup, { metadata, anchorElement: anchorAt(0, 0), displayPath: 'clipboard image', copyValue: '/tmp/c.png' });
    expect(screen.getByText('clipboard image')).toBeTruthy();
    await fireEvent.click(screen.getByRole('button', { name: 'Copy path' }));
    expect(writeText).toHaveBeenCalledWith('/tmp/c.png');
  });

  it.each([
    [1024, 40, 100, { left: 40, top: 100, width: 360 }],
    [300, 40, 100, { left: 24, top: 100, width: 268 }],
    [1024, 900, 100, { left: 656, top: 100, width: 360 }],
    // A bottom-row tile of a 600 px high window: above its anchor.
    [800, 40, 590, { left: 40, top: 250, width: 360 }],
  ])('opens under its anchor within a %i px window', (innerWidth, anchorLeft, anchorBottom, expected) => {
    vi.stubGlobal('innerWidth', innerWidth);
    vi.stubGlobal('innerHeight', 600);
    vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(320);
    render(FileInfoPopup, { metadata, anchorElement: anchorAt(anchorLeft, anchorBottom) });
    const popup = document.querySelector<HTMLElement>('.file-info-popup')!;
    expect(popup.style.top).toBe(`${expected.top}px`);
    expect(popup.style.left).toBe(`${expected.left}px`);
    expect(popup.style.width).toBe(`${expected.width}px`);
  });
});
