// Folder Compare: two folders walked pair by pair, each new pair compared natively, with one
// zoom and pan for both panes. Each side does its own loading; this class keeps them in step.

import { bestEffort } from '$lib/best-effort';
import type { Size } from '$lib/canvas';
import { invoke } from '$lib/host';
import { pickFolder } from '$lib/pickers';
import type { CompareMode, CompareResult, HistoryEntry, ImageFailure, ImageFileEntry, PinSession } from '$lib/records';
import type { PageMode } from '../settings/settings-state.svelte';
import { CompareInput } from './compare-input';
import { ComparePanes } from './compare-panes.svelte';
import { CompareSide, decodedImage, type ImageLoader, type SideLetter, type SideView } from './compare-side.svelte';
import { ComparisonQueue } from './comparison-queue';
import { canStepGroup, canStepPair, clampIndex, groupStepTargets, stepPair } from './pairs';
import { findEntryIndex, parentPath } from './paths';
import { PaneOpeners } from './pane-openers.svelte';
import { PanePopups } from './pane-popups.svelte';
import { PixelInspector } from './pixel-inspector.svelte';
import { pageSampler } from '$lib/pixel-sampler';
import { fieldsOf, textOf, type KeepsView } from '$lib/kept-view';
import type { ReportError } from '$lib/report-error';
import { readKeptZoom, type KeptZoom } from '$lib/zoom-pan.svelte';
import { compareModeOf } from './automation';
import type { PinOptions } from '../pin/openers';

export type Scope = 'current' | 'recursive';

export const SCAN_TOAST_MS = 2400;
const UNSCANNED = 'a side whose folder cannot be listed shows why on its pane';

/** A side of a kept Folder Compare view: its folder and the file shown; empty texts for none. */
export interface KeptCompareSide {
  folder: string;
  path: string;
}

/** What showing Folder Compare's view again needs: both folders and the pair shown, as shown. */
export interface KeptCompareView extends KeptZoom {
  scope: Scope;
  mode: CompareMode;
  a: KeptCompareSide;
  b: KeptCompareSide;
}

/** A kept Folder Compare view read back; null without a folder on either side. */
export function readKeptCompareView(value: unknown): KeptCompareView | null {
  const fields = fieldsOf(value);
  const side = (kept: unknown): KeptCompareSide => {
    const sideFields = fieldsOf(kept);
    return { folder: textOf(sideFields?.folder), path: textOf(sideFields?.path) };
  };
  const [a, b] = [side(fields?.a), side(fields?.b)];
  if (!fields || (!a.folder && !b.folder)) return null;
  const scope = fields.scope === 'recursive' ? 'recursive' : 'current';
  return { scope, mode: compareModeOf(fields.mode), a, b, ...readKeptZoom(fields) };
}

/** The settings the view reads and the page mode it writes. */
export interface CompareSettings {
  readonly pageMode: PageMode;
  setPageMode(mode: PageMode): void;
  readonly pinMaxEdge: number;
}

export interface FolderCompareOptions {
  settings: CompareSettings;
  /** The shell's save of the settings record. */
  onsave?: () => void;
  /** The page's report of a failed command. */
  reportError: ReportError;
  /** Loads the image at a URL (a file or a scaled copy of it); the real one decodes through the web view. */
  loadImage?: ImageLoader;
}

export class FolderCompareState implements KeepsView<KeptCompareView> {
  readonly #a: CompareSide;
  readonly #b: CompareSide;
  readonly #settings: CompareSettings;
  readonly #onsave: () => void;
  readonly #queue: ComparisonQueue;
  /** What each pane shows and where: one zoom and pan for both. */
  readonly panes = new ComparePanes(this);
  /** The loupe, the readout and pick mode. */
  readonly inspector: PixelInspector;
  /** History popups, label information and context menus. */
  readonly popups: PanePopups;
  /** Pins and full-screen views of the panes. */
  readonly openers: PaneOpeners;
  /** The pointer and the keys. */
  readonly input = new CompareInput(this);

