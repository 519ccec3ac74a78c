import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { detectSystemLocale, dictionary, language, t, translate, type TextKey } from './index';

const placeholders = (text: string) => (text.match(/{[a-zA-Z]+}/g) ?? []).sort();

describe('dictionary', () => {
  // The English table's keys are the key type, which the compiler checks at every use.
  it('holds the English keys in order in both Chinese tables', () => {
    const english = Object.keys(dictionary.en);
    expect(Object.keys(dictionary['zh-Hans'])).toEqual(english);
    expect(Object.keys(dictionary['zh-Hant'])).toEqual(english.filter((key) => key !== 'updates.openDownload'));
  });

  it('has no empty text and keeps the English placeholders in Chinese', () => {
    for (const [name, table] of Object.entries(dictionary)) {
      for (const [key, text] of Object.entries(table)) {
        expect(text.trim(), `${name} ${key}`).not.toBe('');
        expect(placeholders(text), `${name} ${key}`).toEqual(placeholders(dictionary.en[key as TextKey] ?? ""));
      }
    }
  });

  it('writes Chinese punctuation full width', () => {
    for (const name of ['zh-Hans', 'zh-Hant'] as const) {
      for (const [key, text] of Object.entries(dictionary[name])) {
        // Half-width punctuation right after a Chinese character.
        expect(text, `${name} ${key}`).not.toMatch(/[\u4e00-\u9fff][,.:;?!()]/);
      }
    }
  });
});

describe('translate', () => {
  it.each([
    ['en', 'single.filteredItems', { shown: 3, total: 10 }, '3/10 items'],
    ['en', 'multi.count', undefined, '{current}/{max}'],
    ['en', 'no.such.key' as TextKey, undefined, 'no.such.key'],
    ['zh-Hant', 'updates.openDownload', undefined, 'Open Download Page'],
    ['zh-Hant', 'settings.autoPinToastPaused', undefined, '自動釘圖已暫停'],
    ['fr', 'tabs.single', undefined, 'Browse'],
    ['en', 'updates.available', { version: '{current}', current: '1.3.5' }, 'Version 1.3.5 is available. Current version: 1.3.5.'],
    ['en', 'playback.seconds', { seconds: 2, unused: 'x' }, '2s'],
  ] as const)('%s %s', (locale, key, values, expected) => {
    expect(translate(locale, key, values)).toBe(expected);
  });
});

describe('detectSystemLocale', () => {
  afterEach(() => {
    delete window.lumvexaHost;
  });

  function hostChooses(systemLanguage: string) {
    window.lumvexaHost = {
      label: 'main',
      systemLanguage,
      invoke: async () => null,
      listen: () => () => {},
      emitTo: async () => {},
      ready: () => {},
    };
  }

  // The host picks the language from the desktop's whole list; the web view's list plays no part.
  it.each([
    ['zh-Hant', 'zh-Hant'],
    ['zh-Hans', 'zh-Hans'],
    ['en', 'en'],
    ['fr', 'en'],
    ['toString', 'en'],
  ])('the host\'s %j gives %s', (chosen, expected) => {
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['zh-CN']);
    hostChooses(chosen);
    expect(detectSystemLocale()).toBe(expected);
    vi.restoreAllMocks();
  });

  it('is English without a host', () => {
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(['zh-TW']);
    expect(detectSystemLocale()).toBe('en');
    vi.restoreAllMocks();
  });

  it('follows the setting without reload', () => {
    hostChooses('zh-Hans');
    language.setMode('system');
    const seen: string[] = [];
    const stop = t.subscribe((translateNow) => seen.push(translateNow('tabs.single')));
    language.setMode('zh-Hant');
    flushSync();
    language.setMode('en');
    flushSync();
    language.setMode('system');
    flushSync();
    stop();
    expect(seen).toEqual(['浏览', '瀏覽', 'Browse', '浏览']);
  });
});
