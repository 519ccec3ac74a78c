import { writable, type Readable } from 'svelte/store';
import type { TextKey } from '../i18n';

export const STATUS_TOAST_MS = 1800;

const key = writable<TextKey | ''>('');
/** Dictionary key of the status toast being shown, or empty. */
export const statusToastKey: Readable<TextKey | ''> = { subscribe: key.subscribe };

let timer: ReturnType<typeof setTimeout> | undefined;

export function showStatusToast(textKey: TextKey): void {
  key.set(textKey);
  clearTimeout(timer);
  timer = setTimeout(() => key.set(''), STATUS_TOAST_MS);
}

export function clearStatusToast(): void {
  clearTimeout(timer);
  timer = undefined;
  key.set('');
}