  #compareMode = $state<CompareMode>('side-by-side');
  #scope = $state<Scope>('current');
  #metrics = $state.raw<CompareResult | null>(null);
  #comparisonFailed = $state(false);
  /** Settles once the comparison asked for last has its figures, has failed and had its sides judged again, or gave way. */
  #compared: Promise<void> = Promise.resolve();
  #settleComparison: () => void = () => {};
  #busyLoads = $state(0);
  #recursiveLoads = $state(0);
  #directoryStepping = $state(false);
  #scanToast = $state.raw<{ count: number; total: number } | null>(null);
  #scanToastTimer: ReturnType<typeof setTimeout> | undefined;

  constructor(options: FolderCompareOptions) {
    this.#settings = options.settings;
    this.#onsave = options.onsave ?? (() => {});
    const loadImage = options.loadImage ?? decodedImage;
    const load = (url: string) => loadImage(url, pageSampler);
    this.#a = new CompareSide('A', load);
    this.#b = new CompareSide('B', load);
    this.inspector = new PixelInspector(this, this.panes, pageSampler);
    this.popups = new PanePopups(this.#a, this.#b);
    this.openers = new PaneOpeners(this.#a, this.#b, this, () => this.#settings.pinMaxEdge, options.reportError);
    this.#queue = new ComparisonQueue({
      jobs: {
        prepare: (pathA, pathB, jobId) => invoke('prepare_compare_pair', { pathA, pathB, jobId }),
        cancel: (jobId) => bestEffort(invoke('cancel_compare_job', { jobId }), 'a job that cannot be cancelled finishes unread'),
      },
      shownPair: () => this.pairKey,
      onmetrics: (metrics) => this.#takeMetrics(metrics),
      onfailure: () => void this.#judgeFailedComparison(),
    });
  }

  // Reading

  get a(): SideView {
    return this.#a;
  }
  get b(): SideView {
    return this.#b;
  }
  side(letter: SideLetter): SideView {
    return this.#side(letter);
  }
  get compareMode(): CompareMode {
    return this.#compareMode;
  }
  get pageMode(): PageMode {
    return this.#settings.pageMode;
  }
  get scope(): Scope {
    return this.#scope;
  }
  get metrics(): CompareResult | null {
    return this.#metrics;
  }
  /** The comparison of the pair shown failed. */
  get comparisonFailed(): boolean {
    return this.#comparisonFailed;
  }
  /** A folder load runs on either side. */
  get busy(): boolean {
    return this.#busyLoads > 0;
  }
  /** A folder load with subfolders runs. */
  get scanning(): boolean {
    return this.#recursiveLoads > 0;
  }
  get scanToast(): { count: number; total: number } | null {
    return this.#scanToast;
  }
  /** The pair's key: both entry keys joined by NUL; empty unless both sides have an entry. */
  get pairKey(): string {
    return this.#a.current && this.#b.current ? `${this.#a.key}\u0000${this.#b.key}` : '';
  }

