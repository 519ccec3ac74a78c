// The one way a failed command reaches the user.
import type { TextKey } from './i18n';
import type { Toast } from './components/toast.svelte';

/** Logs `error` and shows the status toast `fallback`, a text in the user's language. */
export type ReportError = (error: unknown, fallback: TextKey) => void;

/** Reports failures in `toast`. */
export function reportErrorsIn(toast: Toast<TextKey>): ReportError {
  return (error, fallback) => {
    console.error(error);
    toast.show(fallback);
  };
}
