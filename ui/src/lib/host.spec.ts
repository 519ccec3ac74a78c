import { afterEach, describe, expect, it, vi } from 'vitest';
import { emitTo, invoke, listen, windowLabel } from './host';

afterEach(() => {
  delete window.lumvexaHost;
});

describe('host bridge', () => {
  it('passes calls, errors and events through unchanged', async () => {
    const unlisten = vi.fn();
    window.lumvexaHost = {
      label: 'main',
      invoke: vi.fn(async (name: string) => {
        if (name === 'bad') throw new Error('Command bad not found');
        return { ok: name };
      }),
      listen: vi.fn(() => unlisten),
      emitTo: vi.fn(async () => {}),
    };
    await expect(invoke('load_app_state')).resolves.toEqual({ ok: 'load_app_state' });
    await expect(invoke('bad')).rejects.toThrow('Command bad not found');
    expect(listen('x', () => {})).toBe(unlisten);
    await emitTo('pin-1', 'pin:state', { a: 1 });
    expect(window.lumvexaHost.emitTo).toHaveBeenCalledWith('pin-1', 'pin:state', { a: 1 });
    expect(windowLabel()).toBe('main');
  });

  it('fails clearly without a host', () => {
    expect(() => invoke('x')).toThrow('The native host is not available');
  });
});
