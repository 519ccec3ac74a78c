// The labels of a pin's two windows: "pin-<id>" shows the picture, "pin-controls-<id>" its controls.

const PIN_PREFIX = 'pin-';
const CONTROLS_PREFIX = 'pin-controls-';

export const pinWindowLabel = (pinId: string) => PIN_PREFIX + pinId;
export const pinControlsLabel = (pinId: string) => CONTROLS_PREFIX + pinId;

export const isPinControlsLabel = (label: string) => label.startsWith(CONTROLS_PREFIX);
/** A label beginning with "pin-" that is not a controls window's ("pin-" alone counts). */
export const isPinWindowLabel = (label: string) => label.startsWith(PIN_PREFIX) && !isPinControlsLabel(label);

/** The pin id of a pin page: the URL's `id`, else the label after "pin-". */
export function pinIdOf(search: string, label: string): string {
  const id = new URLSearchParams(search).get('id');
  if (id) return id;
  return isPinWindowLabel(label) ? label.slice(PIN_PREFIX.length) : '';
}

/** The pin id of a controls page: the URL's `id`, else the label after "pin-controls-". */
export function controlsPinIdOf(search: string, label: string): string {
  const id = new URLSearchParams(search).get('id');
  if (id) return id;
  return isPinControlsLabel(label) ? label.slice(CONTROLS_PREFIX.length) : '';
}
