// The Free Compare board: its images in board order, the two modes, the toast and the board-wide
// view command. Kept in memory only; created once with the main page.

import { bestEffort } from '$lib/best-effort';
import type { Rect } from '$lib/canvas';
import { invoke } from '$lib/host';
import { entryImageUrl } from '$lib/image-url';
import { parentFolder } from '$lib/paths';
import { failureOf, pictureVerdict } from '$lib/picture-failure';
import type { ImageFailure } from '$lib/records';
import { pickImageFile, pickImageFiles } from '$lib/pickers';
import type { TextKey, TextValues } from '$lib/i18n';
import type { ReportError } from '$lib/report-error';
import { textOf, type KeepsView } from '$lib/kept-view';
import {
  BOARD_CAPACITY,
  type BoardViewport,
  type ViewAction,
  type ViewCommand,
} from '$lib/board-geometry';
import { pinVisibleView } from '../pin/openers';
import { openFullscreenViewer, openMultiFullscreenViewer } from '../viewer/openers';
import { loadingItem, newItemId, type FreeCompareItem } from './board-item';
import { boardFullscreenSession, tileFullscreenSession } from './board-sessions';

export const TOAST_MS = 2600;

export interface BoardToast {
  key: TextKey;
  values?: TextValues;
  /** Centred in the board, or below this rectangle of the anchor element. */
  anchor: DOMRect | null;
}

export type BoardMode = 'none' | 'sync-pan' | 'pick-pixel';

/** A board-wide view command and the items it was issued to; images added later do not take it. */
export interface BoardViewCommand extends ViewCommand {
  readonly items: ReadonlySet<string>;
}

/** An item's verdict: why its picture cannot be shown, or null once it is known to show. */
interface Verdict {
  readonly promise: Promise<ImageFailure | null>;
  readonly settle: (failure: ImageFailure | null) => void;
}

function newVerdict(): Verdict {
  let settle: (failure: ImageFailure | null) => void = () => {};
  const promise = new Promise<ImageFailure | null>((resolve) => (settle = resolve));
  return { promise, settle };
}

/** What showing the board again needs: its images' paths in board order. */
export type KeptBoardView = string[];

/** A kept board read back: its texts that are not empty; null when none is. */
export function readKeptBoardView(value: unknown): KeptBoardView | null {
  const paths = Array.isArray(value) ? value.map(textOf).filter(Boolean) : [];
  return paths.length > 0 ? paths : null;
}

export class BoardState implements KeepsView<KeptBoardView> {
  #pinMaxEdge: () => number;
  #items = $state<FreeCompareItem[]>([]);
  #mode = $state<BoardMode>('none');
  #toast = $state<BoardToast | null>(null);
  #command = $state.raw<BoardViewCommand | null>(null);
  #lastFolder = '';
  #seq = 0;
  #toastTimer: ReturnType<typeof setTimeout> | undefined;
  /** The identity request each item waits for; older answers lose. */
  #pending = new Map<string, number>();
  /** Each item's verdict, by id, settled once known; a removed or replaced item's with null. */
  #verdicts = new Map<string, Verdict>();
  #requests = 0;
  readonly #reportError: ReportError;

  /** `pinMaxEdge`: the longest edge of a pin window made from the board or its viewers. */
  constructor(pinMaxEdge: () => number, reportError: ReportError) {
    this.#pinMaxEdge = pinMaxEdge;
    this.#reportError = reportError;
  }

