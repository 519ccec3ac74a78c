// The auto-pin shortcut as the settings show it and as the shortcut dialog records it from a key press.
import { defaultAutoPinShortcut, platform as currentPlatform, type Platform } from '$lib/platform';

const MAC_SYMBOLS: Record<string, string> = { Command: '⌘', Option: '⌥', Alt: '⌥', Ctrl: '⌃', Shift: '⇧' };

/** The shortcut as shown: modifier symbols on macOS, the text itself elsewhere; empty is the default. */
export function shortcutDisplay(shortcut: string, of: Platform = currentPlatform): string {
  const text = shortcut === '' ? defaultAutoPinShortcut(of) : shortcut;
  if (of !== 'macos') return text;
  return text
    .split('+')
    .map((part) => MAC_SYMBOLS[part] ?? part)
    .join('+');
}

const NAMED_CODES = new Set([
  'Space',
  'Enter',
  'Escape',
  'Tab',
  'Backspace',
  'Delete',
  'Insert',
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'ArrowUp',
  'ArrowDown',
  'ArrowLeft',
  'ArrowRight',
]);

const CODE_CHARACTERS: Record<string, string> = {
  Minus: '-',
  Equal: '=',
  BracketLeft: '[',
  BracketRight: ']',
  Backslash: '\\',
  Semicolon: ';',
  Quote: "'",
  Comma: ',',
  Period: '.',
  Slash: '/',
  Backquote: '`',
  NumpadAdd: '+',
  NumpadSubtract: '-',
  NumpadMultiply: '*',
  NumpadDivide: '/',
  NumpadDecimal: '.',
  NumpadEnter: 'Enter',
};

const MODIFIER_KEYS = new Set(['Control', 'Meta', 'Super', 'OS', 'Alt', 'Option', 'Shift']);

// Super (the Command modifier on Linux) by its physical code: WebKitGTK names it "Super", "OSLeft".
const SUPER_CODES = new Set(['OSLeft', 'OSRight', 'MetaLeft', 'MetaRight']);

export function isSuperKey(event: Pick<KeyboardEvent, 'code' | 'key'>): boolean {
  return SUPER_CODES.has(event.code) || event.key === 'Super';
}

/** The name of the pressed key: from its physical code where known, else its character value. */
export function keyName(event: Pick<KeyboardEvent, 'code' | 'key'>): string {
  const { code, key } = event;
  let match = /^Key([A-Z])$/.exec(code);
  if (match) return match[1];
  match = /^(?:Digit|Numpad)([0-9])$/.exec(code);
  if (match) return match[1];
  if (/^F[0-9]{1,2}$/.test(code)) return code;
  if (NAMED_CODES.has(code)) return code;
  if (code in CODE_CHARACTERS) return CODE_CHARACTERS[code];
  if (MODIFIER_KEYS.has(key)) return '';
  return key.length === 1 ? key.toUpperCase() : key;
}

export type Recording = { kind: 'ignored' } | { kind: 'needs-modifier' } | { kind: 'recorded'; shortcut: string };

export type KeyPress = Pick<KeyboardEvent, 'code' | 'key' | 'altKey' | 'metaKey' | 'ctrlKey' | 'shiftKey'>;

/** What a key press records: nothing for a lone modifier, a refusal without any modifier, else the display form. */
export function recordShortcut(event: KeyPress, of: Platform = currentPlatform): Recording {
  const name = keyName(event);
  if (name === '' || MODIFIER_KEYS.has(name)) return { kind: 'ignored' };
  const modifiers: string[] = [];
  if (of === 'macos') {
    if (event.altKey) modifiers.push('Option');
    if (event.metaKey) modifiers.push('Command');
    if (event.ctrlKey) modifiers.push('Ctrl');
  } else {
    if (event.ctrlKey) modifiers.push('Ctrl');
    if (event.altKey) modifiers.push('Alt');
    if (event.metaKey) modifiers.push('Command');
  }
  if (event.shiftKey) modifiers.push('Shift');
  if (modifiers.length === 0) return { kind: 'needs-modifier' };
  return { kind: 'recorded', shortcut: shortcutDisplay([...modifiers, name].join('+'), of) };
}

/**
 * Follows Super across the presses of the shortcut field: WebKitGTK reports it only as a key of its
 * own, never as `metaKey` of the keys pressed with it.
 */
export class SuperKeyWatch {
  #held = false;

  /** The press as the recording reads it: with `metaKey` while Super is held. */
  pressed(event: KeyPress): KeyPress {
    if (isSuperKey(event)) this.#held = true;
    const { code, key, altKey, ctrlKey, shiftKey, metaKey } = event;
    return { code, key, altKey, ctrlKey, shiftKey, metaKey: metaKey || this.#held };
  }

  released(event: Pick<KeyboardEvent, 'code' | 'key'>): void {
    if (isSuperKey(event)) this.#held = false;
  }

  /** The field lost the keyboard, and with it the releases. */
  reset(): void {
    this.#held = false;
  }
}
