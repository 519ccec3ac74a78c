import { describe, expect, it, vi } from 'vitest';
import { MultiViewerState } from './multi-viewer-state.svelte';

describe('the multi viewer', () => {
  it('sends each view command with a new sequence number, none without images, and closes once', async () => {
    const close = vi.fn(async () => undefined);
    const viewer = new MultiViewerState(close);
    viewer.send('fit');
    expect(viewer.command).toBeNull();
    viewer.applySession({ items: [{ id: 'a', path: '/p/a.png', filename: 'a.png', content_signature: '' }] });
    viewer.send('zoom-in');
    viewer.send('zoom-in');
    expect(viewer.command).toEqual({ seq: 2, action: 'zoom-in' });
    await Promise.all([viewer.close(), viewer.close()]);
    expect(close).toHaveBeenCalledTimes(1);
  });
});
