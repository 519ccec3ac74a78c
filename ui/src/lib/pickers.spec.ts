import { afterEach, describe, expect, it, vi } from 'vitest';
import { tooltips } from './components/tooltip.svelte';
import { installFakeHost } from './fake-host';
import { language } from './i18n';
import { pickFolder, pickImageFile, pickImageFiles } from './pickers';

afterEach(() => {
  delete window.lumvexaHost;
  vi.restoreAllMocks();
  language.setMode('system');
});

const images = { name: 'Images', extensions: ['jpg', 'jpeg', 'png', 'gif', 'bmp', 'tiff', 'tif', 'webp', 'heic', 'heif', 'ico'] };

describe('pickers', () => {
  it('opens the chooser with the options of each picker, titled by its purpose in the interface language', async () => {
    const host = installFakeHost({ 'dialog:open': () => null });
    language.setMode('en');
    await pickFolder('compare.selectA', '/home/me');
    await pickFolder('toolbar.openFolder', '');
    await pickImageFile('toolbar.openFile');
    language.setMode('zh-Hant');
    await pickImageFiles('multi.addLocal', '/p');
    expect(host.callsOf('dialog:open')).toEqual([
      { title: 'Choose folder A', directory: true, multiple: false, defaultPath: '/home/me' },
      { title: 'Open folder', directory: true, multiple: false },
      { title: 'Open image file', multiple: false, filters: [images] },
      { title: '新增圖片', multiple: true, filters: [images], defaultPath: '/p' },
    ]);
  });

  it('answers nothing and registers nothing when cancelled', async () => {
    const host = installFakeHost({ 'dialog:open': () => null });
    await expect(pickFolder('toolbar.openFolder')).resolves.toBeNull();
    await expect(pickImageFile('toolbar.openFile')).resolves.toBeNull();
    await expect(pickImageFiles('multi.addLocal')).resolves.toEqual([]);
    expect(host.callsOf('register_security_scoped_path')).toEqual([]);
  });

  it('registers every picked path and answers it even when registering fails', async () => {
    vi.spyOn(console, 'debug').mockImplementation(() => {});
    const host = installFakeHost({
      'dialog:open': ({ multiple }) => (multiple ? ['/p/a.png', '/p/b.png'] : '/p/c.png'),
      register_security_scoped_path: ({ path }) => {
        if (path === '/p/b.png') throw new Error('Failed to create security-scoped bookmark');
        return null;
      },
    });
    await expect(pickImageFiles('multi.addLocal')).resolves.toEqual(['/p/a.png', '/p/b.png']);
    await expect(pickImageFile('toolbar.openFile')).resolves.toBe('/p/c.png');
    expect(host.callsOf('register_security_scoped_path')).toEqual([
      { path: '/p/a.png' },
      { path: '/p/b.png' },
      { path: '/p/c.png' },
    ]);
  });

  it('wraps a single answer of the multi-file picker into a list', async () => {
    installFakeHost({ 'dialog:open': () => '/p/a.png', register_security_scoped_path: () => null });
    await expect(pickImageFiles('multi.addLocal')).resolves.toEqual(['/p/a.png']);
  });

  it('hides a shown tooltip before the chooser opens', async () => {
    vi.useFakeTimers();
    tooltips.schedule({ text: 'Open folder', anchor: { left: 0, top: 0, width: 10, height: 10 } });
    vi.runAllTimers();
    vi.useRealTimers();
    expect(tooltips.shown).not.toBeNull();
    let shownDuringDialog: unknown = 'not asked';
    installFakeHost({ 'dialog:open': () => ((shownDuringDialog = tooltips.shown), null) });
    await pickFolder('toolbar.openFolder');
    expect(shownDuringDialog).toBeNull();
  });

  it('passes a chooser failure to the caller', async () => {
    installFakeHost({
      'dialog:open': () => {
        throw new Error('No display');
      },
    });
    await expect(pickFolder('toolbar.openFolder')).rejects.toThrow('No display');
  });
});
