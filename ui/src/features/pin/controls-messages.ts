// What a pin and its controls window tell each other.

import type { PinControlsMode, PinInteractionMode } from '$lib/records';

/** What the controls window shows ("pin:state", to the controls window). */
export interface PinStateMessage {
  pinId: string;
  opacity: number;
  canPan: boolean;
  isImagePanning: boolean;
  interactionMode: PinInteractionMode;
  controlsMode: PinControlsMode;
  alwaysOnTop: boolean;
}

export type PinControlAction =
  | 'zoom-out'
  | 'zoom-in'
  | 'fit'
  | 'actual'
  | 'toggle-pan'
  | 'toggle-inspect'
  | 'set-opacity'
  | 'close';

/** A button of the controls window ("pin:control-command", to the pin window). */
export interface PinControlCommand {
  action: PinControlAction;
  opacity?: number;
  pinId?: string;
}
