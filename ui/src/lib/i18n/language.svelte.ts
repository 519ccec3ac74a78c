// The interface language and its texts.
import { derived, toStore, type Readable } from 'svelte/store';
import { systemLanguage } from '../host';
import { dictionary, type Locale, type TextKey } from './dictionary';

export type LanguageMode = 'system' | Locale;
export type TextValues = Record<string, string | number>;
export type Translate = (key: TextKey, values?: TextValues) => string;

/** The interface language of the "system" setting: the host's choice, English without a host. */
export function detectSystemLocale(): Locale {
  const chosen = systemLanguage();
  return chosen !== undefined && Object.hasOwn(dictionary, chosen) ? (chosen as Locale) : 'en';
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
 * The interface language: the setting, else the system's language. Every page and the text stores
 * below read it, so it is the module's own; only the settings set it.
 */
export class Language {
  #mode = $state<LanguageMode>('system');

  get mode(): LanguageMode {
    return this.#mode;
  }

  setMode(mode: LanguageMode): void {
    this.#mode = mode;
  }

  /** The interface language in force. */
  get locale(): Locale {
    return this.#mode === 'system' ? detectSystemLocale() : this.#mode;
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
