// One side of Folder Compare: its folder, its list and position, and the image it shows, with the
// work each side does alone (scans, pictures, its history, its sibling folders). Native answers
// arrive in any order; each is checked against the side's generation or token first.

import { bestEffort } from '$lib/best-effort';
import { loadImageWithReadability, pixelRatio, type LoadedImage, type Size } from '$lib/canvas';
import { invoke } from '$lib/host';
import { entryImageUrl, recordSignature, withIdentity } from '$lib/image-url';
import { folderErrorKey, forgetIfGone } from '$lib/folder-error';
import type { TextKey } from '$lib/i18n';
import { invalidateMetadata, loadMetadata, peekMetadata } from '$lib/metadata-cache';
import { checkedPicture, pictureVerdict } from '$lib/picture-failure';
import { holdsWholePicture, neededEdge, nextSource, previewBox, previewUrl, type SourceChoice } from '$lib/scaled-source';
import type { HistoryCategory, HistoryEntry, HistoryRecord, ImageFailure, ImageFileEntry, ImageMetadata } from '$lib/records';
import { clampIndex, type SiblingFolders } from './pairs';
import { siblingFolders, siblingParent } from './paths';
import type { PixelSampler } from '$lib/pixel-sampler';

export type SideLetter = 'A' | 'B';

const COMPARE_SCAN_LIMIT = 5000;
const SORT_MODE = 'natural';

/** Loads the image at a URL: a scaled copy of a file or the file itself. */
export type ImageLoader = (url: string, sampler: PixelSampler) => Promise<LoadedImage>;

/** The image at a URL, decoded, and whether the page may read its pixels. */
export const decodedImage: ImageLoader = async (url, sampler) => {
  const { image } = await loadImageWithReadability(url, (same) => same, () => true);
  // Decoded off the page's thread, so that neither the check below nor the drawing waits for it.
  await bestEffort(image.decode(), 'an image not decoded ahead is decoded as it is drawn');
  return { image, rgbReadable: sampler.readable(image) };
};

/** What the view reads of a side; only the compare state writes it. */
export interface SideView {
  readonly letter: SideLetter;
  readonly folder: string;
  /** Why the folder could not be listed; empty when it was. */
  readonly folderError: TextKey | '';
  /** Images of the folder that its listing found but could not take: their paths are too long. */
  readonly unlisted: number;
  readonly images: ImageFileEntry[];
  readonly index: number;
  readonly current: ImageFileEntry | null;
  readonly key: string;
  readonly image: HTMLImageElement | null;
  /** Why the current entry's picture cannot be shown; null while it shows or loads. */
  readonly failure: ImageFailure | null;
  readonly readable: boolean;
  readonly loading: boolean;
  readonly metadata: ImageMetadata | null;
  readonly siblings: SiblingFolders | null;
  readonly history: HistoryEntry[];
  readonly historyOpen: boolean;
  /** The image's own size, whatever resolution is drawn; null without an image. */
  readonly naturalSize: Size | null;
  /** The canvas box of the side's pane, in CSS pixels. */
  readonly box: Size;
  readonly canvas: HTMLCanvasElement | null;
  /** The image is the file itself, so its pixels are the true ones. */
  readonly fullResolution: boolean;
  /** The natural size is the file's own, not a copy's. */
  readonly sizeKnown: boolean;
}

export class CompareSide implements SideView {
  readonly letter: SideLetter;
  readonly category: HistoryCategory;
  readonly #load: (url: string) => Promise<LoadedImage>;
  folder = $state('');
  folderError = $state<TextKey | ''>('');
  unlisted = $state(0);
  images = $state.raw<ImageFileEntry[]>([]);
  index = $state(0);
  /** What the pane draws: a scaled copy, or the file itself once true pixels or a close zoom need it. */
  image = $state.raw<HTMLImageElement | null>(null);
  failure = $state.raw<ImageFailure | null>(null);
  /** The size the comparison decoded the file at, as shown; null until it answers. */
  decodedSize = $state.raw<Size | null>(null);
  /** The box of the copy drawn; Infinity for the file itself, 0 for nothing. */
  shownBox = $state(0);
  readable = $state(false);
  loading = $state(false);
  metadata = $state.raw<ImageMetadata | null>(null);
  siblings = $state.raw<SiblingFolders | null>(null);
  history = $state.raw<HistoryEntry[]>([]);
  historyOpen = $state(false);
  /** The canvas box of the side's pane, in CSS pixels. */
  box = $state.raw<Size>({ width: 0, height: 0 });

