import { fireEvent, render, screen } from '@testing-library/svelte';
import { describe, expect, it, vi } from 'vitest';
import PlaybackPopover from './PlaybackPopover.svelte';

// By text rather than by role: role queries are slow in jsdom.
const button = (text: string) => screen.getByText(text).closest('button') as HTMLButtonElement;

function renderPopover(mode: 'manual' | 'auto' | 'loop', interval: number) {
  const props = { mode, interval, onModeChange: vi.fn(), onIntervalChange: vi.fn() };
  const { container } = render(PlaybackPopover, props);
  return { props, container };
}

describe('PlaybackPopover', () => {
  it('disables the intervals in manual mode', () => {
    const { container } = renderPopover('manual', 3);
    expect(container.querySelector('.playback-interval-row')?.classList.contains('disabled')).toBe(true);
    for (const seconds of [1, 2, 3, 5, 10]) {
      expect(button(`${seconds}s`).disabled).toBe(true);
    }
    expect(screen.getByText('Use buttons, keyboard, or wheel to change images.')).toBeTruthy();
  });

  it('marks the current mode and interval and reports choices', async () => {
    const { props } = renderPopover('loop', 5);
    expect(button('Loop').classList.contains('selected')).toBe(true);
    expect(button('5s').classList.contains('selected')).toBe(true);
    expect(screen.getByText('Continues from the first image after the last image.')).toBeTruthy();
    await fireEvent.click(button('10s'));
    expect(props.onIntervalChange).toHaveBeenCalledWith(10);
    await fireEvent.click(button('Auto'));
    expect(props.onModeChange).toHaveBeenCalledWith('auto');
  });
});
