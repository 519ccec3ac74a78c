import { render } from '@testing-library/svelte';
import { describe, expect, it } from 'vitest';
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
  const rgb = { r: 1, g: 2, b: 255, hex: '#0102ff' };

  it('shows the magnifier, coordinates and colour', () => {
    const { container } = render(PixelLoupe, { ...base, x: 400, y: 100, imgX: 12, imgY: 34, rgb });
    const loupe = container.querySelector('.pixel-loupe') as HTMLElement;
    expect(loupe.classList.contains('compact')).toBe(false);
    expect(loupe.style.left).toBe('240px');
    expect(loupe.querySelector('canvas')).not.toBeNull();
    expect(loupe.textContent).toContain('Coords：12,34');
    expect(loupe.textContent).toContain('RGB：1,2,255');
    expect(loupe.textContent).toContain('HEX：#0102ff');
  });

  it('drops the magnifier and coordinates when compact', () => {
    const { container } = render(PixelLoupe, { ...base, containerWidth: 140, x: 10, y: 10, imgX: 1, imgY: 1, rgb });
    const loupe = container.querySelector('.pixel-loupe') as HTMLElement;
    expect(loupe.classList.contains('compact')).toBe(true);
    expect(loupe.style.width).toBe('124px');
    expect(loupe.querySelector('canvas')).toBeNull();
    expect(loupe.textContent).not.toContain('Coords');
  });
});
