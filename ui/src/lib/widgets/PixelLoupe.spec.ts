import { render } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import { rgbHex } from '$lib/canvas';
import { pageSampler } from '$lib/pixel-sampler';
import { loupeLayout } from './loupe-layout';
import PixelLoupe from './PixelLoupe.svelte';

const base = { containerWidth: 800, containerHeight: 600, width: 136, height: 196, gap: 24, margin: 8 };

describe('loupeLayout', () => {
  it.each([
    // pointer, expected placement
    [{ x: 400, y: 100 }, { compact: false, left: 240, top: 100, width: 136, height: 196 }],
    // No room on the left: right of the pointer.
    [{ x: 100, y: 100 }, { compact: false, left: 124, top: 100 }],
    // Near the right edge with no room on either side: kept inside.
    [{ x: 150, y: 100, containerWidth: 300 }, { left: 156 }],
    // Near the bottom: above the pointer.
    [{ x: 400, y: 500 }, { top: 280 }],
    // Near the top and bottom at once: kept inside.
    [{ x: 400, y: 100, containerHeight: 250 }, { compact: false, top: 8 }],
    // Narrower than the loupe and its margins: compact, at most 148 × 58.
    [{ x: 50, y: 50, containerWidth: 151 }, { compact: true, width: 135, height: 58 }],
    [{ x: 50, y: 50, containerWidth: 600, containerHeight: 210 }, { compact: true, width: 148, height: 58 }],
    [{ x: 0, y: 0, containerWidth: 10, containerHeight: 10 }, { compact: true, width: 1, height: 1 }],
  ])('at %j', (input, expected) => {
    expect(loupeLayout({ ...base, ...input })).toMatchObject(expected);
  });
});

describe('PixelLoupe', () => {
  // The picture's pixel (x, y) has the colour (x, y, 255); one that cannot be read has none.
  const source = document.createElement('canvas');
  vi.spyOn(pageSampler, 'read').mockImplementation((image, x, y) =>
    image === source && x >= 0 ? { r: x, g: y, b: 255, hex: rgbHex(x, y, 255) } : null,
  );

  it('shows the magnifier, coordinates and the colour of the pixel it magnifies', async () => {
    const { container, rerender } = render(PixelLoupe, { ...base, x: 400, y: 100, imgX: 12, imgY: 34, source });
    const loupe = container.querySelector('.pixel-loupe') as HTMLElement;
    expect(loupe.classList.contains('compact')).toBe(false);
    expect(loupe.style.left).toBe('240px');
    expect(loupe.querySelector('canvas')).not.toBeNull();
    expect(loupe.textContent).toContain('Coords：12,34');
    expect(loupe.textContent).toContain('RGB：12,34,255');
    expect(loupe.textContent).toContain('HEX：#0c22ff');

    // A scaled copy is read where it stands for the file's pixel; a failed read keeps the colour.
    await rerender({ imgX: 40, imgY: 80, sourceX: 10, sourceY: 20 });
    expect(loupe.textContent).toContain('Coords：40,80');
    expect(loupe.textContent).toContain('RGB：10,20,255');
    await rerender({ sourceX: -1 });
    expect(loupe.textContent).toContain('RGB：10,20,255');
  });

  it('drops the magnifier and coordinates when compact', () => {
    const { container } = render(PixelLoupe, { ...base, containerWidth: 140, x: 10, y: 10, imgX: 1, imgY: 2, source });
    const loupe = container.querySelector('.pixel-loupe') as HTMLElement;
    expect(loupe.classList.contains('compact')).toBe(true);
    expect(loupe.style.width).toBe('124px');
    expect(loupe.querySelector('canvas')).toBeNull();
    expect(loupe.textContent).not.toContain('Coords');
    expect(loupe.textContent).toContain('RGB：1,2,255');
  });
});
