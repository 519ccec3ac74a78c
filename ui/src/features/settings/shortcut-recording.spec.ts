import { describe, expect, it } from 'vitest';
import { keyName, recordShortcut, shortcutDisplay, SuperKeyWatch } from './shortcut-recording';

const press = (code: string, key: string, held: { alt?: boolean; meta?: boolean; ctrl?: boolean; shift?: boolean } = {}) => ({
  code,
  key,
  altKey: held.alt ?? false,
  metaKey: held.meta ?? false,
  ctrlKey: held.ctrl ?? false,
  shiftKey: held.shift ?? false,
});

describe('shortcut display', () => {
  it.each([
    ['Option+Command+A', 'macos', '⌥+⌘+A'],
    ['Ctrl+Alt+Shift+F5', 'macos', '⌃+⌥+⇧+F5'],
    ['', 'macos', '⌥+⌘+A'],
    ['Ctrl+Alt+A', 'other', 'Ctrl+Alt+A'],
    ['', 'other', 'Ctrl+Alt+A'],
    ['Command+Shift+K', 'other', 'Command+Shift+K'],
  ] as const)('%s on %s shows %s', (shortcut, platform, shown) => {
    expect(shortcutDisplay(shortcut, platform)).toBe(shown);
  });
});

describe('key names', () => {
  it.each([
    ['KeyA', 'a', 'A'],
    ['Digit7', '&', '7'],
    ['Numpad3', '3', '3'],
    ['F12', 'F12', 'F12'],
    ['PageDown', 'PageDown', 'PageDown'],
    ['Space', ' ', 'Space'],
    ['Backslash', '\\', '\\'],
    ['Quote', "'", "'"],
    ['NumpadAdd', '+', '+'],
    ['NumpadEnter', 'Enter', 'Enter'],
    ['ShiftLeft', 'Shift', ''],
    ['AltRight', 'Option', ''],
    ['OSLeft', 'Super', ''],
    ['IntlRo', 'ろ', 'ろ'],
    ['', 'Unidentified', 'Unidentified'],
  ])('%s (%s) is %s', (code, key, name) => {
    expect(keyName({ code, key })).toBe(name);
  });
});

describe('recording', () => {
  it.each([
    [press('ShiftLeft', 'Shift', { shift: true }), 'other', { kind: 'ignored' }],
    [press('AltLeft', 'Alt', { alt: true }), 'macos', { kind: 'ignored' }],
    [press('KeyA', 'a'), 'other', { kind: 'needs-modifier' }],
    [press('F5', 'F5', { ctrl: true, shift: true }), 'macos', { kind: 'recorded', shortcut: '⌃+⇧+F5' }],
    [press('KeyA', 'å', { alt: true, meta: true }), 'macos', { kind: 'recorded', shortcut: '⌥+⌘+A' }],
    [press('KeyA', 'a', { ctrl: true, alt: true }), 'other', { kind: 'recorded', shortcut: 'Ctrl+Alt+A' }],
    [press('KeyK', 'K', { meta: true, shift: true, ctrl: true }), 'other', { kind: 'recorded', shortcut: 'Ctrl+Command+Shift+K' }],
  ] as const)('%o on %s', (event, platform, recording) => {
    expect(recordShortcut(event, platform)).toEqual(recording);
  });
});

describe('Super', () => {
  // As WebKitGTK reports xdotool's super+alt+b: Super as a key of its own, no metaKey on the others.
  const superDown = press('OSLeft', 'Super');
  const altDown = press('AltLeft', 'Alt', { alt: true });
  const altB = press('KeyB', 'b', { alt: true });

  it('is recorded as Command from its press to its release', () => {
    const watch = new SuperKeyWatch();
    const record = (event: ReturnType<typeof press>) => recordShortcut(watch.pressed(event), 'other');
    expect([superDown, altDown, altB].map(record)).toEqual([
      { kind: 'ignored' },
      { kind: 'ignored' },
      { kind: 'recorded', shortcut: 'Alt+Command+B' },
    ]);
    watch.released(superDown);
    expect(record(altB)).toEqual({ kind: 'recorded', shortcut: 'Alt+B' });
    record(press('OSRight', 'Super'));
    watch.reset();
    expect(record(altB)).toEqual({ kind: 'recorded', shortcut: 'Alt+B' });
  });
});
