// The folder panel under the folder header: the subfolders of one folder, for moving around the tree.
import { bestEffort } from '$lib/best-effort';
import { folderErrorKey } from '$lib/folder-error';
import { invoke } from '$lib/host';
import { pickFolder } from '$lib/pickers';
import type { TextKey } from '$lib/i18n';
import type { TreeEntry } from '$lib/records';

const collator = new Intl.Collator(undefined, { numeric: true, sensitivity: 'base' });

export class FolderPanelState {
  #open = $state(false);
  #path = $state('');
  #entries = $state.raw<TreeEntry[]>([]);
  #loading = $state(false);
  #errorKey = $state<TextKey | ''>('');
  #errorDetails = $state('');
  #generation = 0;
  readonly #openFolder: (folder: string) => Promise<unknown>;
  readonly #currentFolder: () => string;

  constructor(openFolder: (folder: string) => Promise<unknown>, currentFolder: () => string) {
    this.#openFolder = openFolder;
    this.#currentFolder = currentFolder;
  }

  get open() {
    return this.#open;
  }
  get path() {
    return this.#path;
  }
  get loading() {
    return this.#loading;
  }
  get errorKey() {
    return this.#errorKey;
  }
  get errorDetails() {
    return this.#errorDetails;
  }

  /** Only folders, sorted by name with numbers compared as numbers, case and accents ignored. */
  readonly folders = $derived(
    this.#entries.filter((entry) => entry.entry_type === 'folder').sort((a, b) => collator.compare(a.name, b.name)),
  );

  /** The folder button: closes an open panel, else lists the current folder. */
  toggle(): void {
    if (this.#open) this.close();
    else void this.list(this.#currentFolder(), false);
  }

  close(): void {
    this.#open = false;
    this.#generation++;
    this.#path = '';
    this.#entries = [];
    this.#loading = false;
    this.#errorKey = '';
    this.#errorDetails = '';
  }

  /** Lists `folder` in the panel and, with `andOpen`, opens it in the view. Only the newest listing counts. */
  async list(folder: string, andOpen: boolean): Promise<void> {
    const generation = ++this.#generation;
    this.#open = true;
    this.#loading = true;
    this.#path = folder;
    this.#entries = [];
    this.#errorKey = '';
    this.#errorDetails = '';
    try {
      const entries = await invoke('scan_tree_children', { folder });
      if (generation !== this.#generation) return;
      this.#entries = entries;
      if (andOpen) await this.#openFolder(folder);
    } catch (error) {
      if (generation !== this.#generation) return;
      this.#entries = [];
      this.#errorKey = folderErrorKey(error);
      this.#errorDetails = String(error);
    } finally {
      if (generation === this.#generation) this.#loading = false;
    }
  }

  async openParent(): Promise<void> {
    const from = this.#path || this.#currentFolder();
    if (!from || this.#loading) return;
    const parent = await bestEffort(invoke('get_parent_folder', { folder: from }), 'without a parent the panel stays on its folder');
    if (parent) await this.list(parent, true);
  }

  /** Lets the user choose (and so allow) a folder the application may no longer read. */
  async authorize(): Promise<void> {
    const chosen = await pickFolder('single.authorizeDirectory', this.#path || this.#currentFolder() || undefined);
    if (chosen) await this.list(chosen, true);
  }
}
