import { derived, readable, writable, type Readable } from 'svelte/store';
import { systemLanguage } from '../host';
import { dictionary, type Locale, type TextKey } from './dictionary';

export { dictionary, type Locale, type TextKey } from './dictionary';

export type LanguageMode = 'system' | Locale;
export type TextValues = Record<string, string | number>;
export type Translate = (key: TextKey, values?: TextValues) => string;

/** The interface language of the "system" setting: the host's choice, English without a host. */
export function detectSystemLocale(): Locale {
  const chosen = systemLanguage();
  return chosen !== undefined && Object.hasOwn(dictionary, chosen) ? (chosen as Locale) : 'en';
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

/** The system language, read again whenever something starts reading it. */
const systemLocale: Readable<Locale> = readable<Locale>('en', (set) => set(detectSystemLocale()));

const languageModeStore = writable<LanguageMode>('system');
/** The language setting; only the settings write it, through `setLanguageMode`. */
export const languageMode: Readable<LanguageMode> = { subscribe: languageModeStore.subscribe };

export function setLanguageMode(mode: LanguageMode): void {
  languageModeStore.set(mode);
}

/** The interface language in force. */
export const locale: Readable<Locale> = derived([languageMode, systemLocale], ([mode, system]) =>
  mode === 'system' ? system : mode,
);

export const t: Readable<Translate> = derived(locale, (current) => {
  return (key: TextKey, values?: TextValues) => translate(current, key, values);
});