  get items(): readonly FreeCompareItem[] {
    return this.#items;
  }
  readonly count = $derived(this.#items.length);
  readonly isEmpty = $derived(this.#items.length === 0);
  get mode(): BoardMode {
    return this.#mode;
  }
  get toast(): BoardToast | null {
    return this.#toast;
  }
  get command(): BoardViewCommand | null {
    return this.#command;
  }
  /** The default folder of the add picker. */
  get lastFolder(): string {
    return this.#lastFolder;
  }

  get keptView(): KeptBoardView | null {
    return this.#items.length > 0 ? this.#items.map((item) => item.source.path) : null;
  }

  /** Adds the kept images as images added by hand are. */
  async restoreView(view: KeptBoardView): Promise<void> {
    this.addPaths(view);
  }

  /**
   * Appends images up to the capacity; extra paths are dropped with a toast. Answers how many,
   * from the first, were added.
   */
  addPaths(paths: readonly string[]): number {
    if (paths.length === 0) return 0;
    this.rememberFolderOf(paths[0]);
    const room = Math.max(0, BOARD_CAPACITY - this.#items.length);
    if (paths.length > room) this.#showToast({ key: 'multi.limitToast', values: { count: BOARD_CAPACITY }, anchor: null });
    const added = paths.slice(0, room).map((path) => loadingItem(newItemId(), path));
    this.#items.push(...added);
    for (const item of added) this.#load(item.id, item.source.path);
    return added.length;
  }

  /**
   * Why the picture of the newest item showing each of `paths` cannot be shown, or null for one that
   * shows (or is no longer on the board); each settles once the native side has said.
   */
  verdicts(paths: readonly string[]): Promise<ImageFailure | null>[] {
    const newestFirst = [...this.#items].reverse();
    return paths.map((path) => {
      const item = newestFirst.find((candidate) => candidate.source.path === path);
      return (item && this.#verdicts.get(item.id)?.promise) ?? Promise.resolve(null);
    });
  }

  /** The add picker, on the last folder; a cancelled picker changes nothing. */
  async pickAndAdd(): Promise<void> {
    let paths: string[];
    try {
      paths = await pickImageFiles('multi.addLocal', this.#lastFolder || undefined);
    } catch (error) {
      this.#reportError(error, 'multi.pickFailed');
      return;
    }
    this.addPaths(paths);
  }

  /** The single-image picker for one tile. */
  async pickAndReplace(id: string): Promise<void> {
    let path: string | null;
    try {
      path = await pickImageFile('multi.replaceLocal');
    } catch (error) {
      this.#reportError(error, 'multi.pickFailed');
      return;
    }
    if (path) this.replaceItem(id, path);
  }

  /** Empties the board, switches both modes off, then adds `paths`; answers how many were added. */
  replacePaths(paths: readonly string[]): number {
    this.clear();
    return this.addPaths(paths);
  }

  /** Puts a new image into a tile; the tile keeps its place and id, its view starts over. */
  replaceItem(id: string, path: string): void {
    const index = this.#items.findIndex((item) => item.id === id);
    if (index < 0) return;
    this.rememberFolderOf(path);
    this.#items[index] = loadingItem(id, path);
    this.#load(id, path);
  }

  removeItem(id: string): void {
    this.#pending.delete(id);
    this.#forgetVerdict(id);
    this.#items = this.#items.filter((item) => item.id !== id);
  }

  clear(): void {
    this.#pending.clear();
    for (const id of [...this.#verdicts.keys()]) this.#forgetVerdict(id);
    this.#items = [];
    this.#mode = 'none';
  }

  /** The path of the first tile whatever its state, or null. */
  firstImagePath(): string | null {
    return this.#items[0]?.source.path ?? null;
  }

  rememberFolderOf(path: string): void {
    const parent = parentFolder(path);
    if (parent) this.#lastFolder = parent;
  }

  setSyncPan(enabled: boolean): void {
    if (enabled) this.#mode = 'sync-pan';
    else if (this.#mode === 'sync-pan') this.#mode = 'none';
  }

  /** The toolbar's sync pan button; switching on shows a toast below `anchor`. */
  toggleSyncPan(anchor: DOMRect | null): void {
    const on = this.#mode !== 'sync-pan';
    this.setSyncPan(on);
    if (on) this.#showToast({ key: 'multi.syncPanToast', anchor });
  }

  togglePickPixel(): void {
    this.#mode = this.#mode === 'pick-pixel' ? 'none' : 'pick-pixel';
  }

  /** Issues a board-wide view command that each tile on the board applies once its image is there. */
  issueView(action: ViewAction): void {
    this.#seq += 1;
    this.#command = { seq: this.#seq, action, items: new Set(this.#items.map((item) => item.id)) };
  }

  /** "fit", "actual" and "center" from outside the board; anything else does nothing. */
  applyView(view: unknown): void {
    if (view === 'fit' || view === 'actual' || view === 'center') this.issueView(view);
  }

  setViewport(id: string, viewport: BoardViewport): void {
    const item = this.#items.find((candidate) => candidate.id === id);
    if (item) item.viewport = viewport;
  }

  /** A drag in sync pan mode moves every other ready image by the pointer's movement. */
  syncPanDelta(id: string, dx: number, dy: number): void {
    if (this.#mode !== 'sync-pan' || (dx === 0 && dy === 0)) return;
    for (const item of this.#items) {
      if (item.id === id || item.status !== 'ready') continue;
      item.viewport = { zoom: item.viewport.zoom, panX: item.viewport.panX + dx, panY: item.viewport.panY + dy };
    }
  }

  /** A tile loaded its first picture of the item `id`: the native side's verdict on it is asked. */
  imageLoaded(id: string): void {
    const item = this.#items.find((candidate) => candidate.id === id);
    if (item?.status === 'ready' && !item.judged) void this.#judge(id, item.source.path, true);
  }

  /** The page could not load a tile's picture: the tile says why. */
  imageLoadFailed(id: string): void {
    const item = this.#items.find((candidate) => candidate.id === id);
    if (item) void this.#judge(id, item.source.path, false);
  }

  /** Pins what a tile's canvas shows; a failure is shown as the status toast. */
  async pinTile(canvas: HTMLCanvasElement, display: Rect, title: string): Promise<void> {
    try {
      if (!(await pinVisibleView(canvas, display, 'free-compare', title, { maxEdge: this.#pinMaxEdge() })))
        this.#showToast({ key: 'pin.errorNoVisibleContent', anchor: null });
    } catch (error) {
      this.#reportError(error, 'pin.errorCreate');
    }
  }

  /** The single-image viewer on the ready images, at this tile's image; a failure is reported. */
  async openFullscreen(id: string): Promise<void> {
    const session = tileFullscreenSession(this.#items, id, this.#pinMaxEdge());
    if (!session) return;
    try {
      await openFullscreenViewer(session);
    } catch (error) {
      this.#reportError(error, 'viewer.openFailed');
    }
  }

  /** The multi-image viewer on every ready image; a failure is reported. */
  async openAllFullscreen(): Promise<void> {
    const session = boardFullscreenSession(this.#items);
    if (!session) return;
    try {
      await openMultiFullscreenViewer(session);
    } catch (error) {
      this.#reportError(error, 'viewer.openFailed');
    }
  }

  destroy(): void {
    clearTimeout(this.#toastTimer);
    this.#toast = null;
  }

  #showToast(toast: BoardToast): void {
    clearTimeout(this.#toastTimer);
    this.#toast = toast;
    this.#toastTimer = setTimeout(() => (this.#toast = null), TOAST_MS);
  }

  /** Loads a new item's identity; its tile then loads the picture, which the native side judges. */
  #load(id: string, path: string): void {
    this.#forgetVerdict(id);
    this.#verdicts.set(id, newVerdict());
    void this.#loadIdentity(id, path);
  }

  /** Settles the item's verdict with null, and forgets it. */
  #forgetVerdict(id: string): void {
    this.#verdicts.get(id)?.settle(null);
    this.#verdicts.delete(id);
  }

  /**
   * Takes the verdict on the picture of the item `id` while it shows `path`: the native side's
   * alone while the page's load of it has not failed (`loaded`), else with that failure. The item
   * shows why its picture cannot be shown. It is asked for once the tile's load is done: the decode
   * that made the copy it loaded, or the check of the file beside the page's decode, has told or
   * is telling whether the file's pixels decode; until then the verdict is unknown, never fine.
   */
  async #judge(id: string, path: string, loaded: boolean): Promise<void> {
    const shown = () => this.#items.find((candidate) => candidate.id === id && candidate.source.path === path);
    const signature = shown()?.metadata.content_signature;
    if (signature === undefined) return;
    const failure = await pictureVerdict(loaded, path, signature);
    const item = shown();
    if (!item || item.metadata.content_signature !== signature) return;
    if (failure) this.#fail(item, failure);
    item.judged = true;
    this.#verdicts.get(id)?.settle(failure);
  }

  #fail(item: FreeCompareItem, failure: ImageFailure): void {
    item.failure = failure;
    item.status = 'error';
  }

  /** Answers whether the item became ready; one whose identity cannot be read cannot be shown. */
  async #loadIdentity(id: string, path: string): Promise<boolean> {
    const request = ++this.#requests;
    this.#pending.set(id, request);
    const identity = await bestEffort(invoke('get_file_identity', { path }), 'the tile shows that its image could not be loaded');
    // Only the latest request of a tile that still shows this path may change it.
    const item = this.#items.find((candidate) => candidate.id === id);
    if (this.#pending.get(id) !== request || !item || item.source.path !== path) return false;
    this.#pending.delete(id);
    if (!identity) {
      const failure = failureOf(null);
      this.#fail(item, failure);
      this.#verdicts.get(id)?.settle(failure);
      return false;
    }
    const { file_size, modified, modified_unix_nanos, content_signature, is_symlink, symlink_target_path } = identity;
    item.metadata = {
      ...item.metadata,
      file_size,
      modified,
      modified_unix_nanos,
      content_signature,
      is_symlink,
      symlink_target_path,
    };
    item.displayUrl = entryImageUrl(item.metadata);
    item.status = 'ready';
    return true;
  }
}
