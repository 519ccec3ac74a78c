// What a Folder Compare pane shows, opened elsewhere: pinned (its image, or the composite of pane
// B) or full screen.

import { tick } from 'svelte';
import { language } from '$lib/i18n';
import type { ReportError } from '$lib/report-error';
import type { CompareMode, PinSession } from '$lib/records';
import { pinViewOrProblem, type PinOptions, type PinProblem } from '../pin/openers';
import { openFullscreenViewer } from '../viewer/openers';
import { stillViewerSession, type FullscreenSession } from '../viewer/session';
import type { ComparePanes } from './compare-panes.svelte';
import type { CompareSide, SideLetter } from './compare-side.svelte';
import { COMPARE_MODE_KEYS } from './metrics';

export const PIN_TOAST_MS = 1800;

/** What the openers read of Folder Compare. */
export interface OpenedPair {
  readonly compareMode: CompareMode;
  /** A folder load runs. */
  readonly busy: boolean;
  readonly panes: ComparePanes;
}

export class PaneOpeners {
  readonly #a: CompareSide;
  readonly #b: CompareSide;
  readonly #pair: OpenedPair;
  readonly #pinMaxEdge: () => number;
  readonly #reportError: ReportError;
  #pinning = $state<Record<SideLetter, boolean>>({ A: false, B: false });
  #pinToast = $state<PinProblem | null>(null);
  #pinToastTimer: ReturnType<typeof setTimeout> | undefined;

  /** `pinMaxEdge`: the longest edge of a pin or viewer copy unless a pin's options name one. */
  constructor(a: CompareSide, b: CompareSide, pair: OpenedPair, pinMaxEdge: () => number, reportError: ReportError) {
    this.#a = a;
    this.#b = b;
    this.#pair = pair;
    this.#pinMaxEdge = pinMaxEdge;
    this.#reportError = reportError;
  }

  /** The dictionary key of the last pin problem, shown for a while. */
  get pinToast(): PinProblem | null {
    return this.#pinToast;
  }

  /** Whether the pin button of `letter` may pin what its pane shows. */
  canPin(letter: SideLetter): boolean {
    const side = this.#side(letter);
    const ready = (s: CompareSide) => s.current !== null && s.image !== null && s.canvas !== null;
    if (!ready(side) || side.loading || this.#pinning[letter] || this.#pair.busy) return false;
    return letter === 'A' || this.#pair.compareMode === 'side-by-side' || (ready(this.#a) && this.#pair.panes.compareContent !== null);
  }

  /** Pins what pane `letter` shows; a problem shows as the pin toast. Answers the new pin. */
  async pinSide(letter: SideLetter, options: PinOptions = {}): Promise<PinSession | null> {
    const geometry = this.#pair.panes.paneGeometry(letter);
    if (!geometry?.canvas || this.#pinning[letter]) return null;
    this.#pinning[letter] = true;
    const title =
      geometry.mode === 'compare-canvas'
        ? language.text(COMPARE_MODE_KEYS[this.#pair.compareMode])
        : (this.#side(letter).current?.filename ?? letter);
    const sourceKind = letter === 'A' ? 'compare-a' : 'compare-b';
    const pinOptions = { ...options, maxEdge: options.maxEdge ?? this.#pinMaxEdge() };
    const pinned = await pinViewOrProblem(geometry.canvas, geometry.displayRect, sourceKind, title, pinOptions);
    this.#pinning[letter] = false;
    if (typeof pinned !== 'string') return pinned;
    clearTimeout(this.#pinToastTimer);
    this.#pinToast = pinned;
    this.#pinToastTimer = setTimeout(() => (this.#pinToast = null), PIN_TOAST_MS);
    return null;
  }

  /**
   * Pins pane A for "compare-a" and pane B for any other source, once the images on their way are
   * there and the panes are measured and drawn.
   */
  async pinCurrentSource(source: string, options: PinOptions = {}): Promise<PinSession | null> {
    await Promise.all([this.#a.shown, this.#b.shown]);
    await tick();
    this.#a.measurePane();
    this.#b.measurePane();
    await tick();
    return this.pinSide(source === 'compare-a' ? 'A' : 'B', options);
  }

  /** The session of the full-screen viewer for the current images, starting at `letter`'s. */
  fullscreenSession(letter: SideLetter): FullscreenSession {
    return stillViewerSession(
      [this.#a.current, this.#b.current].filter((entry) => entry !== null),
      letter === 'B' && this.#a.current ? 1 : 0,
      this.#pinMaxEdge(),
    );
  }

  /** Shows the pair full screen, starting at `letter`'s image; a failure is reported. */
  async openFullscreen(letter: SideLetter): Promise<void> {
    try {
      await openFullscreenViewer(this.fullscreenSession(letter));
    } catch (error) {
      this.#reportError(error, 'viewer.openFailed');
    }
  }

  destroy(): void {
    clearTimeout(this.#pinToastTimer);
  }

  #side(letter: SideLetter): CompareSide {
    return letter === 'A' ? this.#a : this.#b;
  }
}
