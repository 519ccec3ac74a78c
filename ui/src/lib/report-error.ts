// The one way a failed command reaches the user.
import type { TextKey } from './i18n';
import { showStatusToast } from './components/status-toast';

/** Logs `error` and shows the status toast `fallback`, a text in the user's language. */
export function reportError(error: unknown, fallback: TextKey): void {
  console.error(error);
  showStatusToast(fallback);
}
