import { derived, readable, writable, type Readable } from 'svelte/store';
import { systemLanguages } from '../host';
import { dictionary, type Locale, type TextKey } from './dictionary';

export { dictionary, type Locale, type TextKey } from './dictionary';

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

/** The detected system language; listens for language changes while anything reads it. */
export const systemLocale: Readable<Locale> = readable(detectSystemLocale(), (set) => {
  if (typeof window === 'undefined') return;
  const update = () => set(detectSystemLocale());
  update();
  window.addEventListener('languagechange', update);
  return () => window.removeEventListener('languagechange', update);
});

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
