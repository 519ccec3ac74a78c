// The main window's page: start-up, saving the settings record, global keys and drop routing.
import { tick } from 'svelte';
import { get, type Readable } from 'svelte/store';
import {
  classifyExternalPaths,
  getClipboardAutoPinStatus,
  listImagesInFolders,
  loadAppState,
  saveAppState,
  saveClipboardImageToTemp,
} from '$lib/commands';
import { listen, type FileDragEvent, type NativeEvents, type Unlisten } from '$lib/host';
import type { AppState, ExternalPathClassification } from '$lib/records';
import { locale } from '$lib/i18n';
import { isTextEntry } from '$lib/keys';
import { platform } from '$lib/platform';
import { showStatusToast } from '$lib/components/status-toast';
import {
  clipboardAutoPinEnabled,
  clipboardAutoPinPaused,
  clipboardAutoPinPosition,
  clipboardAutoPinShortcut,
  pageMode,
  thumbnailCacheEnabled,
} from '$lib/stores/settings';
import {
  legalLocale,
  newLegalAcceptance,
  normaliseLegalRecord,
  startupLegalRecord,
  storeLegalRecord,
} from '../legal/legal';
import { consentTicked, legalAccepted, legalRecord, nudgeConsent } from '../legal/legal-state';
import { channelInfo, loadChannelInfo, updateResult } from '../updates/update-state';
import {
  applyAppState,
  applyAutoPinStatus,
  currentAppState,
  type SaveOverrides,
} from './app-state';
import { dropPosition, dropTargetAt } from './drop-routing';
import {
  activeTab,
  dropTarget,
  scaleFactor,
  settingsError,
  settingsOpen,
  stateLoaded,
  stateRead,
  type DropTarget,
  type Tab,
} from './shell-state';
import type { WorkspaceViews } from './workspace-views';

export const SAVE_DEBOUNCE_MS = 120;
const DROPPED_FOLDER_IMAGE_LIMIT = 9;
const TAB_KEYS: Record<string, Tab> = { '1': 'single', '2': 'compare', '3': 'multi' };

const ignore = () => {};

export class MainPage {
  #views: () => WorkspaceViews;
  #saveTimer: ReturnType<typeof setTimeout> | undefined;
  #cleanups: (() => void)[] = [];

  constructor(views: () => WorkspaceViews) {
    this.#views = views;
  }

  /** Runs the start-up sequence once and starts listening; `destroy` undoes the listening. */
  async start(): Promise<void> {
    this.#listenToNative();
    this.#watchForSaves();
    this.#followScaleFactor();

    let state: Partial<AppState> | null = null;
    try {
      state = await loadAppState();
    } catch {
      state = null;
    }
    legalRecord.set(startupLegalRecord(state, legalLocale(get(locale))));
    stateRead.set(true);
    if (state) applyAppState(state);
    if (get(legalAccepted)) {
      void loadChannelInfo(true);
      getClipboardAutoPinStatus().then(applyAutoPinStatus, ignore);
    }
    stateLoaded.set(true);
    if (get(legalRecord)) await this.saveState();
  }

