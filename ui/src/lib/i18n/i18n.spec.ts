import { flushSync } from 'svelte';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { detectSystemLocale, dictionary, isTextKey, language, t, translate, type TextKey } from './index';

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

describe('isTextKey', () => {
  it.each([
    ['pin.errorCreate', true],
    ['pin.noSuchError', false],
    ['toString', false],
    ['', false],
  ])('%j is %s', (text, expected) => {
    expect(isTextKey(text)).toBe(expected);
  });
});

describe('detectSystemLocale', () => {
  afterEach(() => vi.restoreAllMocks());

  function prefer(languages: string[], language = languages[0] ?? '') {
    vi.spyOn(navigator, 'languages', 'get').mockReturnValue(languages);
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(language);
  }

  it.each([
    [['en-US', 'zh-CN'], 'zh-Hans'],
    [['zh-HK'], 'zh-Hant'],
    [['zh'], 'zh-Hans'],
    [['ja-JP', 'fr-FR'], 'en'],
    [['en', 'zh-Hant'], 'zh-Hant'],
    [['en-tw'], 'zh-Hant'],
    [['en-sg'], 'zh-Hans'],
    [['zh-Hant-TW'], 'zh-Hant'],
  ])('%j gives %s', (languages, expected) => {
    prefer(languages);
    expect(detectSystemLocale()).toBe(expected);
  });

  describe('with the desktop\'s list from the host', () => {
    afterEach(() => {
      delete window.lumvexaHost;
    });

    function desktopLists(languages: string[]) {
      window.lumvexaHost = {
        label: 'main',
        languages,
        invoke: async () => null,
        listen: () => () => {},
        emitTo: async () => {},
      };
    }

    // The web view shows only the first language; the host's list goes on past it.
    it.each([
      [['fr-FR', 'zh-TW'], 'zh-Hant'],
      [['en-US', 'zh-CN', 'zh-TW'], 'zh-Hans'],
      [['de-DE', 'ja'], 'en'],
      [[], 'zh-Hans'],
    ])('%j gives %s', (languages, expected) => {
      prefer(['zh-CN']);
      desktopLists(languages);
      expect(detectSystemLocale()).toBe(expected);
    });
  });

  it('falls back to the single preferred language', () => {
    prefer([], 'zh-TW');
    expect(detectSystemLocale()).toBe('zh-Hant');
  });

  it('follows the setting and the system without reload', () => {
    prefer(['zh-CN']);
    language.setMode('system');
    const seen: string[] = [];
    const stop = t.subscribe((translateNow) => seen.push(translateNow('tabs.single')));
    language.setMode('en');
    flushSync();
    language.setMode('system');
    flushSync();
    prefer(['zh-TW']);
    window.dispatchEvent(new Event('languagechange'));
    flushSync();
    stop();
    expect(seen).toEqual(['浏览', 'Browse', '浏览', '瀏覽']);
  });
});
