// Folders, a host and a Folder Compare state for tests: listings of numbered images, a host whose
// chosen commands answer only when the test settles them, and a state that loads 4 × 3 images.
import { vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import type { CommandName } from '$lib/host';
import type { CompareResult, FolderScanResult, ImageFileEntry } from '$lib/records';
import type { PageMode } from '../settings/settings-state.svelte';
import { FolderCompareState } from './folder-compare-state.svelte';

export const entry = (folder: string, name: string): ImageFileEntry => ({
  path: `${folder}/${name}`,
  filename: name,
  file_size: 10,
  modified: '',
  modified_unix_nanos: '1',
  content_signature: `sig:${folder}/${name}`,
  is_symlink: false,
  symlink_target_path: null,
});

export const listing = (folder: string, count: number) =>
  Array.from({ length: count }, (_, i) => entry(folder, `img${i}.jpg`));

export const scan = (images: ImageFileEntry[], extra: Partial<FolderScanResult> = {}): FolderScanResult => ({
  images,
  truncated: false,
  total_seen: images.length,
  limit: 5000,
  unlisted: 0,
  ...extra,
});

export const metricsFor = (similarity: number): CompareResult => ({
  similarity,
  rms: 1 - similarity,
  width_a: 4,
  height_a: 3,
  width_b: 4,
  height_b: 3,
  norm_width: 4,
  norm_height: 3,
});

interface Call {
  args: Record<string, unknown>;
  resolve: (value: unknown) => void;
  reject: (error: Error) => void;
}

type Handlers = Partial<Record<CommandName, (args: Record<string, unknown>) => unknown>>;

/** A host whose `held` commands answer only when the test settles them; others answer at once. */
export function controllableHost(folders: Record<string, ImageFileEntry[]>, held: CommandName[] = [], overrides: Handlers = {}) {
  const waiting = new Map<string, Call[]>();
  const hold = (name: string) => (args: Record<string, unknown>) =>
    new Promise((resolve, reject) => {
      const list = waiting.get(name) ?? [];
      waiting.set(name, list);
      list.push({ args, resolve, reject });
    });
  const handlers: Handlers = {
    scan_compare_folder: ({ folder }) => scan(folders[folder as string] ?? []),
    get_folder_position: () => null,
    add_history: () => null,
    set_folder_position: () => null,
    scan_tree_children: () => [],
    get_file_identity: ({ path }) => ({ path, content_signature: `sig:${path}` }),
    get_metadata: ({ path }) => ({ path, width: 4, height: 3, failure: null }),
    prepare_compare_pair: ({ jobId }) => ({ job_id: jobId, pair_key: '', metrics: metricsFor(1) }),
    cancel_compare_job: () => null,
    get_history: () => ({ single_folder_history: [], compare_a_history: [], compare_b_history: [] }),
  };
  Object.assign(handlers, overrides);
  for (const name of held) handlers[name] = hold(name);
  const host = installFakeHost(handlers);
  return { host, waiting: (name: CommandName) => waiting.get(name) ?? [] };
}

export function settings(pageMode: PageMode = 'sync') {
  return {
    pageMode,
    pinMaxEdge: 480,
    setPageMode(mode: PageMode) {
      this.pageMode = mode;
    },
  };
}

/** A pane's canvas as laid out at `box`, CSS pixels; the view may not have reported that box yet. */
export function paneCanvas(box = { width: 440, height: 320 }): HTMLCanvasElement {
  const canvas = document.createElement('canvas');
  canvas.getBoundingClientRect = () => new DOMRect(0, 0, box.width, box.height);
  return canvas;
}

export const fakeImage = { naturalWidth: 4, naturalHeight: 3 } as HTMLImageElement;
export const loadImage = vi.fn(async () => ({ image: fakeImage, rgbReadable: true }));

export function newState(pageMode: PageMode = 'sync', onsave = vi.fn(), reportError = vi.fn()) {
  return new FolderCompareState({ settings: settings(pageMode), onsave, loadImage, reportError });
}

export const settle = async () => {
  for (let i = 0; i < 30; i++) await Promise.resolve();
};