  canStep(delta: number): boolean {
    return !this.busy && canStepPair(this.pageMode, this.#indices(), this.#counts(), delta);
  }

  canStepGroup(delta: number): boolean {
    return !this.busy && !this.#directoryStepping && canStepGroup(this.#a.siblings, this.#b.siblings, delta);
  }

  get keptView(): KeptCompareView | null {
    if (!this.#a.folder && !this.#b.folder) return null;
    const side = (kept: CompareSide): KeptCompareSide => ({ folder: kept.folder, path: kept.current?.path ?? '' });
    return { scope: this.#scope, mode: this.#compareMode, a: side(this.#a), b: side(this.#b), zoom: this.panes.zoom, pan: this.panes.pan };
  }

  /**
   * Loads the kept folders as a folder chosen from the history is loaded (a side whose folder
   * cannot be scanned stays empty), selects the kept pair and answers then; the zoom follows once
   * the pair is shown, when it is the kept pair.
   */
  async restoreView(view: KeptCompareView): Promise<void> {
    this.#scope = view.scope;
    this.setCompareMode(view.mode);
    const sides = ([['A', view.a], ['B', view.b]] as const).filter(([, kept]) => kept.folder);
    await Promise.all(
      sides.map(async ([letter, kept]) => {
        const images = await bestEffort(this.loadSide(letter, kept.folder, undefined, false), UNSCANNED);
        const index = images ? findEntryIndex(images, kept.path) : -1;
        if (index >= 0) this.#side(letter).index = index;
      }),
    );
    this.#follow();
    const asKept = () => (this.#a.current?.path ?? '') === view.a.path && (this.#b.current?.path ?? '') === view.b.path;
    void Promise.all([this.#a.shown, this.#b.shown]).then(() => {
      if (asKept()) this.panes.restoreZoom(view);
    });
  }

  // Folders

  /**
   * Loads `folder` into a side and answers its list. Starts at `requestedIndex`, else (in scope
   * "current") at the remembered file, else at the first image. Fails when the scan fails; the
   * side is then empty and says why.
   */
  async loadSide(letter: SideLetter, folder: string, requestedIndex?: number, syncOther = true): Promise<ImageFileEntry[]> {
    const side = this.#side(letter);
    const recursive = this.#scope === 'recursive';
    this.#busyLoads++;
    if (recursive) this.#recursiveLoads++;
    try {
      const loading = side.load(folder, recursive, requestedIndex, (count, total) => this.#showScanToast(count, total));
      this.#lookUpSiblings();
      const images = await loading.catch((error: unknown) => {
        this.#follow();
        throw error;
      });
      if (!images) return [];
      const other = this.#other(letter);
      if (syncOther && this.pageMode === 'sync' && other.images.length > 0) {
        other.index = clampIndex(side.index, other.images.length);
      }
      this.#follow();
      this.#onsave();
      return images;
    } finally {
      this.#busyLoads = Math.max(0, this.#busyLoads - 1);
      if (recursive) this.#recursiveLoads = Math.max(0, this.#recursiveLoads - 1);
    }
  }

  /** A folder dropped or sent to a side; an empty folder changes nothing. */
  async openFolderInSide(folder: string, letter: SideLetter): Promise<ImageFileEntry[]> {
    if (!folder) return [];
    return this.loadSide(letter, folder);
  }

  /** Shows the image at `path` on a side, loading its folder; elsewhere when it is not found there. */
  async openPathInSide(path: string, letter: SideLetter): Promise<void> {
    if (!path || !parentPath(path)) return;
    if (await this.#openImage(letter, path)) this.#onsave();
  }

  /**
   * Opens two images as a pair in sync mode. Fails, naming the path, when either has no folder
   * or is not among its folder's images.
   */
  async openTemporaryPair(pathA: string, pathB: string, mode: CompareMode = 'side-by-side'): Promise<void> {
    for (const path of [pathA, pathB]) {
      if (!parentPath(path)) throw new Error(`Image path has no folder: ${path}`);
    }
    for (const [letter, path] of [['A', pathA], ['B', pathB]] as const) {
      if (!(await this.#openImage(letter, path))) throw new Error(`Image not found in its folder: ${path}`);
    }
    this.setCompareMode(mode);
    this.#settings.setPageMode('sync');
    this.#onsave();
  }

  /** Starts afresh with two folders, both at their first image; fails when a folder is not given. */
  async openDirectoriesForAutomation(
    dirA: string,
    dirB: string,
    mode: CompareMode = 'side-by-side',
  ): Promise<{ imagesA: ImageFileEntry[]; imagesB: ImageFileEntry[] }> {
    if (!dirA) throw new Error('Folder A is not given');
    if (!dirB) throw new Error('Folder B is not given');
    this.reset();
    this.#settings.setPageMode('sync');
    this.setCompareMode(mode);
    const [imagesA, imagesB] = await Promise.all([this.loadSide('A', dirA, 0, false), this.loadSide('B', dirB, 0, false)]);
    this.#startBothAtFirst();
    this.setCompareMode(mode);
    this.#onsave();
    return { imagesA, imagesB };
  }

  /** Loads the folder of `path` into a side and selects the image; false when it is not there. */
  async #openImage(letter: SideLetter, path: string): Promise<boolean> {
    const images = await this.loadSide(letter, parentPath(path), undefined, false);
    const index = findEntryIndex(images, path);
    if (index < 0) return false;
    this.#side(letter).index = index;
    this.#follow();
    return true;
  }

  /** The open-folder button, a click on an empty pane, or the empty side's drop button. */
  async chooseFolder(letter: SideLetter): Promise<void> {
    const start = await this.#side(letter).chooserStart();
    const folder = await pickFolder(`compare.select${letter}`, start || undefined);
    if (folder) await bestEffort(this.loadSide(letter, folder), UNSCANNED);
  }

  clearSide(letter: SideLetter): void {
    this.#side(letter).clear();
    this.#lookUpSiblings();
    this.#follow();
    this.#onsave();
  }

  /** Switches between the folder alone and the folder with its subfolders; both sides start over. */
  async toggleScope(): Promise<void> {
    this.#scope = this.#scope === 'current' ? 'recursive' : 'current';
    const loaded = [this.#a, this.#b].filter((side) => side.folder);
    if (loaded.length === 0) return;
    await Promise.allSettled(loaded.map((side) => this.loadSide(side.letter, side.folder, 0, false)));
    if (this.pageMode === 'sync') this.#startBothAtFirst();
    this.#onsave();
  }

  // Stepping

  stepPair(delta: number): void {
    const next = stepPair(this.pageMode, this.#indices(), this.#counts(), delta);
    if (next.indexA !== this.#a.index) this.#a.index = next.indexA;
    if (next.indexB !== this.#b.index) this.#b.index = next.indexB;
    this.#follow();
  }

  /** Moves both sides to their sibling folder `delta` away, both at their first image. */
  async stepGroup(delta: number): Promise<void> {
    if (this.#directoryStepping) return;
    const targets = groupStepTargets(this.#a.siblings, this.#b.siblings, delta);
    if (!targets) return;
    this.#directoryStepping = true;
    try {
      // A failed scan leaves its side as it was.
      await Promise.allSettled([this.loadSide('A', targets[0], 0, false), this.loadSide('B', targets[1], 0, false)]);
      this.#startBothAtFirst();
      this.#onsave();
    } finally {
      this.#directoryStepping = false;
    }
  }

  setCompareMode(mode: CompareMode): void {
    this.inspector.dropReadout();
    this.#compareMode = mode;
    this.#follow();
  }

  setPageMode(mode: PageMode): void {
    this.#settings.setPageMode(mode);
  }

  async chooseHistory(letter: SideLetter, entry: HistoryEntry): Promise<void> {
    this.#side(letter).historyOpen = false;
    await bestEffort(this.loadSide(letter, entry.folder), UNSCANNED);
  }

  // Panes

  /** The pane's canvas and its box; the pane reports both when they change. */
  setPane(letter: SideLetter, canvas: HTMLCanvasElement | null, box: Size): void {
    this.#side(letter).setPane(canvas, box);
  }

  /** Pins pane A for "compare-a" and pane B for any other source, once the images on their way are there. */
  pinCurrentSource(source: string, options: PinOptions = {}): Promise<PinSession | null> {
    return this.openers.pinCurrentSource(source, options);
  }

  /**
   * Loads what the panes need beyond the copies they draw: the files themselves for true pixels
   * (the picker, the readout), or larger copies once zoomed past those drawn. A composite lays
   * two images of one resolution over each other: a side drawn from a coarser source than the other
   * catches up, else one picture compared with itself differs by its resampling. The view runs it
   * whenever zoom, pan, boxes, mode, the images drawn or those wishes change.
   */
  syncSources(): void {
    const composite = this.#compareMode !== 'side-by-side';
    for (const [side, other] of [[this.#a, this.#b], [this.#b, this.#a]] as const) {
      const truePixels = this.inspector.wantsTruePixels || this.panes.awaitsSize(side);
      const matchedEdge = composite && !other.loading ? other.drawnEdge : 0;
      void side.improveSource(truePixels, (natural) => this.panes.drawnScale(side, natural), matchedEdge).then((improved) => {
        if (!improved) return;
        this.panes.sizeLearned();
        this.inspector.refresh();
      });
    }
  }

  /**
   * Why the pictures of sides A and B cannot be shown, or null, each once its side has failed, or
   * has shown and the comparison of the pair has settled: its decode may find what the page's did not.
   */
  verdicts(): Promise<ImageFailure | null>[] {
    const compared = this.#compared;
    return [this.#a, this.#b].map(async (side) => {
      await side.shown;
      if (!side.failure) await compared;
      return side.failure;
    });
  }

  /** Makes every load under way out of date and empties the view. */
  reset(): void {
    this.#a.reset();
    this.#b.reset();
    this.#queue.reset();
    this.#metrics = null;
    this.#comparisonFailed = false;
    this.#settleComparison();
    this.inspector.hide();
    this.popups.reset();
    this.panes.reset();
    this.#scope = 'current';
    this.#lookUpSiblings();
  }

  destroy(): void {
    clearTimeout(this.#scanToastTimer);
    this.openers.destroy();
  }

  // What follows a change of either side's entry, folder, scope or the compare mode.

  #follow(): void {
    for (const side of [this.#a, this.#b]) {
      if (this.#scope === 'current') side.recordPosition();
      if (side.key !== side.shownKey) side.shown = this.#show(side);
    }
    this.#requestComparison();
  }

  async #show(side: CompareSide): Promise<void> {
    this.inspector.pictureChanged();
    if (await side.show(() => this.#requestComparison())) this.panes.fit();
  }

  #requestComparison(): void {
    const a = this.#a.current;
    const b = this.#b.current;
    const pair = a && b ? { pathA: a.path, pathB: b.path, pairKey: this.pairKey } : null;
    this.#queue.request(pair, `${this.#a.key}\u0000${this.#b.key}\u0000${this.#compareMode}`);
    if (!pair) this.#settleComparison();
  }

  /** The figures of the pair shown; null when its comparison is asked for anew. */
  #takeMetrics(metrics: CompareResult | null): void {
    this.#metrics = metrics;
    this.#comparisonFailed = false;
    // The comparison asked for last has its figures, or gives way to the one asked for now.
    this.#settleComparison();
    if (!metrics) {
      this.#compared = new Promise((resolve) => (this.#settleComparison = resolve));
      return;
    }
    this.#a.decodedSize = { width: metrics.width_a, height: metrics.height_a };
    this.#b.decodedSize = { width: metrics.width_b, height: metrics.height_b };
    this.panes.sizeLearned();
  }

  /** The comparison of the pair shown failed: each side asks again why its picture cannot be shown. */
  async #judgeFailedComparison(): Promise<void> {
    this.#comparisonFailed = true;
    const settle = this.#settleComparison;
    await Promise.all([this.#a.judgeAgain(), this.#b.judgeAgain()]);
    settle();
  }

  #lookUpSiblings(): void {
    this.#a.lookUpSiblings();
    this.#b.lookUpSiblings();
  }

  #showScanToast(count: number, total: number): void {
    clearTimeout(this.#scanToastTimer);
    this.#scanToast = { count, total };
    this.#scanToastTimer = setTimeout(() => (this.#scanToast = null), SCAN_TOAST_MS);
  }

  #startBothAtFirst(): void {
    this.#a.index = clampIndex(0, this.#a.images.length);
    this.#b.index = clampIndex(0, this.#b.images.length);
    this.#follow();
  }

  #side(letter: SideLetter): CompareSide {
    return letter === 'A' ? this.#a : this.#b;
  }

  #other(letter: SideLetter): CompareSide {
    return letter === 'A' ? this.#b : this.#a;
  }

  #indices() {
    return { indexA: this.#a.index, indexB: this.#b.index };
  }

  #counts() {
    return { countA: this.#a.images.length, countB: this.#b.images.length };
  }
}