  readonly current = $derived(this.images[this.index] ?? null);
  readonly key = $derived(recordSignature(this.current));
  readonly naturalSize = $derived.by(() => {
    if (!this.image) return null;
    // A copy stands for the file's size once the comparison tells it.
    if (this.shownBox === Infinity || !this.decodedSize) return { width: this.image.naturalWidth, height: this.image.naturalHeight };
    return this.decodedSize;
  });
  /** The image is the file itself, so its pixels are the true ones. */
  readonly fullResolution = $derived(this.image !== null && this.shownBox === Infinity);
  /** The natural size is the file's own, not a copy's. */
  readonly sizeKnown = $derived(this.fullResolution || (this.image !== null && this.decodedSize !== null));
  /** The longest edge of the image drawn, in its own pixels; 0 without one. */
  readonly drawnEdge = $derived(this.image ? Math.max(this.image.naturalWidth, this.image.naturalHeight) : 0);

  /** The folder whose scan the list holds; positions are recorded only for it. */
  #listFolder = '';
  /** Bumped by every folder load; an answer of an older load is dropped. */
  #loadGeneration = 0;
  /** Bumped by every image load; an answer of an older load is dropped. */
  #imageToken = 0;
  /** Bumped by every look-up of the sibling folders; an older answer is dropped. */
  #siblingGeneration = 0;
  /** The box of the copy drawn or on its way, in the same terms. */
  #sourceBox = 0;
  /** The URL of the file shown; empty for none. */
  #url = '';
  /** Settles when the image last asked for has loaded or failed. */
  shown: Promise<void> = Promise.resolve();
  /** The entry key whose image was last asked for. */
  shownKey = '';
  /** The last position sent, so that one position is sent once. */
  #recordedPosition = '';
  canvas: HTMLCanvasElement | null = null;

  /** `load` loads the image at a URL; it answers whether the page may read its pixels. */
  constructor(letter: SideLetter, load: (url: string) => Promise<LoadedImage>) {
    this.letter = letter;
    this.category = letter === 'A' ? 'compare_a' : 'compare_b';
    this.#load = load;
  }

  // The pane

  /** The pane's canvas and its box. */
  setPane(canvas: HTMLCanvasElement | null, box: Size): void {
    this.canvas = canvas;
    if (this.box.width !== box.width || this.box.height !== box.height) this.box = box;
  }

  /**
   * Measures the pane at once from its canvas, which fills it. The view reports the box only when
   * the page next renders, which a tab just shown or a hidden window has not done yet.
   */
  measurePane(): void {
    if (!this.canvas) return;
    const { width, height } = this.canvas.getBoundingClientRect();
    this.setPane(this.canvas, { width, height });
  }

  // Folder and list

  /**
   * Scans `folder` into the side and answers its list, positioned at `requestedIndex`, else (not
   * recursive) at the remembered file, else at the first image. Null once a later load has
   * superseded this one. `oncut` hears of a recursive scan cut at the limit. Fails when the scan
   * fails, leaving the side empty with the reason.
   */
  async load(
    folder: string,
    recursive: boolean,
    requestedIndex: number | undefined,
    oncut: (count: number, total: number) => void,
  ): Promise<ImageFileEntry[] | null> {
    const generation = ++this.#loadGeneration;
    this.folder = folder;
    const superseded = () => generation !== this.#loadGeneration;
    const answer = await invoke('scan_compare_folder', { folder, sortMode: SORT_MODE, recursive, limit: COMPARE_SCAN_LIMIT }).catch(
      (error: unknown) => {
        const reason = folderErrorKey(error);
        forgetIfGone(reason, this.category, folder);
        if (!superseded()) this.#setList(folder, [], 0, 0, reason);
        throw error;
      },
    );
    if (recursive && answer.truncated) oncut(answer.limit, answer.total_seen);
    if (superseded()) return null;
    const images = answer.images;
    let index: number;
    if (recursive) {
      index = clampIndex(requestedIndex ?? 0, images.length);
    } else {
      const remembered = await bestEffort(invoke('get_folder_position', { category: this.category, folder }), 'without a remembered file the side starts at the first');
      if (superseded()) return null;
      const found = remembered === null ? -1 : images.findIndex((entry) => entry.filename === remembered);
      index = requestedIndex !== undefined ? clampIndex(requestedIndex, images.length) : Math.max(0, found);
    }
    await bestEffort(invoke('add_history', { category: this.category, folder }), 'the folder opens without its place in the history');
    if (superseded()) return null;
    // List and position arrive together, so no image, comparison or position of a half-loaded
    // side is ever asked for.
    this.#setList(folder, images, index, answer.unlisted);
    return images;
  }

