// Where files dragged over the main window go.
import type { Platform } from '$lib/platform';
import type { DropTarget, Tab } from './shell-state.svelte';

export interface Point {
  x: number;
  y: number;
}

const TARGETS: readonly string[] = ['single', 'compare-a', 'compare-b', 'multi'];

/** The position in page pixels. */
export function dropPosition(event: Point, tab: Tab, platform: Platform, scale: number): Point {
  if (tab === 'compare' && platform === 'macos') return { x: event.x, y: event.y };
  const factor = Number.isFinite(scale) && scale > 0 ? scale : 1;
  return { x: event.x / factor, y: event.y / factor };
}

function zoneRect(root: ParentNode, name: string): DOMRect | null {
  return root.querySelector(`[data-external-drop-zone="${name}"]`)?.getBoundingClientRect() ?? null;
}

const inside = (rect: DOMRect, point: Point) =>
  point.x >= rect.left && point.x <= rect.right && point.y >= rect.top && point.y <= rect.bottom;

/** The drop target under `point` in the workspace `tab`, or null. */
export function dropTargetAt(point: Point, tab: Tab, root: Document = document): DropTarget | null {
  if (tab === 'compare') {
    const a = zoneRect(root, 'compare-a');
    const b = zoneRect(root, 'compare-b');
    if (!a || !b) return null;
    if (inside(a, point)) return 'compare-a';
    if (inside(b, point)) return 'compare-b';
    const box = {
      left: Math.min(a.left, b.left),
      right: Math.max(a.right, b.right),
      top: Math.min(a.top, b.top),
      bottom: Math.max(a.bottom, b.bottom),
    } as DOMRect;
    if (!inside(box, point)) return null;
    return point.x < (a.right + b.left) / 2 ? 'compare-a' : 'compare-b';
  }
  const zone = root.elementFromPoint?.(point.x, point.y)?.closest('[data-external-drop-zone]');
  const value = zone?.getAttribute('data-external-drop-zone');
  if (value && TARGETS.includes(value)) return value as DropTarget;
  if (tab === 'single') return 'single';
  if (tab === 'multi') return 'multi';
  return null;
}
