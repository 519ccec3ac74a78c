// Folder Compare: two folders walked pair by pair, each new pair compared natively, with one
// zoom and pan for both panes. Native answers arrive in any order; each is checked against a
// generation or token before it changes anything.

import {
  centredRect,
  clampPan,
  coverScale,
  fitScale,
  loadImageWithReadability,
  pixelAt,
  pixelRatio,
  readCanvasColour,
  type Colour,
  type LoadedImage,
  type Point,
  type Rect,
  type Size,
} from '$lib/canvas';
import { invoke } from '$lib/host';
import { entryImageUrl, recordSignature } from '$lib/image-url';
import { shortcutsBlocked } from '$lib/keys';
import { invalidateMetadata, loadMetadata, peekMetadata } from '$lib/metadata-cache';
import { pickFolder } from '$lib/pickers';
import { neededEdge, nextSource, previewBox, previewUrl, type SourceChoice } from '$lib/scaled-source';
import type { CompareResult, HistoryEntry, ImageFileEntry, PinSession } from '$lib/records';
import type { PageMode } from '../settings/settings-state.svelte';
import { CompareSide, type SideLetter, type SideView } from './compare-side.svelte';
import { commonCompareSize, type CompareMode } from './metrics';
import { canStepGroup, canStepPair, clampIndex, groupStepTargets, stepPair } from './pairs';
import { findEntryIndex, parentPath, siblingFolders, siblingParent } from './paths';
import { PixelSampler } from './pixel-sampler';
import { get } from 'svelte/store';
import { t } from '$lib/i18n';
import { pinViewOrProblem, type PinOptions, type PinProblem } from '../pin/openers';
import { openFullscreenViewer } from '../viewer/openers';
import { stillViewerSession, type FullscreenSession } from '../viewer/session';

export type Scope = 'current' | 'recursive';

export const COMPARE_SCAN_LIMIT = 5000;
export const SCAN_TOAST_MS = 2400;
export const PIN_TOAST_MS = 1800;
export const FIT_MARGIN = 20;
export const MAX_ZOOM = 100;
export const MIN_ZOOM = 0.05;
export const ZOOM_STEP = 1.25;
const SORT_MODE = 'natural';
const ignore = () => {};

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
  /** Loads the image at a URL (a file or a scaled copy of it); the real one decodes through the web view. */
  loadImage?: ImageLoader;
}

export type ImageLoader = (url: string, sampler: PixelSampler) => Promise<LoadedImage>;

/** What a pane shows and where, in CSS pixels of its canvas. */
export interface PaneGeometry {
  side: SideLetter;
  canvas: HTMLCanvasElement | null;
  contentSize: Size;
  displayRect: Rect;
  displayScale: number;
  sourceImage: HTMLImageElement | null;
  mode: 'source-image' | 'compare-canvas';
}

export interface Loupe {
  side: SideLetter;
  x: number;
  y: number;
  imgX: number;
  imgY: number;
  rgb: Colour;
}

export interface Readout {
  a: Colour | null;
  b: Colour | null;
}

export interface ContextMenuRequest {
  side: SideLetter;
  x: number;
  y: number;
}

export interface HistoryPopupPlace {
  style: string;
  bounds: { left: number; right: number; top: number; bottom: number };
}

interface ComparisonRequest {
  pathA: string;
  pathB: string;
  pairKey: string;
}

const defaultLoadImage: ImageLoader = async (url, sampler) => {
  const { image } = await loadImageWithReadability(url, (same) => same, () => true);
  // Decoded off the page's thread, so that neither the check below nor the drawing waits for it.
  await image.decode().catch(ignore);
  return { image, rgbReadable: sampler.readable(image) };
};


export class FolderCompareState {
  readonly #a = new CompareSide('A');
  readonly #b = new CompareSide('B');
  readonly #settings: CompareSettings;
  readonly #onsave: () => void;
  readonly #loadImage: ImageLoader;
  readonly #sampler = new PixelSampler();

