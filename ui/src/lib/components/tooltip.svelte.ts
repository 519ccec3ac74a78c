import { untrack } from 'svelte';
import { keepInWindow } from '../popup-place';

export type TooltipPlacement = 'auto' | 'top' | 'bottom' | 'left' | 'right';

export interface TooltipRect {
  left: number;
  top: number;
  width: number;
  height: number;
}

export interface TooltipRequest {
  text: string;
  anchor: TooltipRect;
  placement?: TooltipPlacement;
}

export interface TooltipState {
  text: string;
  anchor: TooltipRect;
  placement: TooltipPlacement;
  id: number;
}

export const SHOW_DELAY_MS = 250;
export const QUICK_SHOW_DELAY_MS = 40;
export const QUICK_WINDOW_MS = 360;
export const HIDE_DELAY_MS = 100;
const FOCUS_SUPPRESS_MS = 500;

/** The page's one tooltip: what it shows, and the delays before it shows and hides. */
export class Tooltips {
  #shown = $state.raw<TooltipState | null>(null);
  #showTimer: ReturnType<typeof setTimeout> | undefined;
  #hideTimer: ReturnType<typeof setTimeout> | undefined;
  #lastHiddenAt = Number.NEGATIVE_INFINITY;
  #nextId = 0;

  /** The tooltip being shown, or null. */
  get shown(): TooltipState | null {
    return this.#shown;
  }

  schedule(request: TooltipRequest): void {
    this.#cancelTimers();
    const text = request.text.trim();
    if (!text) return;
    // Untracked: an effect that asks for a tooltip does not run again when one shows.
    const quick = untrack(() => this.#shown) !== null || Date.now() - this.#lastHiddenAt < QUICK_WINDOW_MS;
    this.#showTimer = setTimeout(
      () => {
        this.#nextId += 1;
        this.#shown = { text, anchor: request.anchor, placement: request.placement ?? 'auto', id: this.#nextId };
      },
      quick ? QUICK_SHOW_DELAY_MS : SHOW_DELAY_MS,
    );
  }

  hide(): void {
    this.#cancelTimers();
    this.#hideTimer = setTimeout(() => this.#markHidden(), HIDE_DELAY_MS);
  }

  readonly hideNow = (): void => {
    this.#cancelTimers();
    this.#markHidden();
  };

  #cancelTimers(): void {
    clearTimeout(this.#showTimer);
    clearTimeout(this.#hideTimer);
    this.#showTimer = this.#hideTimer = undefined;
  }

  #markHidden(): void {
    this.#lastHiddenAt = Date.now();
    this.#shown = null;
  }
}

/**
 * The tooltip of the page. Every page has one, and its writers are an element action and the file
 * pickers, which have no component to be handed it by: so it is the module's own.
 */
export const tooltips = new Tooltips();

export type TooltipInput = string | { text: string; placement?: TooltipPlacement };

function normalise(input: TooltipInput): { text: string; placement?: TooltipPlacement } {
  return typeof input === 'string' ? { text: input } : input;
}

function rectOf(element: Element): TooltipRect {
  const { left, top, width, height } = element.getBoundingClientRect();
  return { left, top, width, height };
}

/**
 * Shows `input` as the element's tooltip while it is hovered or focused by keyboard. A press hides it
 * until the pointer leaves, also when the press changes the text (a toggle's title).
 */
export function tooltip(element: HTMLElement, input: TooltipInput) {
  let current = normalise(input);
  let hovered = false;
  let pressed = false;
  let pressedAt = Number.NEGATIVE_INFINITY;

  const show = () => {
    hovered = true;
    tooltips.schedule({ text: current.text, placement: current.placement, anchor: rectOf(element) });
  };
  const onEnter = () => {
    pressed = false;
    show();
  };
  const onFocus = () => {
    if (Date.now() - pressedAt < FOCUS_SUPPRESS_MS) return;
    show();
  };
  const onLeave = () => {
    hovered = pressed = false;
    tooltips.hide();
  };
  const onDown = () => {
    pressed = true;
    pressedAt = Date.now();
    tooltips.hideNow();
  };

  element.addEventListener('pointerenter', onEnter);
  element.addEventListener('pointerleave', onLeave);
  element.addEventListener('focusin', onFocus);
  element.addEventListener('focusout', onLeave);
  element.addEventListener('pointerdown', onDown);

  return {
    update(next: TooltipInput) {
      const previous = current;
      current = normalise(next);
      const changed = previous.text !== current.text || previous.placement !== current.placement;
      if (hovered && !pressed && changed) show();
    },
    destroy() {
      element.removeEventListener('pointerenter', onEnter);
      element.removeEventListener('pointerleave', onLeave);
      element.removeEventListener('focusin', onFocus);
      element.removeEventListener('focusout', onLeave);
      element.removeEventListener('pointerdown', onDown);
      if (hovered) tooltips.hideNow();
    },
  };
}

/** Where a tooltip of `size` goes beside `anchor` in a window of `view`: top-left corner. */
export function placeTooltip(
  anchor: TooltipRect,
  size: { width: number; height: number },
  view: { width: number; height: number },
  placement: TooltipPlacement,
): { left: number; top: number; side: Exclude<TooltipPlacement, 'auto'> } {
  const GAP = 7;
  const MARGIN = 6;
  const room = {
    bottom: view.height - (anchor.top + anchor.height) >= size.height + GAP + MARGIN,
    top: anchor.top >= size.height + GAP + MARGIN,
    right: view.width - (anchor.left + anchor.width) >= size.width + GAP + MARGIN,
    left: anchor.left >= size.width + GAP + MARGIN,
  };
  const side =
    placement !== 'auto'
      ? placement
      : ((['bottom', 'top', 'right', 'left'] as const).find((s) => room[s]) ?? 'bottom');
  let left: number;
  let top: number;
  if (side === 'bottom' || side === 'top') {
    left = anchor.left + anchor.width / 2 - size.width / 2;
    top = side === 'bottom' ? anchor.top + anchor.height + GAP : anchor.top - GAP - size.height;
  } else {
    top = anchor.top + anchor.height / 2 - size.height / 2;
    left = side === 'right' ? anchor.left + anchor.width + GAP : anchor.left - GAP - size.width;
  }
  const kept = keepInWindow({ x: left, y: top }, size, view, MARGIN);
  return { left: kept.x, top: kept.y, side };
}
