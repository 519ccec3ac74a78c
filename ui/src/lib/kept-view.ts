// A view as its page keeps it with the native side, in memory only, to show it again when the page
// is loaded anew after its web process ended (a workspace of the main page, the full-screen viewer).
// Each view says what it is and reads it back; the record only ever comes from its page, but is read
// as any outside data.

/** A view that can be kept and shown again. */
export interface KeepsView<T> {
  /** What showing the view again needs; null when there is nothing to show. */
  readonly keptView: T | null;
  /** Shows a kept view again, opening its paths as the user would. */
  restoreView(view: T): Promise<void>;
}

/** The fields of an object, or null for anything else. */
export function fieldsOf(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

/** A text field, or the empty text. */
export function textOf(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** A finite number field, or `fallback`. */
export function numberOf(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}
