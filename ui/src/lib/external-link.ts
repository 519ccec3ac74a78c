import { writable, type Readable } from 'svelte/store';
import { invoke } from './host';

const unopened = writable<string | null>(null);
/** The address of the link that could not be opened last, shown until dismissed; or null. */
export const unopenedLink: Readable<string | null> = { subscribe: unopened.subscribe };

export function dismissUnopenedLink(): void {
  unopened.set(null);
}

/**
 * Opens an http or https address in the system browser; anything else is not opened. When no
 * browser takes it, `unopenedLink` holds the address, for the user to copy.
 */
export async function openExternalLink(address: string): Promise<void> {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return;
  }
  if (url.protocol !== 'http:' && url.protocol !== 'https:') return;
  try {
    await invoke('open_external_url', { url: url.toString() });
  } catch {
    // The pages never open windows of their own: the address is all that can be offered.
    unopened.set(url.toString());
  }
}