  /** The list of `folder`, or none with the reason it could not be listed. */
  #setList(folder: string, images: ImageFileEntry[], index: number, unlisted = 0, error: TextKey | '' = ''): void {
    // A folder that could not be listed has no position to record.
    this.#listFolder = error ? '' : folder;
    this.images = images;
    this.index = index;
    this.unlisted = unlisted;
    this.folderError = error;
  }

  clear(): void {
    this.folder = '';
    this.#setList('', [], 0);
    this.#showNothing();
  }

  /** Makes every load under way out of date and empties the side. */
  reset(): void {
    this.#loadGeneration++;
    this.#imageToken++;
    this.clear();
    this.shownKey = '';
    this.#recordedPosition = '';
  }

  /** Remembers the current file as the folder's position, once per position. */
  recordPosition(): void {
    const entry = this.current;
    if (!this.folder || this.folder !== this.#listFolder || !entry) return;
    const position = `${this.folder}\u0000${entry.filename}`;
    if (position === this.#recordedPosition) return;
    this.#recordedPosition = position;
    bestEffort(
      invoke('set_folder_position', { category: this.category, folder: this.folder, filename: entry.filename }),
      'an unrecorded position only opens the folder at its first image next time',
    );
  }

  /** Looks up the folders beside the side's folder; none while it has no parent. */
  lookUpSiblings(): void {
    const generation = ++this.#siblingGeneration;
    this.siblings = null;
    const folder = this.folder;
    const parent = folder ? siblingParent(folder) : null;
    if (!parent) return;
    const lookup = bestEffort(invoke('scan_tree_children', { folder: parent }), 'without the folders beside it the side has no directory group');
    lookup.then((children) => {
      if (children && generation === this.#siblingGeneration) this.siblings = siblingFolders(parent, folder, children);
    });
  }

  // The picture

  /**
   * Shows the current entry from a copy scaled for the pane, else from the file itself, unless the
   * file's metadata says why it cannot be shown. Answers whether a picture came for it. `renewed`
   * hears of a file changed since it was listed.
   */
  async show(renewed: () => void): Promise<boolean> {
    this.shownKey = this.key;
    const token = ++this.#imageToken;
    let entry = this.current;
    if (!entry) {
      this.#showNothing();
      return false;
    }
    this.decodedSize = null;
    this.failure = null;
    this.loading = true;
    try {
      entry = await this.#refreshIdentity(entry, renewed);
      if (token !== this.#imageToken) return false;
      this.#url = entryImageUrl(entry);
      const checked = await checkedPicture(this.#firstLook(), entry.path, recordSignature(entry));
      if (token !== this.#imageToken) return false;
      if (checked.failure) {
        this.#fail(checked.failure);
        return false;
      }
      const loaded = checked.picture;
      this.image = loaded.image;
      this.readable = loaded.rgbReadable;
      this.shownBox = loaded.box;
      return true;
    } finally {
      if (token === this.#imageToken) this.loading = false;
    }
  }

  /**
   * Asks again, once the side's own load is done, why its picture cannot be shown: a decode made
   * since, the comparison's, may have found what the page's load did not.
   */
  async judgeAgain(): Promise<void> {
    const token = this.#imageToken;
    await this.shown;
    const entry = this.current;
    if (!entry || this.failure || token !== this.#imageToken) return;
    const failure = await pictureVerdict(this.image !== null, entry.path, recordSignature(entry));
    if (failure && token === this.#imageToken) this.#fail(failure);
  }

  /** No image, for the reason `failure`. */
  #fail(failure: ImageFailure): void {
    this.image = null;
    this.readable = false;
    this.shownBox = 0;
    this.failure = failure;
  }

  /** No image, nothing readable, nothing loading. */
  #showNothing(): void {
    this.image = null;
    this.failure = null;
    this.decodedSize = null;
    this.shownBox = 0;
    this.#sourceBox = 0;
    this.#url = '';
    this.readable = false;
    this.metadata = null;
    this.loading = false;
  }

  /** A copy scaled for the pane; the file itself when there is no copy. Null when nothing loads. */
  async #firstLook(): Promise<(LoadedImage & { box: number }) | null> {
    // A pane not measured yet (its tab hidden) is at most as large as the window.
    const edge = Math.max(this.box.width, this.box.height) || Math.max(window.innerWidth, window.innerHeight);
    const box = previewBox(edge * pixelRatio());
    this.#sourceBox = box;
    const copy = await bestEffort(this.#load(previewUrl(this.#url, box)), 'without a copy the file itself is drawn');
    if (copy) return { ...copy, box };
    this.#sourceBox = Infinity;
    const full = await bestEffort(this.#load(this.#url), 'a file that does not load says why on its pane');
    return full && { ...full, box: Infinity };
  }

  /**
   * Loads what the pane needs beyond the copy it draws: the file itself for `truePixels`, or a
   * larger copy once `drawnScale` (CSS pixels per image pixel) passes the one drawn or the copy
   * has a shorter longest edge than `matchedEdge`. Answers whether a new source replaced the drawn
   * one, or the drawn one proved to hold every pixel; a failed load keeps what is drawn.
   */
  async improveSource(truePixels: boolean, drawnScale: (natural: Size) => number, matchedEdge = 0): Promise<boolean> {
    const natural = this.naturalSize;
    // A side still loading its first picture is left to that load.
    if (!natural || this.loading || this.#sourceBox === Infinity) return false;
    // The answer for a box the picture fits holds its every pixel already.
    if (this.decodedSize !== null && holdsWholePicture(this.#sourceBox, natural)) {
      this.#sourceBox = Infinity;
      this.shownBox = Infinity;
      return true;
    }
    const choice: SourceChoice | null = truePixels
      ? { kind: 'full' }
      : nextSource(natural, this.#sourceBox, Math.max(neededEdge(natural, drawnScale(natural), pixelRatio()), matchedEdge));
    if (!choice) return false;
    const box = choice.kind === 'full' ? Infinity : choice.box;
    const token = this.#imageToken;
    this.#sourceBox = box;
    const loaded = await bestEffort(
      this.#load(choice.kind === 'full' ? this.#url : previewUrl(this.#url, box)),
      'a failed load keeps what is drawn',
    );
    if (!loaded || token !== this.#imageToken || this.#sourceBox !== box) return false;
    this.image = loaded.image;
    this.readable = loaded.rgbReadable;
    this.shownBox = box;
    return true;
  }

  /** The entry as the file is now; a changed file replaces its entry and is compared again. */
  async #refreshIdentity(entry: ImageFileEntry, renewed: () => void): Promise<ImageFileEntry> {
    const identity = await bestEffort(invoke('get_file_identity', { path: entry.path }), 'a file that cannot be looked at again keeps its entry');
    if (!identity || identity.content_signature === entry.content_signature) return entry;
    const oldKey = recordSignature(entry);
    const fresh = withIdentity(entry, identity);
    this.images = this.images.map((other) => (other.path === entry.path && recordSignature(other) === oldKey ? fresh : other));
    invalidateMetadata(entry.path);
    this.metadata = null;
    this.shownKey = recordSignature(fresh);
    renewed();
    return fresh;
  }

  /** The current file's metadata, shown once known. */
  loadMetadata(): void {
    const entry = this.current;
    if (!entry) return;
    const key = this.key;
    this.metadata = peekMetadata(entry.path, key);
    loadMetadata(entry.path, key).then(
      (metadata) => {
        if (this.key === key) this.metadata = metadata;
      },
      () => {
        if (this.key === key) this.metadata = null;
      },
    );
  }

  // History

  /** The folder a chooser opens at: the side's folder, else the latest of its history; empty for none. */
  async chooserStart(): Promise<string> {
    if (this.folder) return this.folder;
    const record = await bestEffort(invoke('get_history', {}), 'without a history the chooser opens where it likes');
    return (record && this.#historyOf(record)[0]?.folder) ?? '';
  }

  /** Opens the side's history popup and fills it once the history is read. */
  openHistory(): void {
    this.historyOpen = true;
    invoke('get_history', {}).then(
      (record) => (this.history = this.#historyOf(record)),
      () => (this.history = []),
    );
  }

  /** Forgets the side's history; answers whether it is gone. */
  async clearHistory(): Promise<boolean> {
    const cleared = await bestEffort(invoke('clear_history', { category: this.category }).then(() => true), 'the list stays as it was');
    if (!cleared) return false;
    this.history = [];
    return true;
  }

  #historyOf(record: HistoryRecord): HistoryEntry[] {
    return this.letter === 'A' ? record.compare_a_history : record.compare_b_history;
  }
}