  #compareMode = $state<CompareMode>('side-by-side');
  #scope = $state<Scope>('current');
  #zoom = $state(1);
  #pan = $state.raw<Point>({ x: 0, y: 0 });
  #anchorSide = $state<SideLetter | null>(null);
  #panStart: { pointer: Point; pan: Point } | null = null;
  #panning = $state(false);
  #metrics = $state.raw<CompareResult | null>(null);
  #busyLoads = $state(0);
  #recursiveLoads = $state(0);
  #directoryStepping = $state(false);
  #pickMode = $state(false);
  /** The pointer moved over a pane since the pair changed: the readout wants true pixels. */
  #truePixelsWanted = $state(false);
  /** Actual size was asked for before the sizes of the images it shows were known. */
  #actualSizeWanted = $state(false);
  #hover: { letter: SideLetter; point: Point } | null = null;
  #loupe = $state.raw<Loupe | null>(null);
  #readout = $state.raw<Readout | null>(null);
  #contextMenu = $state.raw<ContextMenuRequest | null>(null);
  #scanToast = $state.raw<{ count: number; total: number } | null>(null);
  #scanToastTimer: ReturnType<typeof setTimeout> | undefined;
  #pinToast = $state<PinProblem | null>(null);
  #pinToastTimer: ReturnType<typeof setTimeout> | undefined;
  #pinning = $state<Record<SideLetter, boolean>>({ A: false, B: false });
  #historyPlace = $state.raw<HistoryPopupPlace | null>(null);
  #hoveredLabel = $state<SideLetter | null>(null);

  // Comparison jobs: at most one runs; the newest request waits in one slot.
  #jobCounter = 0;
  #jobId = 0;
  #jobPairKey = '';
  #jobRunning = false;
  #cancelledJob = 0;
  #pending: ComparisonRequest | null = null;
  #lastCompareKey = '';
  #siblingGeneration = 0;

