// The Browse workspace: the open folder and its list, the current image, search and sort,
// playback, and the full-screen viewer that Browse opened; saving a rotation or mirroring is
// BrowseSave's.
import { tick } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { invoke } from '$lib/host';
import type { ReportError } from '$lib/report-error';
import { translate, type TextKey, type TextValues } from '$lib/i18n';
import { folderErrorKey, forgetIfGone } from '$lib/folder-error';
import { positionText } from '$lib/format';
import { fileName } from '$lib/paths';
import { failureText } from '$lib/picture-failure';
import { centredRect } from '$lib/canvas';
import { recordSignature, withIdentity } from '$lib/image-url';
import { fieldsOf, textOf, type KeepsView } from '$lib/kept-view';
import { readKeptZoom, type KeptZoom } from '$lib/zoom-pan.svelte';
import { isPlaybackMode, Playback, storePlayback, storedPlayback } from '$lib/playback.svelte';
import type { ImageFileEntry, PinSession, SortMode, ViewMode } from '$lib/records';
import type { PinSourceState } from '../pin/automation';
import { pinViewOrProblem, type PinOptions } from '../pin/openers';
import { BrowseSave, type SavedList, type SaveServices } from './browse-save.svelte';
import { findFileIndex, parentFolder } from './paths';
import { PictureState } from './picture-state.svelte';
import { SidebarState } from './sidebar-state.svelte';
import { ThumbnailState } from './thumbnail-state.svelte';
import { ListSearch } from './list-search.svelte';
import { BrowseToasts } from './toasts.svelte';
import { ViewerLink, type OpenFullscreenViewer } from './viewer-link';

export interface BrowseServices extends SaveServices {
  openFullscreenViewer?: OpenFullscreenViewer;
}

/** What showing Browse's view again needs: the folder, the picture and its zoom. */
export interface KeptBrowseView extends KeptZoom {
  folder: string;
  /** The picture's file; empty for the folder's first image. */
  path: string;
}

/** A kept Browse view read back; null without a folder. */
export function readKeptBrowseView(value: unknown): KeptBrowseView | null {
  const fields = fieldsOf(value);
  const folder = textOf(fields?.folder);
  return fields && folder ? { folder, path: textOf(fields.path), ...readKeptZoom(fields) } : null;
}

/** What Browse says without an image: a text of the interface with its values. */
export interface EmptyText {
  key: TextKey;
  values?: TextValues;
}

export interface OpenOptions {
  preferredPath?: string;
  collapseSidebar?: boolean;
}

export class BrowseState implements KeepsView<KeptBrowseView>, SavedList {
  readonly picture = new PictureState();
  readonly thumbnails = new ThumbnailState();
  readonly sidebar = new SidebarState();
  readonly toasts = new BrowseToasts();
  /** The slideshow; its mode and interval are remembered for the next run. */
  readonly playback: Playback = new Playback(
    {
      count: () => this.total,
      index: () => this.#index,
      shown: () => !this.picture.loading && (this.failure !== null || (!!this.current && this.picture.path === this.current.path)),
      next: () => this.#playNext(),
    },
    { changed: () => storePlayback(this.playback.settings) },
    storedPlayback(),
  );

  #folder = $state('');
  /** The folder the list on screen belongs to; empty while an open is under way. */
  #listFolder = '';
  #images = $state.raw<ImageFileEntry[]>([]);
  #index = $state(0);
  #sortMode = $state<SortMode>('natural');
  /** Why the open folder could not be listed; empty when it was. */
  #folderError = $state<TextKey | ''>('');
  readonly #search = new ListSearch();
  /** Opens, sorts and rescans: only the newest may set the list. */
  #listGeneration = 0;

  #pinning = $state(false);
  #lastLoadedSignature = '';
  #services: BrowseServices;
  readonly reportError: ReportError;
  readonly save: BrowseSave;
  #viewer: ViewerLink | undefined;

  constructor(services: BrowseServices) {
    this.#services = services;
    this.reportError = services.reportError;
    this.save = new BrowseSave(this, services);
    this.#viewer = services.openFullscreenViewer && new ViewerLink(services.openFullscreenViewer, services.reportError);
  }

  get folder() {
    return this.#folder;
  }
  get images() {
    return this.#images;
  }
  get index() {
    return this.#index;
  }
  get sortMode() {
    return this.#sortMode;
  }
  get searchText() {
    return this.#search.text;
  }
  get canOpenFullscreen() {
    return this.#viewer !== undefined;
  }

