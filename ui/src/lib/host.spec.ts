import { afterEach, describe, expect, it, vi } from 'vitest';
import { emitTo, invoke, listen, openFileDialog, pageReady, windowLabel } from './host';

afterEach(() => {
  delete window.lumvexaHost;
});

describe('host bridge', () => {
  it('passes calls, errors and events through unchanged', async () => {
    const unlisten = vi.fn();
    window.lumvexaHost = {
      label: 'main',
      invoke: vi.fn(async (name: string, args: object) => {
        if (name === 'get_metadata') throw new Error('Image path does not exist.');
        return { name, args };
      }),
      listen: vi.fn(() => unlisten),
      emitTo: vi.fn(async () => {}),
      ready: vi.fn(),
    };
    await expect(invoke('load_app_state')).resolves.toEqual({ name: 'load_app_state', args: {} });
    await expect(invoke('get_metadata', { path: '/x.png' })).rejects.toThrow('Image path does not exist.');
    await expect(openFileDialog({ directory: true })).resolves.toEqual({
      name: 'dialog:open',
      args: { directory: true },
    });
    expect(listen('automation:request-available', () => {})).toBe(unlisten);
    await emitTo('pin-1', 'pin:state', { a: 1 });
    expect(window.lumvexaHost.emitTo).toHaveBeenCalledWith('pin-1', 'pin:state', { a: 1 });
    expect(windowLabel()).toBe('main');
    pageReady();
    expect(window.lumvexaHost.ready).toHaveBeenCalledOnce();
  });

  it('fails clearly without a host: the call rejects, so a catch sees it', async () => {
    await expect(invoke('load_app_state')).rejects.toThrow('The native host is not available');
  });
});
