export { dictionary, type Locale, type TextKey } from './dictionary';
export * from './language.svelte';
