import { describe, expect, it } from 'vitest';
import { historyPopupPlace } from './pane-popups.svelte';

describe('history popup', () => {
  it('opens below its button within the window', () => {
    const button = { left: 300, right: 324, top: 40, bottom: 64 } as DOMRect;
    expect(historyPopupPlace(button, { width: 1200, height: 800 })).toEqual({
      style: 'left: 236px; top: 70px; width: 920px; max-height: 710px;',
      bounds: { left: 236, right: 1156, top: 40, bottom: 70 },
    });
    expect(historyPopupPlace(button, { width: 600, height: 200 }).style).toBe(
      'left: 20px; top: 70px; width: 560px; max-height: 160px;',
    );
  });
});