  constructor(options: FolderCompareOptions) {
    this.#settings = options.settings;
    this.#onsave = options.onsave ?? ignore;
    this.#loadImage = options.loadImage ?? defaultLoadImage;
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
  get zoom(): number {
    return this.#zoom;
  }
  get pan(): Point {
    return this.#pan;
  }
  get panning(): boolean {
    return this.#panning;
  }
  get metrics(): CompareResult | null {
    return this.#metrics;
  }
  /** A folder load runs on either side. */
  get busy(): boolean {
    return this.#busyLoads > 0;
  }
  /** A folder load with subfolders runs. */
  get scanning(): boolean {
    return this.#recursiveLoads > 0;
  }
  get pickMode(): boolean {
    return this.#pickMode;
  }
  get loupe(): Loupe | null {
    return this.#loupe;
  }
  /** Colours of both images under the pointer; null while nothing is read. */
  get readout(): Readout | null {
    return this.#readout;
  }
  get contextMenu(): ContextMenuRequest | null {
    return this.#contextMenu;
  }
  get scanToast(): { count: number; total: number } | null {
    return this.#scanToast;
  }
  /** The dictionary key of the last pin problem, shown for a while. */
  get pinToast(): PinProblem | null {
    return this.#pinToast;
  }
  get historyPlace(): HistoryPopupPlace | null {
    return this.#historyPlace;
  }
  /** The side whose label the pointer is over. */
  get hoveredLabel(): SideLetter | null {
    return this.#hoveredLabel;
  }
  /** The pair's key: both entry keys joined by NUL; empty unless both sides have an entry. */
  get pairKey(): string {
    return this.#a.current && this.#b.current ? `${this.#a.key}\u0000${this.#b.key}` : '';
  }
  /** Pane B's composite size in "diff" and "overlay"; null without both images. */
  get compareContent(): Size | null {
    if (this.#compareMode === 'side-by-side') return null;
    const a = this.#a.naturalSize;
    const b = this.#b.naturalSize;
    return a && b ? commonCompareSize(a, b) : null;
  }

  canStep(delta: number): boolean {
    return !this.busy && canStepPair(this.pageMode, this.#indices(), this.#counts(), delta);
  }

  canStepGroup(delta: number): boolean {
    return !this.busy && !this.#directoryStepping && canStepGroup(this.#a.siblings, this.#b.siblings, delta);
  }

  /** What pane `letter` shows and where; null when it shows nothing or has no size. */
  paneGeometry(letter: SideLetter): PaneGeometry | null {
    const side = this.#side(letter);
    const composite = letter === 'B' && this.#compareMode !== 'side-by-side';
    const contentSize = composite ? this.compareContent : side.naturalSize;
    if (!contentSize) return null;
    const box = side.box;
    if (box.width <= 0 || box.height <= 0) return null;
    const displayScale = fitScale(box, contentSize, FIT_MARGIN) * this.#zoom;
    return {
      side: letter,
      canvas: side.canvas,
      contentSize,
      displayRect: centredRect(box, contentSize, displayScale, this.#pan),
      displayScale,
      sourceImage: composite ? null : side.image,
      mode: composite ? 'compare-canvas' : 'source-image',
    };
  }

  /** Whether the pane has something to show (pane B: image B, and in "diff" or "overlay" the composite). */
  showsContent(letter: SideLetter): boolean {
    if (letter === 'A') return this.#a.image !== null;
    if (this.#compareMode === 'side-by-side') return this.#b.image !== null;
    return this.#a.image !== null && this.#b.image !== null && this.compareContent !== null;
  }

  // Folders

  /**
   * Loads `folder` into a side and answers its list. Starts at `requestedIndex`, else (in scope
   * "current") at the remembered file, else at the first image. Fails when the scan fails.
   */
  async loadSide(letter: SideLetter, folder: string, requestedIndex?: number, syncOther = true): Promise<ImageFileEntry[]> {
    const side = this.#side(letter);
    const generation = ++side.loadGeneration;
    const recursive = this.#scope === 'recursive';
    this.#busyLoads++;
    if (recursive) this.#recursiveLoads++;
    side.folder = folder;
    this.#lookUpSiblings();
    const superseded = () => generation !== side.loadGeneration;
    try {
      const answer = await invoke('scan_compare_folder', {
        folder,
        sortMode: SORT_MODE,
        recursive,
        limit: COMPARE_SCAN_LIMIT,
      });
      if (recursive && answer.truncated) this.#showScanToast(answer.limit, answer.total_seen);
      if (superseded()) return [];
      const images = answer.images;
      let index: number;
      if (recursive) {
        index = clampIndex(requestedIndex ?? 0, images.length);
      } else {
        const remembered = await invoke('get_folder_position', { category: side.category, folder }).catch(() => null);
        if (superseded()) return [];
        const found = remembered === null ? -1 : images.findIndex((entry) => entry.filename === remembered);
        index = requestedIndex !== undefined ? clampIndex(requestedIndex, images.length) : Math.max(0, found);
      }
      await invoke('add_history', { category: side.category, folder }).catch(ignore);
      if (superseded()) return [];
      // List and position arrive together, so no image, comparison or position of a
      // half-loaded side is ever asked for.
      side.setList(folder, images, index);
      const other = this.#other(letter);
      if (syncOther && this.pageMode === 'sync' && other.images.length > 0) {
        other.index = clampIndex(index, other.images.length);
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
    const side = this.#side(letter);
    let defaultPath = side.folder;
    if (!defaultPath) {
      const history = await invoke('get_history', {}).catch(() => null);
      defaultPath = (letter === 'A' ? history?.compare_a_history : history?.compare_b_history)?.[0]?.folder ?? '';
    }
    const folder = await pickFolder(defaultPath || undefined);
    if (folder) await this.loadSide(letter, folder).catch(ignore);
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
    this.#readout = null;
    this.#compareMode = mode;
    this.#follow();
  }

  setPageMode(mode: PageMode): void {
    this.#settings.setPageMode(mode);
  }

  // History popups

  /** Opens or closes a side's history below its button, closing the other side's. */
  toggleHistory(letter: SideLetter, button: DOMRect): void {
    const side = this.#side(letter);
    const opening = !side.historyOpen;
    this.closeHistory();
    if (!opening) return;
    this.#historyPlace = historyPopupPlace(button, { width: window.innerWidth, height: window.innerHeight });
    side.historyOpen = true;
    invoke('get_history', {}).then(
      (record) => (side.history = letter === 'A' ? record.compare_a_history : record.compare_b_history),
      () => (side.history = []),
    );
  }

  closeHistory(): void {
    this.#a.historyOpen = false;
    this.#b.historyOpen = false;
  }

  async chooseHistory(letter: SideLetter, entry: HistoryEntry): Promise<void> {
    this.#side(letter).historyOpen = false;
    await this.loadSide(letter, entry.folder).catch(ignore);
  }

  async clearHistory(letter: SideLetter): Promise<void> {
    const side = this.#side(letter);
    try {
      await invoke('clear_history', { category: side.category });
    } catch {
      return;
    }
    side.history = [];
    this.closeHistory();
  }

  // Zoom and pan

  zoomIn(): void {
    this.#setZoom(Math.min(this.#zoom * ZOOM_STEP, MAX_ZOOM));
  }

  zoomOut(): void {
    this.#setZoom(Math.max(this.#zoom / ZOOM_STEP, MIN_ZOOM));
  }

  fit(): void {
    this.#actualSizeWanted = false;
    this.#zoom = 1;
    this.#pan = { x: 0, y: 0 };
  }

  /** One image pixel per CSS pixel on the anchor pane, once the sizes of the images it shows are known. */
  actualSize(): void {
    const geometry = (this.#anchorSide === 'B' ? this.paneGeometry('B') : null) ?? this.paneGeometry('A');
    if (!geometry) return;
    const shown = geometry.mode === 'compare-canvas' ? [this.#a, this.#b] : [this.#side(geometry.side)];
    this.#actualSizeWanted = shown.some((side) => !side.sizeKnown);
    if (this.#actualSizeWanted) return;
    const fit = geometry.displayScale / this.#zoom;
    this.#zoom = fit > 0 ? 1 / fit : 1;
    this.#pan = { x: 0, y: 0 };
  }

  centre(): void {
    this.#pan = { x: 0, y: 0 };
  }

  #setZoom(zoom: number): void {
    this.#actualSizeWanted = false;
    this.#zoom = zoom;
    this.#clampPan();
  }

  #clampPan(): void {
    const geometry = this.paneGeometry(this.#anchorSide ?? 'A');
    if (!geometry) return;
    const shown = { width: geometry.contentSize.width * geometry.displayScale, height: geometry.contentSize.height * geometry.displayScale };
    this.#pan = clampPan(this.#pan, this.#side(geometry.side).box, shown);
  }

  // Pointer and keys

  /** A press of the left button on a pane's canvas area. */
  pressPane(letter: SideLetter, point: Point): void {
    if (!this.showsContent(letter)) {
      this.#readout = null;
      this.#loupe = null;
      void this.chooseFolder(letter);
      return;
    }
    this.#loupe = null;
    this.#anchorSide = letter;
    this.#panStart = { pointer: point, pan: this.#pan };
    this.#panning = true;
  }

  /** A pointer move anywhere while panning; `point` in the coordinates of the pane pressed. */
  dragPan(point: Point): void {
    if (!this.#panStart) return;
    this.#pan = {
      x: this.#panStart.pan.x + point.x - this.#panStart.pointer.x,
      y: this.#panStart.pan.y + point.y - this.#panStart.pointer.y,
    };
    this.#clampPan();
  }

  /** A pointer move over a pane that is not panning: the loupe and the readout follow it. */
  hoverPane(letter: SideLetter, point: Point): void {
    if (this.#panStart) return;
    this.#hover = { letter, point };
    this.#truePixelsWanted = true;
    this.#inspect(letter, point);
  }

  endPan(): void {
    this.#panStart = null;
    this.#panning = false;
  }

  leavePane(): void {
    this.endPan();
    this.#hover = null;
    this.#loupe = null;
    this.#readout = null;
  }

  /** The wheel: with Ctrl or Cmd it zooms, alone it steps (down: next; up or none: previous). */
  wheel(event: WheelEvent): void {
    event.preventDefault();
    if (event.ctrlKey || event.metaKey) {
      if (event.deltaY < 0) this.zoomIn();
      else this.zoomOut();
      return;
    }
    this.stepPair(event.deltaY > 0 ? 1 : -1);
  }

  /** The view's keys; the caller passes only keys pressed while its tab is active. */
  handleKey(event: KeyboardEvent): void {
    if (shortcutsBlocked(event)) return;
    const action = this.#keyAction(event);
    if (!action) return;
    event.preventDefault();
    action();
  }

  #keyAction(event: KeyboardEvent): (() => void) | null {
    const back = ['ArrowLeft', 'ArrowUp'].includes(event.key);
    const forward = ['ArrowRight', 'ArrowDown'].includes(event.key);
    if (event.shiftKey && (back || forward)) return () => void this.stepGroup(back ? -1 : 1);
    if (back || event.key === 'Backspace') return () => this.stepPair(-1);
    if (forward || event.key === ' ') return () => this.stepPair(1);
    if (event.key === 'f' || event.key === 'F') return () => this.fit();
    if (event.key === '1') return () => this.actualSize();
    return null;
  }

  togglePickMode(): void {
    this.#pickMode = !this.#pickMode;
    if (!this.#pickMode) this.#loupe = null;
  }

  openContextMenu(letter: SideLetter, x: number, y: number): void {
    if (!this.#side(letter).current) return;
    this.#contextMenu = { side: letter, x, y };
  }

  /** Closes the menu after a choice: no loupe, readout, pan or anchor stays. */
  closeContextMenu(): void {
    this.#contextMenu = null;
    this.#hover = null;
    this.#loupe = null;
    this.#readout = null;
    this.endPan();
    this.#anchorSide = null;
  }

  #inspect(letter: SideLetter, point: Point): void {
    const geometry = this.paneGeometry(letter);
    const hit = geometry?.mode === 'source-image' ? pixelAt(point, geometry.displayRect, geometry.contentSize) : null;
    if (!geometry || !hit) {
      this.#loupe = null;
      this.#readout = null;
      return;
    }
    if (this.#pickMode) {
      let rgb = this.#loupe?.rgb ?? null;
      try {
        rgb = readCanvasColour(geometry.canvas, point.x, point.y) ?? rgb;
      } catch {
        // A canvas the page may not read keeps the last colour.
      }
      if (rgb) this.#loupe = { side: letter, x: point.x, y: point.y, imgX: hit.x, imgY: hit.y, rgb };
    }
    const readB = this.#compareMode === 'side-by-side' && this.#b.readable;
    // Both colours show together, once every side read has its true pixels.
    const ready = this.#a.fullResolution && (!readB || this.#b.fullResolution);
    this.#readout =
      this.#a.readable && ready
        ? {
            a: this.#readAt(this.#a, hit.relativeX, hit.relativeY),
            b: readB ? this.#readAt(this.#b, hit.relativeX, hit.relativeY) : null,
          }
        : null;
  }

  #readAt(side: CompareSide, relativeX: number, relativeY: number): Colour | null {
    const size = side.naturalSize;
    if (!side.image || !size) return null;
    const x = clampIndex(Math.floor(relativeX * size.width), size.width);
    const y = clampIndex(Math.floor(relativeY * size.height), size.height);
    return this.#sampler.read(side.image, x, y);
  }

  // File information

  /** The pointer entered a side's label: its metadata is shown once known. */
  hoverLabel(letter: SideLetter): void {
    this.#hoveredLabel = letter;
    const side = this.#side(letter);
    const entry = side.current;
    if (!entry) return;
    const key = side.key;
    side.metadata = peekMetadata(entry.path, key);
    loadMetadata(entry.path, key).then(
      (metadata) => {
        if (side.key === key) side.metadata = metadata;
      },
      () => {
        if (side.key === key) side.metadata = null;
      },
    );
  }

  leaveLabel(): void {
    this.#hoveredLabel = null;
  }

  // Panes

  /** The pane's canvas and its box; the pane reports both when they change. */
  setPane(letter: SideLetter, canvas: HTMLCanvasElement | null, box: Size): void {
    const side = this.#side(letter);
    side.canvas = canvas;
    if (side.box.width !== box.width || side.box.height !== box.height) side.box = box;
  }

  /** The session of the full-screen viewer for the current images, starting at `letter`'s. */
  fullscreenSession(letter: SideLetter): FullscreenSession {
    return stillViewerSession(
      [this.#a.current, this.#b.current].filter((entry) => entry !== null),
      letter === 'B' && this.#a.current ? 1 : 0,
      this.#settings.pinMaxEdge,
    );
  }

  /** Shows the pair full screen, starting at `letter`'s image; a failure is only logged. */
  async openFullscreen(letter: SideLetter): Promise<void> {
    try {
      await openFullscreenViewer(this.fullscreenSession(letter));
    } catch (error) {
      console.error(`Failed to open compare ${letter} fullscreen window`, error);
    }
  }

  /** Whether the pin button of `letter` may pin what its pane shows. */
  canPin(letter: SideLetter): boolean {
    const side = this.#side(letter);
    const ready = (s: CompareSide) => s.current !== null && s.image !== null && s.canvas !== null;
    if (!ready(side) || side.loading || this.#pinning[letter] || this.busy) return false;
    return letter === 'A' || this.#compareMode === 'side-by-side' || (ready(this.#a) && this.compareContent !== null);
  }

  /** Pins what pane `letter` shows; a problem shows as the pin toast. Answers the new pin. */
  async pinSide(letter: SideLetter, options: PinOptions = {}): Promise<PinSession | null> {
    const geometry = this.paneGeometry(letter);
    if (!geometry?.canvas || this.#pinning[letter]) return null;
    this.#pinning[letter] = true;
    const title =
      geometry.mode === 'compare-canvas'
        ? get(t)(this.#compareMode === 'diff' ? 'compare.mode.difference' : 'compare.mode.overlay')
        : (this.#side(letter).current?.filename ?? letter);
    const sourceKind = letter === 'A' ? 'compare-a' : 'compare-b';
    const pinOptions = { ...options, maxEdge: options.maxEdge ?? this.#settings.pinMaxEdge };
    const pinned = await pinViewOrProblem(geometry.canvas, geometry.displayRect, sourceKind, title, pinOptions, `Failed to pin compare pane ${letter}`);
    this.#pinning[letter] = false;
    if (typeof pinned !== 'string') return pinned;
    clearTimeout(this.#pinToastTimer);
    this.#pinToast = pinned;
    this.#pinToastTimer = setTimeout(() => (this.#pinToast = null), PIN_TOAST_MS);
    return null;
  }

  /** Pins pane A for "compare-a" and pane B for any other source, once the images on their way are there. */
  async pinCurrentSource(source: string, options: PinOptions = {}): Promise<PinSession | null> {
    await Promise.all([this.#a.shown, this.#b.shown]);
    return this.pinSide(source === 'compare-a' ? 'A' : 'B', options);
  }

  /** Makes every load under way out of date and empties the view. */
  reset(): void {
    for (const side of [this.#a, this.#b]) {
      side.loadGeneration++;
      side.imageToken++;
      side.clear();
      side.shownKey = '';
      side.recordedPosition = '';
    }
    if (this.#jobId) this.#cancel(this.#jobId);
    this.#jobCounter++;
    this.#jobId = 0;
    this.#jobPairKey = '';
    this.#jobRunning = false;
    this.#pending = null;
    this.#lastCompareKey = '';
    this.#metrics = null;
    this.#loupe = null;
    this.#readout = null;
    this.#contextMenu = null;
    this.#hoveredLabel = null;
    this.#actualSizeWanted = false;
    this.#zoom = 1;
    this.#pan = { x: 0, y: 0 };
    this.#anchorSide = null;
    this.#scope = 'current';
    this.#lookUpSiblings();
  }

  destroy(): void {
    clearTimeout(this.#scanToastTimer);
    clearTimeout(this.#pinToastTimer);
  }

  // What follows a change of either side's entry, folder, scope or the compare mode.

  #follow(): void {
    for (const side of [this.#a, this.#b]) {
      this.#recordPosition(side);
      if (side.key !== side.shownKey) side.shown = this.#showCurrent(side);
    }
    this.#requestComparison();
  }

  #recordPosition(side: CompareSide): void {
    const entry = side.current;
    if (this.#scope !== 'current' || !side.folder || side.folder !== side.listFolder || !entry) return;
    const position = `${side.folder}\u0000${entry.filename}`;
    if (position === side.recordedPosition) return;
    side.recordedPosition = position;
    invoke('set_folder_position', { category: side.category, folder: side.folder, filename: entry.filename }).catch(ignore);
  }

  async #showCurrent(side: CompareSide): Promise<void> {
    side.shownKey = side.key;
    const token = ++side.imageToken;
    this.#truePixelsWanted = false;
    let entry = side.current;
    if (!entry) {
      side.showNothing();
      return;
    }
    side.decodedSize = null;
    side.loading = true;
    try {
      entry = await this.#refreshIdentity(side, entry);
      if (token !== side.imageToken) return;
      side.url = entryImageUrl(entry);
      const loaded = await this.#firstLook(side);
      if (token !== side.imageToken) return;
      side.image = loaded?.image ?? null;
      side.readable = loaded?.rgbReadable ?? false;
      side.shownBox = loaded?.box ?? 0;
      if (loaded) this.fit();
    } finally {
      if (token === side.imageToken) side.loading = false;
    }
  }

  /** A copy scaled for the side's pane; the file itself when there is no copy. Null when nothing loads. */
  async #firstLook(side: CompareSide): Promise<(LoadedImage & { box: number }) | null> {
    // A pane not measured yet (its tab hidden) is at most as large as the window.
    const edge = Math.max(side.box.width, side.box.height) || Math.max(window.innerWidth, window.innerHeight);
    const box = previewBox(edge * pixelRatio());
    side.sourceBox = box;
    const copy = await this.#loadImage(previewUrl(side.url, box), this.#sampler).catch(() => null);
    if (copy) return { ...copy, box };
    side.sourceBox = Infinity;
    const full = await this.#loadImage(side.url, this.#sampler).catch(() => null);
    return full && { ...full, box: Infinity };
  }

  /**
   * Loads what the panes need beyond the copies they draw: the file itself for true pixels (the
   * picker, the readout), or a larger copy once zoomed past the one drawn. The view runs it
   * whenever zoom, pan, boxes, mode or those wishes change.
   */
  syncSources(): void {
    for (const side of [this.#a, this.#b]) {
      const truePixels = this.#pickMode || this.#truePixelsWanted || (this.#actualSizeWanted && !side.sizeKnown);
      const natural = side.naturalSize;
      // A side still loading its first picture is left to that load.
      if (!natural || side.loading || side.sourceBox === Infinity) continue;
      // A copy no smaller than the file only loses pixels to its encoding.
      const small = side.decodedSize !== null && Math.max(natural.width, natural.height) <= side.sourceBox;
      const choice: SourceChoice | null =
        truePixels || small
          ? { kind: 'full' }
          : nextSource(natural, side.sourceBox, neededEdge(natural, this.#drawnScale(side, natural), pixelRatio()));
      if (choice) void this.#loadSource(side, choice);
    }
  }

  /** The largest scale, in CSS pixels per image pixel, at which any pane draws the side's image. */
  #drawnScale(side: CompareSide, natural: Size): number {
    const composite = this.#compareMode !== 'side-by-side';
    const own = side.letter === 'A' || !composite ? this.paneGeometry(side.letter) : null;
    const combined = composite ? this.paneGeometry('B') : null;
    return Math.max(own?.displayScale ?? 0, combined ? coverScale(combined.displayRect, natural) : 0);
  }

  async #loadSource(side: CompareSide, choice: SourceChoice): Promise<void> {
    const box = choice.kind === 'full' ? Infinity : choice.box;
    const token = side.imageToken;
    side.sourceBox = box;
    const loaded = await this.#loadImage(choice.kind === 'full' ? side.url : previewUrl(side.url, box), this.#sampler).catch(
      () => null,
    );
    // A failed load keeps what is drawn.
    if (!loaded || token !== side.imageToken || side.sourceBox !== box) return;
    side.image = loaded.image;
    side.readable = loaded.rgbReadable;
    side.shownBox = box;
    if (this.#actualSizeWanted) this.actualSize();
    if (this.#hover) this.#inspect(this.#hover.letter, this.#hover.point);
  }

  /** The entry as the file is now; a changed file replaces its entry and is compared again. */
  async #refreshIdentity(side: CompareSide, entry: ImageFileEntry): Promise<ImageFileEntry> {
    let identity;
    try {
      identity = await invoke('get_file_identity', { path: entry.path });
    } catch {
      return entry;
    }
    if (identity.content_signature === entry.content_signature) return entry;
    const oldKey = recordSignature(entry);
    const renewed: ImageFileEntry = {
      ...entry,
      file_size: identity.file_size,
      modified: identity.modified,
      modified_unix_nanos: identity.modified_unix_nanos,
      content_signature: identity.content_signature,
      is_symlink: identity.is_symlink,
      symlink_target_path: identity.symlink_target_path,
    };
    side.images = side.images.map((other) =>
      other.path === entry.path && recordSignature(other) === oldKey ? renewed : other,
    );
    invalidateMetadata(entry.path);
    side.metadata = null;
    side.shownKey = recordSignature(renewed);
    this.#requestComparison();
    return renewed;
  }

  #requestComparison(): void {
    const compareKey = `${this.#a.key}\u0000${this.#b.key}\u0000${this.#compareMode}`;
    if (compareKey === this.#lastCompareKey) return;
    this.#lastCompareKey = compareKey;
    const pairKey = this.pairKey;
    const a = this.#a.current;
    const b = this.#b.current;
    this.#metrics = null;
    if (!a || !b) {
      this.#pending = null;
      if (this.#jobId) this.#cancel(this.#jobId);
      return;
    }
    this.#pending = { pathA: a.path, pathB: b.path, pairKey };
    if (this.#jobRunning && this.#jobPairKey !== pairKey) this.#cancel(this.#jobId);
    this.#runPending();
  }

  #runPending(): void {
    if (this.#jobRunning || !this.#pending) return;
    const request = this.#pending;
    this.#pending = null;
    if (request.pairKey !== this.pairKey) return;
    const id = ++this.#jobCounter;
    this.#jobRunning = true;
    this.#jobId = id;
    this.#jobPairKey = request.pairKey;
    const counts = () => id === this.#jobId && request.pairKey === this.pairKey;
    invoke('prepare_compare_pair', { pathA: request.pathA, pathB: request.pathB, jobId: id })
      .then(
        (answer) => {
          if (answer.job_id !== this.#jobId || !counts()) return;
          const metrics = answer.metrics;
          this.#metrics = metrics;
          this.#a.decodedSize = { width: metrics.width_a, height: metrics.height_a };
          this.#b.decodedSize = { width: metrics.width_b, height: metrics.height_b };
          if (this.#actualSizeWanted) this.actualSize();
        },
        () => {
          if (counts()) this.#metrics = null;
        },
      )
      .finally(() => {
        if (id === this.#jobId) {
          this.#jobRunning = false;
          this.#jobId = 0;
          this.#jobPairKey = '';
        }
        this.#runPending();
      });
  }

  #cancel(jobId: number): void {
    if (jobId === this.#cancelledJob) return;
    this.#cancelledJob = jobId;
    invoke('cancel_compare_job', { jobId }).catch(ignore);
  }

  #lookUpSiblings(): void {
    const generation = ++this.#siblingGeneration;
    for (const side of [this.#a, this.#b]) {
      side.siblings = null;
      const folder = side.folder;
      const parent = folder ? siblingParent(folder) : null;
      if (!parent) continue;
      invoke('scan_tree_children', { folder: parent }).then(
        (children) => {
          if (generation === this.#siblingGeneration) side.siblings = siblingFolders(parent, folder, children);
        },
        ignore,
      );
    }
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

const HISTORY_MARGIN = 20;
const HISTORY_MAX_WIDTH = 920;

/** Where a side's history popup opens below its button, and the area that keeps it open. */
export function historyPopupPlace(button: DOMRect, viewport: Size): HistoryPopupPlace {
  const width = Math.min(HISTORY_MAX_WIDTH, viewport.width - 2 * HISTORY_MARGIN);
  const left = Math.max(HISTORY_MARGIN, Math.min(button.left - 64, viewport.width - width - HISTORY_MARGIN));
  const top = button.bottom + 6;
  const maxHeight = Math.max(160, viewport.height - top - HISTORY_MARGIN);
  return {
    style: `left: ${left}px; top: ${top}px; width: ${width}px; max-height: ${maxHeight}px;`,
    bounds: {
      left: Math.min(button.left, left),
      right: Math.max(button.right, left + width),
      top: button.top,
      bottom: top,
    },
  };
}
