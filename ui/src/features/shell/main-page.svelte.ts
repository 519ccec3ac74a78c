// The main window's page: start-up, saving the settings record, global keys and drop routing.
import { flushSync, tick, untrack } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { invoke, listen, type FileDragEvent, type NativeEvents } from '$lib/host';
import type { AppState, ExternalPathClassification, UpdateCheckResult } from '$lib/records';
import { language, type TextKey } from '$lib/i18n';
import { platform } from '$lib/platform';
import { reportErrorsIn } from '$lib/report-error';
import { isTextEntry } from '$lib/text-entry';
import { ExternalLinks } from '$lib/external-link.svelte';
import type { Theme } from '$lib/theme.svelte';
import { Confirmation } from '$lib/components/confirmation.svelte';
import { STATUS_TOAST_MS, Toast } from '$lib/components/toast.svelte';
import { modalOpen } from '$lib/components/modal';
import { legalLocale, newLegalAcceptance, normaliseLegalRecord, startupLegalRecord, storeLegalRecord } from '../legal/legal';
import { LegalState } from '../legal/legal-state.svelte';
import { AgentState } from '../agent/agent-state.svelte';
import { SettingsState } from '../settings/settings-state.svelte';
import { UpdateState, isExternalDistribution, updateNeedsConsent, updateTarget } from '../updates/update-state.svelte';
import { FolderCompareState } from '../compare/folder-compare-state.svelte';
import { AppStateSaver, applyAppState, currentAppState, type SaveOverrides } from './app-state';
import { AutomationIntake } from './automation-intake';
import { dropPosition, dropTargetAt } from './drop-routing';
import { ExternalOpenIntake, type MainPageAccess } from './external-open';
import { ShellState, type DropTarget, type Tab } from './shell-state.svelte';
import type { WorkspaceViews } from './workspace-views';
import { ViewKeeper, type KeptWorkspaces } from './view-keeper.svelte';

export const SAVE_DEBOUNCE_MS = 120;
const DROPPED_FOLDER_IMAGE_LIMIT = 9;
const TAB_KEYS: Record<string, Tab> = { '1': 'single', '2': 'compare', '3': 'multi' };
const UNREADABLE_FOLDER = 'a view shows a folder it cannot read as it shows a chosen one';

