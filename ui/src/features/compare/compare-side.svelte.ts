// One side of Folder Compare: its folder, its list and position, and the image it shows.

import type { Size } from '$lib/canvas';
import { recordSignature } from '$lib/image-url';
import { orientedSize } from '$lib/scaled-source';
import type { HistoryCategory, HistoryEntry, ImageFileEntry, ImageMetadata } from '$lib/records';
import type { SiblingFolders } from './pairs';

export type SideLetter = 'A' | 'B';

/** What the view reads of a side; only the compare state writes it. */
export interface SideView {
  readonly letter: SideLetter;
  readonly folder: string;
  readonly images: ImageFileEntry[];
  readonly index: number;
  readonly current: ImageFileEntry | null;
  readonly key: string;
  readonly image: HTMLImageElement | null;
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
}

export class CompareSide implements SideView {
  readonly letter: SideLetter;
  readonly category: HistoryCategory;
  folder = $state('');
  images = $state.raw<ImageFileEntry[]>([]);
  index = $state(0);
  /** What the pane draws: a scaled copy, or the file itself once true pixels or a close zoom need it. */
  image = $state.raw<HTMLImageElement | null>(null);
  /** The size the comparison decoded the file at (not turned); null until it answers. */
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
    const drawn = { width: this.image.naturalWidth, height: this.image.naturalHeight };
    // A copy stands for the file's size, turned as drawn, until the comparison tells it.
    return this.shownBox === Infinity || !this.decodedSize ? drawn : orientedSize(this.decodedSize, drawn);
  });
  /** The image is the file itself, so its pixels are the true ones. */
  readonly fullResolution = $derived(this.image !== null && this.shownBox === Infinity);
  /** The natural size is the file's own, not a copy's. */
  readonly sizeKnown = $derived(this.fullResolution || (this.image !== null && this.decodedSize !== null));

  /** The folder whose scan the list holds; positions are recorded only for it. */
  listFolder = '';
  /** Bumped by every folder load; an answer of an older load is dropped. */
  loadGeneration = 0;
  /** Bumped by every image load; an answer of an older load is dropped. */
  imageToken = 0;
  /** The box of the copy drawn or on its way, in the same terms. */
  sourceBox = 0;
  /** The URL of the file shown; empty for none. */
  url = '';
  /** Settles when the image last asked for has loaded or failed. */
  shown: Promise<void> = Promise.resolve();
  /** The entry key whose image was last asked for. */
  shownKey = '';
  /** The last position sent, so that one position is sent once. */
  recordedPosition = '';
  canvas: HTMLCanvasElement | null = null;

  constructor(letter: SideLetter) {
    this.letter = letter;
    this.category = letter === 'A' ? 'compare_a' : 'compare_b';
  }

  setList(folder: string, images: ImageFileEntry[], index: number): void {
    this.listFolder = folder;
    this.images = images;
    this.index = index;
  }

  clear(): void {
    this.folder = '';
    this.setList('', [], 0);
    this.showNothing();
  }

  /** No image, nothing readable, nothing loading. */
  showNothing(): void {
    this.image = null;
    this.decodedSize = null;
    this.shownBox = 0;
    this.sourceBox = 0;
    this.url = '';
    this.readable = false;
    this.metadata = null;
    this.loading = false;
  }
}
