import { afterEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import type { Monitor } from '$lib/windows';
import { openFullscreenViewer, openMultiFullscreenViewer } from './openers';
import type { FullscreenSession } from './session';

const session: FullscreenSession = {
  images: [{ path: '/p/a.jpg', filename: 'a.jpg' }],
  currentIndex: 0,
  mode: 'manual',
  running: false,
  interval: 3,
  rotationDeg: 0,
  flippedHorizontal: false,
  flippedVertical: false,
  pinMaxEdge: 480,
};

const hiDpi: Monitor = {
  x: 3840,
  y: 0,
  width: 3840,
  height: 2160,
  scaleFactor: 2,
  workArea: { x: 3840, y: 0, width: 3840, height: 2100 },
};

function hostWith({ current = hiDpi as Monitor | null, exists = false, createError = '' } = {}) {
  const windows = new Set(exists ? ['fullscreen-viewer', 'multi-fullscreen-viewer'] : []);
  return installFakeHost({
    'window:monitor': () => current,
    'window:primary-monitor': () => null,
    'window:find': ({ label }) => (windows.has(label as string) ? { label, visible: true } : null),
    'window:destroy': ({ label }) => void windows.delete(label as string),
    'window:create': ({ label }) => {
      if (createError) throw new Error(createError);
      windows.add(label as string);
      return null;
    },
    'window:set-decorations': () => null,
    'window:set-position': () => null,
    'window:set-size': () => null,
  });
}

describe('opening a viewer', () => {
  afterEach(() => localStorage.clear());

  it('replaces the window with a hidden, undecorated one over the current monitor and hands the session over twice', async () => {
    const host = hostWith({ exists: true });
    await openFullscreenViewer(session);
    expect(host.calls.map(([name]) => name)).toEqual([
      'window:monitor',
      'window:find',
      'window:destroy',
      'window:create',
      'window:set-decorations',
      'window:set-position',
      'window:set-size',
    ]);
    expect(host.callsOf('window:create')[0]).toEqual({
      label: 'fullscreen-viewer',
      url: '/?view=fullscreen',
      title: 'Lumvexa Fullscreen',
      x: 1920,
      y: 0,
      width: 1920,
      height: 1080,
      decorations: false,
      resizable: false,
      focus: false,
      skipTaskbar: true,
      visible: false,
    });
    expect(host.callsOf('window:set-size')[0]).toEqual({ label: 'fullscreen-viewer', width: 1920, height: 1080 });
    expect(host.emitted).toEqual([
      ['fullscreen-viewer', 'fullscreen:session', session],
      ['fullscreen-viewer', 'fullscreen:session', session],
    ]);
    expect(JSON.parse(localStorage.getItem('lumvexa.fullscreen.session') ?? 'null')).toEqual(session);
  });

  it('takes the screen size at 0, 0 without monitors', async () => {
    const host = hostWith({ current: null });
    await openMultiFullscreenViewer({ items: [] });
    expect(host.callsOf('window:create')[0]).toMatchObject({
      label: 'multi-fullscreen-viewer',
      url: '/?view=multi-fullscreen',
      title: 'Lumvexa Free Compare Fullscreen',
      x: 0,
      y: 0,
      width: window.screen.width || 1280,
      height: window.screen.height || 800,
    });
    expect(host.emitted.map(([, event]) => event)).toEqual(['multi-fullscreen:session', 'multi-fullscreen:session']);
    expect(localStorage.getItem('lumvexa.multiFullscreen.session')).toBe('{"items":[]}');
  });

  it('fails with the host error when the window cannot be made', async () => {
    const host = hostWith({ createError: 'no display' });
    await expect(openFullscreenViewer(session)).rejects.toThrow('no display');
    expect(host.callsOf('window:set-position')).toEqual([]);
    expect(host.emitted).toHaveLength(1);
  });
});
