export type PageRole = 'fullscreen' | 'multi-fullscreen' | 'pin' | 'pin-controls' | 'main';

/** Which page a window shows, from its URL's `view` value and its label. */
export function pageRole(view: string | null, label: string): PageRole {
  if (view === 'fullscreen') return 'fullscreen';
  if (view === 'multi-fullscreen') return 'multi-fullscreen';
  if (view === 'pin' || (label.startsWith('pin-') && !label.startsWith('pin-controls-'))) return 'pin';
  if (view === 'pin-controls' || label.startsWith('pin-controls-')) return 'pin-controls';
  return 'main';
}
