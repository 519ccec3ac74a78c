// The three independent toasts over the Browse canvas; showing one restarts its own timer.
import type { TextKey } from '$lib/i18n';
import { STATUS_TOAST_MS, Toast } from '$lib/components/toast.svelte';

export const NAVIGATION_TOAST_MS = 1400;

export class BrowseToasts {
  /** A dictionary key: first or last image reached. */
  readonly navigation = new Toast<TextKey>(NAVIGATION_TOAST_MS);
  /** A dictionary key: a pin problem. */
  readonly pin = new Toast<TextKey>(STATUS_TOAST_MS);
  /** Translated text: the result of a save. */
  readonly status = new Toast<string>(STATUS_TOAST_MS);

  clear(): void {
    this.navigation.clear();
    this.pin.clear();
    this.status.clear();
  }
}
