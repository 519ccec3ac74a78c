import { isPinControlsLabel, isPinWindowLabel } from '../pin/labels';

export type PageRole = 'fullscreen' | 'multi-fullscreen' | 'pin' | 'pin-controls' | 'main';

/** Which page a window shows, from its URL's `view` value and its label. */
export function pageRole(view: string | null, label: string): PageRole {
  if (view === 'fullscreen') return 'fullscreen';
  if (view === 'multi-fullscreen') return 'multi-fullscreen';
  if (view === 'pin' || isPinWindowLabel(label)) return 'pin';
  if (view === 'pin-controls' || isPinControlsLabel(label)) return 'pin-controls';
  return 'main';
}