/** The main window's page: it owns the state of the shell and of the features it hosts. */
export class MainPage {
  readonly shell = new ShellState();
  readonly settings: SettingsState;
  readonly legal = new LegalState();
  readonly updates = new UpdateState(() => this.legal.resetConsent());
  readonly agent = new AgentState();
  readonly statusToast = new Toast<TextKey>(STATUS_TOAST_MS);
  /** The one way a failed command reaches the user: the status toast. */
  readonly reportError = reportErrorsIn(this.statusToast);
  readonly confirmation = new Confirmation();
  readonly links = new ExternalLinks();
  readonly compare: FolderCompareState;
  #views: () => WorkspaceViews;
  #saveTimer: ReturnType<typeof setTimeout> | undefined;
  readonly #saver = new AppStateSaver(async (state) => {
    try {
      await invoke('save_app_state', { state });
      return true;
    } catch (error) {
      // Not retried: the next save sends the whole record again.
      this.reportError(error, 'app.saveFailed');
      return false;
    }
  });
  #cleanups: (() => void)[] = [];
  /** The last drop made while the consent dialog stood over the workspaces; routed on acceptance. */
  #heldDrop: { target: DropTarget; paths: string[] } | null = null;
  readonly #externalOpen: ExternalOpenIntake;
  readonly #automation: AutomationIntake;
  readonly #keeper: ViewKeeper;

  /** `kept`: the workspaces besides Folder Compare whose views are kept for a page loaded anew. */
  constructor(theme: Theme, views: () => WorkspaceViews, kept: () => KeptWorkspaces = () => ({})) {
    this.settings = new SettingsState(theme);
    this.compare = new FolderCompareState({ settings: this.settings, onsave: () => void this.saveState(), reportError: this.reportError });
    this.#views = views;
    this.#keeper = new ViewKeeper(() => ({ ...kept(), compare: this.compare }), this.reportError);
    const access: MainPageAccess = {
      accepted: () => this.legal.accepted,
      stateLoaded: () => this.shell.stateLoaded,
      views,
      switchTab: (tab) => this.switchTab(tab),
      reportError: this.reportError,
    };
    this.#externalOpen = new ExternalOpenIntake(access);
    this.#automation = new AutomationIntake({
      ...access,
      activeTab: () => this.shell.activeTab,
      pinMaxEdge: () => this.settings.pinMaxEdge,
    });
  }

  /** Runs the start-up sequence once and starts listening; `destroy` undoes the listening. */
  async start(): Promise<void> {
    this.#listenToNative();
    this.#watchForSaves();
    this.#followScaleFactor();

    const state: Partial<AppState> | null = await bestEffort(
      invoke('load_app_state'),
      'every setting keeps its default; the legal decision rests on local storage alone',
    );
    this.legal.setRecord(startupLegalRecord(state, legalLocale(language.locale)));
    this.shell.markStateRead();
    if (state) applyAppState(state, this.shell, this.settings);
    // The values just read are no change to save.
    flushSync();
    if (this.legal.accepted) {
      void this.updates.loadChannelInfo(true);
      void this.settings.loadAutoPinStatus();
    }
    this.shell.markStateLoaded();
    if (this.legal.record) await this.saveState();
    // The view before a lost web process comes back first; requests made meanwhile act on it.
    await this.#keeper.restore();
    this.#keeper.start();
    this.#drainOutsideWork();
  }

  destroy(): void {
    clearTimeout(this.#saveTimer);
    this.#keeper.destroy();
    this.legal.destroy();
    for (const cleanup of this.#cleanups.splice(0)) cleanup();
  }

  /**
   * Writes the whole settings record as the state stands, unless it is the record last written.
   * The page's only way to save; the native side keeps its own auto-pin settings.
   */
  async saveState(overrides: SaveOverrides = {}): Promise<void> {
    const fromOverrides =
      overrides.legal && overrides.legal.accepted_legal_revision.trim() !== ''
        ? normaliseLegalRecord(overrides.legal, legalLocale(language.locale))
        : null;
    const state = currentAppState(
      this.shell,
      this.settings,
      { ...overrides, legal: fromOverrides ?? undefined },
      this.legal.record,
    );
    await this.#saver.save(state);
  }

  switchTab(tab: Tab): void {
    this.shell.setActiveTab(tab);
    void this.saveState();
  }

  /** "Agree and Continue" of the consent dialog. */
  acceptLegalTerms(): void {
    if (!this.legal.consentTicked) {
      this.legal.nudgeConsent();
      return;
    }
    this.#recordAcceptance(this.updates.result);
    this.settings.closePanel();
    void this.updates.loadChannelInfo(true);
    this.#drainOutsideWork();
    const held = this.#heldDrop;
    this.#heldDrop = null;
    if (held) bestEffort(this.#routeDrop(held.target, held.paths), UNREADABLE_FOLDER);
  }

  /** Work queued outside the window: automation requests first, then opened paths. */
  #drainOutsideWork(): void {
    void this.#automation.drain();
    void this.#externalOpen.drain();
  }

  /** The primary button of the update dialog: open the download page, or install. */
  async runUpdateAction(): Promise<void> {
    const result = this.updates.result;
    if (!result || this.updates.installing) return;
    const consent = updateNeedsConsent(result, this.legal.record);
    if (consent && !this.legal.consentTicked) {
      this.legal.nudgeConsent();
      return;
    }
    // The acceptance names the update's revision, legal texts and version.
    if (consent) this.#recordAcceptance(result);
    const target = updateTarget(result);
    if (isExternalDistribution(result, this.updates.channelInfo) && target) {
      void this.links.open(target);
      this.updates.closeDialog();
      return;
    }
    await this.updates.install();
  }

  #recordAcceptance(update: UpdateCheckResult | null): void {
    const record = newLegalAcceptance(update, this.updates.channelInfo, legalLocale(language.locale));
    this.legal.setRecord(record);
    storeLegalRecord(record);
    if (this.shell.stateLoaded) void this.saveState({ legal: record });
  }

  /** Keys of the main window, ignored until the legal terms are accepted and while a dialog is open. */
  handleKey = (event: KeyboardEvent): void => {
    if (!this.legal.accepted || modalOpen()) return;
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
    const tab = this.shell.activeTab;
    const target = dropTargetAt(dropPosition(event, tab, platform, this.shell.scaleFactor), tab);
    if (event.kind === 'enter' || event.kind === 'over') {
      this.shell.setDropTarget(target);
      return;
    }
    const last = this.shell.dropTarget;
    this.shell.setDropTarget(null);
    if (event.kind === 'leave') return;
    const chosen = target ?? (tab !== 'compare' ? last : null);
    if (!chosen || event.paths.length === 0) return;
    // Nothing behind the consent dialog acts before the terms are accepted.
    if (this.legal.accepted) await this.#routeDrop(chosen, event.paths);
    else this.#heldDrop = { target: chosen, paths: event.paths };
  }

  /** Opens `path` of another workspace in Browse, Folder Compare or Free Compare. */
  async openInCompare(path: string, side: 'A' | 'B'): Promise<void> {
    if (!path) return;
    this.switchTab('compare');
    await tick();
    await bestEffort(this.compare.openPathInSide(path, side), UNREADABLE_FOLDER);
  }

  openInSingle(path: string): void {
    if (!path) return;
    this.switchTab('single');
    bestEffort(() => this.#views().browse?.openPath(path), UNREADABLE_FOLDER);
  }

  openInMulti(path: string): void {
    if (!path) return;
    this.switchTab('multi');
    void this.#views().board?.addPaths([path]);
  }

  async #routeDrop(target: DropTarget, paths: string[]): Promise<void> {
    let classified: ExternalPathClassification;
    try {
      classified = await invoke('classify_external_paths', { paths });
    } catch (error) {
      this.reportError(error, 'app.dropFailed');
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
      if (folder) await this.compare.openFolderInSide(folder, side);
      else if (image) await this.compare.openPathInSide(image, side);
    } else {
      const listed =
        classified.folders.length === 0
          ? []
          : await bestEffort(
              invoke('list_images_in_folders', { folders: classified.folders, limit: DROPPED_FOLDER_IMAGE_LIMIT }),
              'folders that cannot be listed add no images; the dropped images still open',
            );
      const all = [...classified.images, ...(listed ?? [])];
      if (all.length === 0) return;
      this.switchTab('multi');
      await views.board?.addPaths(all);
    }
  }

  async #pasteClipboardImage(): Promise<void> {
    let path: string | null;
    try {
      path = await invoke('save_clipboard_image_to_temp');
    } catch (error) {
      this.reportError(error, 'app.pasteFailed');
      return;
    }
    if (!path) return;
    this.switchTab('multi');
    await this.#views().board?.addPaths([path]);
  }

  #listenToNative(): void {
    const subscribe = <K extends keyof NativeEvents>(event: K, handler: (payload: NativeEvents[K]) => void) => {
      const unlisten = bestEffort(() => listen(event, handler), 'without the host there is nothing to hear');
      if (unlisten) this.#cleanups.push(unlisten);
    };
    subscribe('clipboard-auto-pin:status', (status) => this.settings.applyAutoPinStatus(status));
    subscribe('clipboard-auto-pin:toast', (key) => this.statusToast.show(key));
    subscribe('clipboard-auto-pin:open-settings', () => this.settings.openPanel());
    subscribe('window:file-drag', (event) => bestEffort(this.handleFileDrag(event), UNREADABLE_FOLDER));
    subscribe('automation:request-available', () => void this.#automation.drain());
    subscribe('external-open:paths-available', () => void this.#externalOpen.drain());
  }

  /**
   * A burst of changes of Folder Compare's page mode is saved once, 120 ms after the last one. The
   * other settings are saved where they change; the auto-pin settings are the native side's.
   */
  #watchForSaves(): void {
    let initial = true;
    const stop = $effect.root(() => {
      $effect(() => {
        void this.settings.pageMode;
        if (initial) initial = false;
        else untrack(() => this.#scheduleSave());
      });
    });
    this.#cleanups.push(stop);
  }

  #scheduleSave(): void {
    if (!this.shell.stateLoaded || !this.legal.accepted) return;
    clearTimeout(this.#saveTimer);
    this.#saveTimer = setTimeout(() => void this.saveState(), SAVE_DEBOUNCE_MS);
  }

  #followScaleFactor(): void {
    const read = () => this.shell.setScaleFactor(window.devicePixelRatio);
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
