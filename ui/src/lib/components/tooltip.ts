import { writable, type Readable } from 'svelte/store';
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

const state = writable<TooltipState | null>(null);
/** The tooltip being shown; written only by the scheduler below. */
export const tooltipState: Readable<TooltipState | null> = { subscribe: state.subscribe };

let showTimer: ReturnType<typeof setTimeout> | undefined;
let hideTimer: ReturnType<typeof setTimeout> | undefined;
let shown = false;
let lastHiddenAt = Number.NEGATIVE_INFINITY;
let nextId = 0;

function cancelTimers(): void {
  clearTimeout(showTimer);
  clearTimeout(hideTimer);
  showTimer = hideTimer = undefined;
}

function markHidden(): void {
  shown = false;
  lastHiddenAt = Date.now();
  state.set(null);
}

export function scheduleTooltip(request: TooltipRequest): void {
  cancelTimers();
  const text = request.text.trim();
  if (!text) return;
  const quick = shown || Date.now() - lastHiddenAt < QUICK_WINDOW_MS;
  showTimer = setTimeout(
    () => {
      shown = true;
      nextId += 1;
      state.set({ text, anchor: request.anchor, placement: request.placement ?? 'auto', id: nextId });
    },
    quick ? QUICK_SHOW_DELAY_MS : SHOW_DELAY_MS,
  );
}

export function hideTooltip(): void {
  cancelTimers();
  hideTimer = setTimeout(markHidden, HIDE_DELAY_MS);
}

export function hideTooltipNow(): void {
  cancelTimers();
  markHidden();
}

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
    scheduleTooltip({ text: current.text, placement: current.placement, anchor: rectOf(element) });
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
    hideTooltip();
  };
  const onDown = () => {
    pressed = true;
    pressedAt = Date.now();
    hideTooltipNow();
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
      if (hovered) hideTooltipNow();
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
