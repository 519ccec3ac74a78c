import { describe, expect, it } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { Theme } from '$lib/theme.svelte';
import { SettingsState } from './settings-state.svelte';

const status = (changes: Partial<Record<string, unknown>> = {}) => ({
  enabled: true,
  paused: false,
  shortcut: 'Ctrl+Alt+A',
  position: 'auto',
  last_observed_change_id: null,
  last_processed_change_id: null,
  last_pinned_at: null,
  error: null,
  ...changes,
});

const key = (code: string, keyValue: string, held: Partial<KeyboardEventInit> = {}) =>
  new KeyboardEvent('keydown', { code, key: keyValue, ...held });

describe('auto-pin settings', () => {
  it('applies each command answer and shows a refusal as the error', async () => {
    const host = installFakeHost({
      set_clipboard_auto_pin_enabled: ({ enabled }) => status({ enabled }),
      set_clipboard_auto_pin_paused: () => {
        throw new Error('Clipboard auto pin can be switched on only after the Lumvexa terms are accepted.');
      },
      set_clipboard_auto_pin_position: ({ position }) => status({ position }),
    });
    const settings = new SettingsState(new Theme());
    expect(await settings.toggleAutoPin()).toBe(true);
    expect(host.callsOf('set_clipboard_auto_pin_enabled')).toEqual([{ enabled: true }]);
    expect(settings.autoPinEnabled).toBe(true);
    expect(await settings.toggleAutoPinPaused()).toBe(false);
    expect(settings.error).toMatch(/terms are accepted/);
    expect(settings.autoPinPaused).toBe(false);
    await settings.setAutoPinPosition('center');
    expect(settings.autoPinPosition).toBe('center');
    expect(settings.error).toBe('');
  });

  it('records, refuses, restores and saves a shortcut in the dialog', async () => {
    let refuse = true;
    const host = installFakeHost({
      set_clipboard_auto_pin_shortcut: ({ shortcut }) => {
        if (refuse) throw new Error('The shortcut <Ctrl><Shift>k could not be registered: another application may be using it.');
        return status({ shortcut });
      },
    });
    const settings = new SettingsState(new Theme());
    settings.openShortcutDialog();
    expect(settings.pendingShortcut).toBe('Ctrl+Alt+A');
    settings.recordShortcutKey(key('KeyK', 'k'));
    expect(settings.error).toBe('Use at least one modifier key.');
    settings.recordShortcutKey(key('ShiftLeft', 'Shift', { shiftKey: true }));
    expect(settings.pendingShortcut).toBe('Ctrl+Alt+A');
    settings.recordShortcutKey(key('KeyK', 'K', { ctrlKey: true, shiftKey: true }));
    expect([settings.pendingShortcut, settings.error]).toEqual(['Ctrl+Shift+K', '']);

    await settings.saveShortcut();
    expect(settings.shortcutDialogOpen).toBe(true);
    expect(settings.error).toMatch(/could not be registered/);
    expect(settings.autoPinShortcut).toBe('Ctrl+Alt+A');

    settings.restoreDefaultShortcut();
    expect([settings.pendingShortcut, settings.error]).toEqual(['Ctrl+Alt+A', '']);
    settings.recordShortcutKey(key('F5', 'F5', { altKey: true }));
    refuse = false;
    await settings.saveShortcut();
    expect(host.callsOf('set_clipboard_auto_pin_shortcut').at(-1)).toEqual({ shortcut: 'Alt+F5' });
    expect(settings.shortcutDialogOpen).toBe(false);
    expect(settings.autoPinShortcut).toBe('Alt+F5');

    settings.openShortcutDialog();
    settings.recordShortcutKey(key('KeyB', 'b', { ctrlKey: true }));
    settings.cancelShortcutDialog();
    expect([settings.shortcutDialogOpen, settings.pendingShortcut, settings.autoPinShortcut]).toEqual([false, 'Alt+F5', 'Alt+F5']);
  });
});
