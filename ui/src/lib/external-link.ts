import { invoke } from './host';

/** Opens an http or https address in the system browser; anything else is not opened. */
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
    // Without the host's opener the web view opens it itself.
    window.open(address, '_blank', 'noopener,noreferrer');
  }
}