  readonly filtered = $derived(this.#search.filter(this.#images));
  readonly current = $derived<ImageFileEntry | null>(this.filtered[this.#index] ?? null);
  readonly total = $derived(this.filtered.length);
  /**
   * Why the current image cannot be shown, said on the canvas; another file's failure gives way to
   * the current image's load, so that what the canvas says always speaks of the image selected.
   */
  readonly failure = $derived(this.picture.failure && this.picture.failure.path === this.current?.path ? this.picture.failure : null);
  /**
   * The counter: the place of the picture on screen, or of the file whose failure is, so that it
   * changes with the picture; the current image's while none is shown or the list has lost it.
   */
  readonly pageText = $derived.by(() => {
    const path = this.picture.path || this.failure?.path;
    const shown = path ? this.filtered.findIndex((entry) => entry.path === path) : -1;
    return positionText(shown >= 0 ? shown : this.#index, this.total);
  });
  /**
   * What the list and the canvas say without an image: that the folder is gone (by its name), why
   * else it could not be listed, that it holds no image, or that none is open.
   */
  readonly emptyText = $derived.by<EmptyText>(() => {
    if (this.#folderError === 'single.folderGone') return { key: 'single.namedFolderGone', values: { name: fileName(this.#folder) } };
    return { key: this.#folderError || (this.#folder ? 'single.noImagesInFolder' : 'single.emptyTitle') };
  });

  get keptView(): KeptBrowseView | null {
    if (!this.#folder) return null;
    return { folder: this.#folder, path: this.current?.path ?? '', zoom: this.picture.zoom, pan: this.picture.pan };
  }

  /**
   * Opens the kept folder at the kept picture, as the user opens a folder, and answers then; the
   * zoom follows once that picture is shown, unless another picture was chosen meanwhile.
   */
  async restoreView(view: KeptBrowseView): Promise<void> {
    await this.openFolder(view.folder, { preferredPath: view.path || undefined, collapseSidebar: this.sidebar.collapsed });
    if (!view.path || this.current?.path !== view.path) return;
    this.showCurrent();
    void this.picture.settled().then(() => {
      if (this.current?.path === view.path && this.picture.path === view.path) this.picture.restoreZoom(view);
    });
  }

  /**
   * Shows the current picture at `view` ("fit", "actual" or "center") once it is there, unless
   * another picture was chosen meanwhile.
   */
  async applyView(view: ViewMode): Promise<void> {
    const path = this.current?.path;
    if (!path) return;
    this.showCurrent();
    await this.picture.settled();
    if (this.current?.path !== path || this.picture.path !== path) return;
    if (view === 'actual') this.picture.actualSize();
    else if (view === 'center') this.picture.centre();
    else this.picture.fit();
  }

  // Folder and list

  /** Opens a folder at its remembered image, with the sidebar shown. */
  async openFolderPath(folder: string): Promise<void> {
    if (!folder) return;
    await this.openFolder(folder);
    this.#services.save?.();
  }

  /**
   * Opens the folder of an image file at that file, with the sidebar collapsed. Answers whether the
   * file is among the folder's images.
   */
  async openPath(path: string): Promise<boolean> {
    const folder = parentFolder(path);
    if (!folder) return false;
    await this.openFolder(folder, { preferredPath: path, collapseSidebar: true });
    this.#services.save?.();
    return findFileIndex(this.#images, path) >= 0;
  }

  /**
   * Opens `folder` at the preferred file, else at the remembered one, else at the first image.
   * A failing scan leaves the folder open with an empty list and rejects; an open overtaken by a
   * newer open or sort ends without touching the list.
   */
  async openFolder(folder: string, options: OpenOptions = {}): Promise<void> {
    if (!folder) return;
    const generation = ++this.#listGeneration;
    this.playback.stop();
    this.#folder = folder;
    this.#listFolder = '';
    this.#search.clear();
    this.#index = 0;
    this.#images = [];
    this.#folderError = '';

    const entries = await invoke('scan_folder', { folder, sortMode: this.#sortMode }).catch((error: unknown) => {
      const reason = folderErrorKey(error);
      forgetIfGone(reason, 'single', folder);
      if (generation === this.#listGeneration) {
        this.#listFolder = folder;
        this.#folderError = reason;
      }
      throw error;
    });
    if (generation !== this.#listGeneration) return;
    let start: number;
    if (options.preferredPath) {
      start = findFileIndex(entries, options.preferredPath);
    } else {
      const remembered = await bestEffort(invoke('get_folder_position', { category: 'single', folder }), 'without a remembered file the folder opens at the first');
      if (generation !== this.#listGeneration) return;
      start = remembered ? entries.findIndex((entry) => entry.filename === remembered) : -1;
    }
    bestEffort(invoke('add_history', { category: 'single', folder }), 'the folder opens without its place in the history');
    this.#setList(folder, entries, Math.max(0, start));
    this.sidebar.setCollapsed(options.collapseSidebar === true);
  }

  /** Closes the folder: no list, no picture, no thumbnails, no running timers. */
  closeFolder(): void {
    this.#listGeneration++;
    this.playback.stop();
    this.#search.clear();
    this.toasts.clear();
    this.#folder = '';
    this.#listFolder = '';
    this.#folderError = '';
    this.#images = [];
    this.#index = 0;
    this.save.clear();
    this.#lastLoadedSignature = '';
    this.picture.clear();
    this.thumbnails.clear();
  }

  async setSortMode(mode: SortMode): Promise<void> {
    this.playback.stop();
    this.#sortMode = mode;
    const folder = this.#folder;
    if (!folder) return;
    const generation = ++this.#listGeneration;
    const entries = await bestEffort(invoke('scan_folder', { folder, sortMode: mode }), 'a folder that cannot be scanned again keeps its list');
    if (entries && generation === this.#listGeneration) this.#setList(folder, entries, 0);
  }

  /** The search box's text; the list follows it a moment after the last change, from its first image. */
  setSearchText(text: string): void {
    this.#search.type(text, () => {
      this.playback.stop();
      this.#index = 0;
    });
  }

  /** Remembers the current image of the folder, only while the list on screen belongs to it. */
  recordPosition(): void {
    const record = this.current;
    if (!record || !this.#folder || this.#listFolder !== this.#folder) return;
    bestEffort(
      invoke('set_folder_position', { category: 'single', folder: this.#folder, filename: record.filename }),
      'an unrecorded position only opens the folder at its first image next time',
    );
  }

  #setList(folder: string, entries: ImageFileEntry[], index: number): void {
    this.#listFolder = folder;
    this.#folderError = '';
    this.#images = entries;
    this.#index = index;
  }

  // Navigation

  select(index: number): void {
    if (Number.isInteger(index) && index >= 0) this.#index = index;
  }

  previous(withToast = false): void {
    if (this.total === 0) return;
    const index = this.playback.previousIndex();
    if (index !== null) this.#index = index;
    else if (withToast) this.toasts.navigation.show('navigation.firstImage');
  }

  next(withToast = false): void {
    if (this.total === 0) return;
    const index = this.playback.nextIndex();
    if (index !== null) this.#index = index;
    else if (withToast) this.toasts.navigation.show('navigation.lastImage');
  }

  // Playback

  /** With at most one image there is nothing to play; answers whether playback was stopped. */
  stopPlaybackWithoutImages(): boolean {
    if (this.total > 1 || this.playback.mode === 'manual') return false;
    this.playback.stop();
    return true;
  }

  // The picture

  /** Loads the current record's picture unless that version is already shown or loading. */
  showCurrent(): void {
    const record = this.current;
    if (!record) {
      this.#lastLoadedSignature = '';
      this.picture.clear();
      return;
    }
    const signature = recordSignature(record);
    if (signature === this.#lastLoadedSignature) return;
    this.#lastLoadedSignature = signature;
    void this.#load(record);
  }

  /**
   * A slideshow step: the next image is selected once its picture, or why it cannot be shown, is
   * on screen, so that its name, its place in the counter and its picture change together.
   */
  #playNext(): void {
    const index = this.playback.nextIndex();
    const record = index === null ? undefined : this.filtered[index];
    if (!record) return;
    this.#lastLoadedSignature = recordSignature(record);
    void this.#load(record, () => {
      const at = this.filtered.findIndex((entry) => entry.path === record.path);
      if (at >= 0) this.#index = at;
    });
  }

  /**
   * Answers whether the record's picture is now shown; `onScreen` runs in the same update as its
   * picture or failure takes the screen, unless another load took over.
   */
  async #load(record: ImageFileEntry, onScreen?: () => void): Promise<boolean> {
    const generation = this.picture.beginLoad();
    let shown = record;
    const identity = await bestEffort(invoke('get_file_identity', { path: record.path }), 'a file that cannot be looked at again is shown as listed');
    if (identity && identity.content_signature !== record.content_signature) {
      shown = withIdentity(record, identity);
      this.save.replaceRecord(record, shown);
    }
    if (!this.picture.isCurrent(generation)) return false;
    const loaded = await this.picture.load(generation, shown.path, this.save.imageUrl(shown), recordSignature(shown), onScreen);
    // The images a step either way will show are loaded ahead.
    if (loaded) {
      for (const neighbour of [this.filtered[this.#index + 1], this.filtered[this.#index - 1]]) {
        if (neighbour) this.picture.prefetch(neighbour.path, this.save.imageUrl(neighbour), recordSignature(neighbour));
      }
    }
    return loaded;
  }

  // What a save changes (SavedList)

  async relist(saved: ImageFileEntry): Promise<ImageFileEntry | null> {
    const folder = this.#folder;
    if (!folder) return saved;
    const generation = ++this.#listGeneration;
    const entries = await invoke('scan_folder', { folder, sortMode: this.#sortMode });
    if (generation !== this.#listGeneration) return null;
    this.#setList(folder, entries, this.#index);
    const at = this.filtered.findIndex((entry) => entry.path === saved.path);
    if (at < 0) return saved;
    this.#index = at;
    return this.filtered[at];
  }

  putRecord(old: ImageFileEntry, updated: ImageFileEntry): void {
    const oldSignature = recordSignature(old);
    this.#images = this.#images.map((entry) =>
      entry.path === old.path && recordSignature(entry) === oldSignature ? updated : entry,
    );
    this.#lastLoadedSignature = recordSignature(updated);
  }

  showAgain(record: ImageFileEntry): Promise<boolean> {
    this.#lastLoadedSignature = recordSignature(record);
    return this.#load(record);
  }

  // Pinning

  get pinning() {
    return this.#pinning;
  }

  get canPin() {
    return !!this.current && !!this.picture.shown && !this.picture.loading && !this.#pinning;
  }

  /**
   * Where the current picture stands for a pin of what `canvas` shows; starts showing it when it
   * is not yet.
   */
  pinSource(canvas: HTMLCanvasElement | undefined): PinSourceState {
    this.showCurrent();
    const record = this.current;
    if (!record) return { problem: 'Browse has no image to pin' };
    const picture = this.picture;
    if (picture.loading || this.#pinning) return 'pending';
    if (this.failure) {
      return { problem: `Browse cannot show ${record.filename}: ${failureText(this.failure.failure, (key, values) => translate('en', key, values))}` };
    }
    return canvas && picture.shown && picture.drawn ? 'ready' : 'pending';
  }

  /** Pins what `canvas` shows of the current picture; a problem shows as the pin toast. Answers the new pin. */
  async pinCurrentView(canvas: HTMLCanvasElement | undefined, options: PinOptions): Promise<PinSession | null> {
    if (this.#pinning) return null;
    this.#pinning = true;
    try {
      // A caller that selected an image just before (automation) pins it once it is drawn.
      this.showCurrent();
      await this.picture.settled();
      await tick();
      const record = this.current;
      const picture = this.picture;
      if (!canvas || !picture.shown || !record) return null;
      const display = centredRect(picture.canvasSize, picture.displaySize, picture.displayScale, picture.pan);
      const pinned = await pinViewOrProblem(canvas, display, 'single', record.filename, options);
      if (typeof pinned !== 'string') return pinned;
      this.toasts.pin.show(pinned);
      return null;
    } finally {
      this.#pinning = false;
    }
  }

  // The full-screen viewer

  /** Opens the full-screen viewer on the filtered list; its reports move the selection. */
  async openFullscreen(pinMaxEdge: number): Promise<void> {
    const record = this.current;
    if (!this.#viewer || !record || this.total === 0) return;
    await this.#viewer.open({
      images: this.filtered,
      currentIndex: this.#index,
      ...this.playback.settings,
      ...this.picture.transform,
      pinMaxEdge,
    });
  }

  /** "fullscreen:index": selects the reported file by its path. */
  followViewerIndex(payload: unknown): void {
    const report = this.#viewer?.report(payload);
    if (typeof report?.path !== 'string') return;
    const at = this.filtered.findIndex((entry) => entry.path === report.path);
    if (at >= 0) this.#index = at;
  }

  /** "fullscreen:playback": takes over the viewer's playback settings. */
  followViewerPlayback(payload: unknown): void {
    const report = this.#viewer?.report(payload);
    if (!report || !isPlaybackMode(report.mode)) return;
    this.playback.restore({ mode: report.mode, running: report.running === true, interval: Number(report.interval) });
    storePlayback(this.playback.settings);
  }
}