  destroy(): void {
    clearTimeout(this.#saveTimer);
    for (const cleanup of this.#cleanups.splice(0)) cleanup();
  }

  /** Writes the whole settings record as the stores stand. Failures are ignored. */
  async saveState(overrides: SaveOverrides = {}): Promise<void> {
    const fromOverrides =
      overrides.legal && overrides.legal.accepted_legal_revision.trim() !== ''
        ? normaliseLegalRecord(overrides.legal, legalLocale(get(locale)))
        : null;
    const state = currentAppState({ ...overrides, legal: fromOverrides ?? undefined }, get(legalRecord));
    try {
      await saveAppState(state);
    } catch {
      // The next save sends the whole record again.
    }
  }

  switchTab(tab: Tab): void {
    activeTab.set(tab);
    void this.saveState();
  }

  /** "Agree and Continue" of the consent dialog. */
  acceptLegalTerms(): void {
    if (!get(consentTicked)) {
      nudgeConsent();
      return;
    }
    const record = newLegalAcceptance(get(updateResult), get(channelInfo), legalLocale(get(locale)));
    legalRecord.set(record);
    storeLegalRecord(record);
    if (get(stateLoaded)) void this.saveState({ legal: record });
    settingsOpen.set(false);
    void loadChannelInfo(true);
  }

  /** Keys of the main window, ignored until the legal terms are accepted. */
  handleKey = (event: KeyboardEvent): void => {
    if (!get(legalAccepted)) return;
    const key = event.key.toLowerCase();
    if ((event.metaKey || event.ctrlKey) && key === 'v' && !isTextEntry(event.target)) {
      event.preventDefault();
      void this.#pasteClipboardImage();
      return;
    }
    const tab = TAB_KEYS[event.key];
    if (event.ctrlKey && !event.metaKey && !event.altKey && tab) {
      event.preventDefault();
      this.switchTab(tab);
    }
  };

  /** A file drag notification of the window. */
  async handleFileDrag(event: FileDragEvent): Promise<void> {
    const tab = get(activeTab);
    const target = dropTargetAt(dropPosition(event, tab, platform, get(scaleFactor)), tab);
    if (event.kind === 'enter' || event.kind === 'over') {
      dropTarget.set(target);
      return;
    }
    const last = get(dropTarget);
    dropTarget.set(null);
    if (event.kind === 'leave') return;
    const chosen = target ?? (tab !== 'compare' ? last : null);
    if (chosen && event.paths.length > 0) await this.#routeDrop(chosen, event.paths);
  }

  /** Opens `path` of another workspace in Browse, Folder Compare or Free Compare. */
  async openInCompare(path: string, side: 'A' | 'B'): Promise<void> {
    if (!path) return;
    this.switchTab('compare');
    await tick();
    await this.#views().compare?.openPathInSide(path, side);
  }

  openInSingle(path: string): void {
    if (!path) return;
    this.switchTab('single');
    void this.#views().browse?.openPath(path);
  }

  openInMulti(path: string): void {
    if (!path) return;
    this.switchTab('multi');
    void this.#views().board?.addPaths([path]);
  }

  async #routeDrop(target: DropTarget, paths: string[]): Promise<void> {
    let classified: ExternalPathClassification;
    try {
      classified = await classifyExternalPaths(paths);
    } catch {
      return;
    }
    const views = this.#views();
    const [folder] = classified.folders;
    const [image] = classified.images;
    if (target === 'single') {
      if (folder) await views.browse?.openFolderPath(folder);
      else if (image) await views.browse?.openPath(image);
    } else if (target === 'compare-a' || target === 'compare-b') {
      const side = target === 'compare-a' ? 'A' : 'B';
      if (folder) await views.compare?.openFolderInSide(folder, side);
      else if (image) await views.compare?.openPathInSide(image, side);
    } else {
      let listed: string[] = [];
      if (classified.folders.length > 0) {
        listed = await listImagesInFolders(classified.folders, DROPPED_FOLDER_IMAGE_LIMIT).catch(() => []);
      }
      const all = [...classified.images, ...listed];
      if (all.length === 0) return;
      this.switchTab('multi');
      await views.board?.addPaths(all);
    }
  }

  async #pasteClipboardImage(): Promise<void> {
    let path: string | null;
    try {
      path = await saveClipboardImageToTemp();
    } catch {
      return;
    }
    if (!path) return;
    this.switchTab('multi');
    await this.#views().board?.addPaths([path]);
  }

  #listenToNative(): void {
    const subscribe = <K extends keyof NativeEvents>(event: K, handler: (payload: NativeEvents[K]) => void) => {
      let unlisten: Unlisten | undefined;
      try {
        unlisten = listen(event, handler);
      } catch {
        return;
      }
      this.#cleanups.push(unlisten);
    };
    subscribe('clipboard-auto-pin:status', applyAutoPinStatus);
    subscribe('clipboard-auto-pin:toast', showStatusToast);
    subscribe('clipboard-auto-pin:open-settings', () => {
      settingsOpen.set(true);
      settingsError.set('');
    });
    subscribe('window:file-drag', (event) => void this.handleFileDrag(event));
  }

  /** Bursts of changes are saved once, 120 ms after the last one. */
  #watchForSaves(): void {
    const watched: Readable<unknown>[] = [
      pageMode,
      thumbnailCacheEnabled,
      clipboardAutoPinEnabled,
      clipboardAutoPinPaused,
      clipboardAutoPinShortcut,
      clipboardAutoPinPosition,
      activeTab,
    ];
    for (const store of watched) {
      let initial = true;
      this.#cleanups.push(
        store.subscribe(() => {
          if (initial) {
            initial = false;
            return;
          }
          this.#scheduleSave();
        }),
      );
    }
  }

  #scheduleSave(): void {
    if (!get(stateLoaded) || !get(legalAccepted)) return;
    clearTimeout(this.#saveTimer);
    this.#saveTimer = setTimeout(() => void this.saveState(), SAVE_DEBOUNCE_MS);
  }

  #followScaleFactor(): void {
    const read = () => {
      const ratio = window.devicePixelRatio;
      scaleFactor.set(Number.isFinite(ratio) && ratio > 0 ? ratio : 1);
    };
    read();
    let query: MediaQueryList | undefined;
    const watch = () => {
      query?.removeEventListener('change', onChange);
      query = window.matchMedia?.(`(resolution: ${window.devicePixelRatio}dppx)`);
      query?.addEventListener('change', onChange);
    };
    const onChange = () => {
      read();
      watch();
    };
    watch();
    this.#cleanups.push(() => query?.removeEventListener('change', onChange));
  }
}
