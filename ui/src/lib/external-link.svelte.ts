// Web links, opened in the system browser; one that no browser takes is offered to copy.
import { createContext } from 'svelte';
import { invoke } from './host';

export class ExternalLinks {
  #unopened = $state<string | null>(null);

  /** The address of the link that could not be opened last, shown until dismissed; or null. */
  get unopened(): string | null {
    return this.#unopened;
  }

  dismiss(): void {
    this.#unopened = null;
  }

  /**
   * Opens an http or https address in the system browser; anything else is not opened. When no
   * browser takes it, `unopened` holds the address, for the user to copy.
   */
  readonly open = async (address: string): Promise<void> => {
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
      this.#unopened = url.toString();
    }
  };
}

/** The main page's links. */
export const [getLinks, setLinks] = createContext<ExternalLinks>();
