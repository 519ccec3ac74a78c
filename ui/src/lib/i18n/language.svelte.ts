// The interface language and its texts.
import { createSubscriber } from 'svelte/reactivity';
import { derived, toStore, type Readable } from 'svelte/store';
import { systemLanguages } from '../host';
import { dictionary, type Locale, type TextKey } from './dictionary';

export type LanguageMode = 'system' | Locale;
export type TextValues = Record<string, string | number>;
export type Translate = (key: TextKey, values?: TextValues) => string;

/** The user's preferred languages: the host's whole list, else the web view's. */
function preferredLanguages(): readonly string[] {
  const fromHost = systemLanguages();
  if (fromHost.length > 0) return fromHost;
  const listed = navigator.languages;
  return listed && listed.length > 0 ? listed : [navigator.language];
}

/** The interface language that the user's preferred languages ask for. */
export function detectSystemLocale(): Locale {
  if (typeof navigator === 'undefined') return 'en';
  const tags = preferredLanguages();
  for (const raw of tags) {
    if (typeof raw !== 'string') continue;
    const tag = raw.toLowerCase();
    if (tag.startsWith('zh-hant') || tag.includes('-tw') || tag.includes('-hk') || tag.includes('-mo')) {
      return 'zh-Hant';
    }
    if (tag.startsWith('zh') || tag.includes('-cn') || tag.includes('-sg')) return 'zh-Hans';
  }
  return 'en';
}

/** Whether `text`, which arrived as data (a native error, say), names a text of the dictionary. */
export function isTextKey(text: string): text is TextKey {
  return Object.hasOwn(dictionary.en, text);
}

/** Text of `key` in `locale`, falling back to English and then to the key itself. */
export function translate(locale: string, key: TextKey, values?: TextValues): string {
  const table = dictionary[locale as Locale] ?? dictionary.en;
  let text: string = table[key] ?? dictionary.en[key] ?? key;
  if (values) {
    for (const [name, value] of Object.entries(values)) {
      text = text.split(`{${name}}`).join(String(value));
    }
  }
  return text;
}

/**
 * The interface language: the setting, else the system's language, followed as it changes. Every
 * page and the text stores below read it, so it is the module's own; only the settings set it.
 */
export class Language {
  #mode = $state<LanguageMode>('system');
  // Listens for the system's language changes while anything reads it.
  #followSystem = createSubscriber((update) => {
    window.addEventListener('languagechange', update);
    return () => window.removeEventListener('languagechange', update);
  });

  get mode(): LanguageMode {
    return this.#mode;
  }

  setMode(mode: LanguageMode): void {
    this.#mode = mode;
  }

  /** The interface language in force. */
  get locale(): Locale {
    if (this.#mode !== 'system') return this.#mode;
    this.#followSystem();
    return detectSystemLocale();
  }

  /** Text of `key` in the interface language. */
  text(key: TextKey, values?: TextValues): string {
    return translate(this.locale, key, values);
  }
}

export const language = new Language();

/** The interface language in force, for components to read as `$locale`. */
export const locale: Readable<Locale> = toStore(() => language.locale);

/** Text in the interface language, for components to read as `$t(key)`. */
export const t: Readable<Translate> = derived(locale, (current) => {
  return (key: TextKey, values?: TextValues) => translate(current, key, values);
});
