import { describe, expect, it } from 'vitest';
import { controlsPinIdOf, isPinControlsLabel, isPinWindowLabel, pinControlsLabel, pinIdOf, pinWindowLabel } from './labels';

describe('pin window labels', () => {
  it('name the two windows of a pin and tell them apart', () => {
    expect([pinWindowLabel('a-1'), pinControlsLabel('a-1')]).toEqual(['pin-a-1', 'pin-controls-a-1']);
    const labels = ['pin-a-1', 'pin-', 'pin-controls-a-1', 'pin-controls-', 'main', 'Pin-a'];
    expect(labels.map(isPinWindowLabel)).toEqual([true, true, false, false, false, false]);
    expect(labels.map(isPinControlsLabel)).toEqual([false, false, true, true, false, false]);
  });

  it('finds pin ids in URLs and labels', () => {
    expect(pinIdOf('?view=pin&id=a-1', 'main')).toBe('a-1');
    expect(pinIdOf('?view=pin', 'pin-b-2')).toBe('b-2');
    expect(pinIdOf('', 'pin-controls-c')).toBe('');
    expect(controlsPinIdOf('?view=pin-controls&id=x%2Fy', 'pin-controls-z')).toBe('x/y');
    expect(controlsPinIdOf('', 'pin-controls-z')).toBe('z');
    expect(controlsPinIdOf('', 'main')).toBe('');
  });
});
