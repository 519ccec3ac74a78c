// Update channel information and the update check. The toast, notice and dialog that show the
// result read this state.
import { createContext } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { invoke } from '$lib/host';
import type { UndoneUpdate, UpdateChannelInfo, UpdateCheckResult } from '$lib/records';
import { language } from '$lib/i18n';
import { PRODUCT_ORIGIN } from '$lib/site';
import { APP_ID, revisionSatisfies, type LegalAcceptance } from '../legal/legal';

/** 'none': the check found no newer version; 'notChecked': this build checks for none. */
export type UpdateStatus = 'idle' | 'checking' | 'none' | 'notChecked' | 'available' | 'installing' | 'error';
export type InstallPhase = 'idle' | 'downloading' | 'restarting';

/** The build shown beside the version. */
export const BUILD_ID = 'a0fb18f9';

/** The channel of a development build, whose check answers nothing without looking. */
const DEVELOPMENT_CHANNEL = 'dev';

const SUBSTITUTE_CHANNEL: UpdateChannelInfo = {
  channel: DEVELOPMENT_CHANNEL,
  channel_id: 'dev',
  supports_in_app_updates: false,
  app_id: APP_ID,
  product_domain: PRODUCT_ORIGIN,
  platform: '',
  manifest_channel: '',
  endpoint: null,
  app_store_url: null,
};

function errorMessage(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

/** The address an update opens or installs from. */
export function updateTarget(result: UpdateCheckResult): string {
  return result.action_url || result.download_url || result.package_url || '';
}

/** Whether the update is opened in the browser rather than installed here. */
export function isExternalDistribution(result: UpdateCheckResult, channel: UpdateChannelInfo | null): boolean {
  return (
    !!result.action_url ||
    result.distribution_type === 'release_page' ||
    result.distribution_type === 'external_link' ||
    (!!result.download_url && !channel?.supports_in_app_updates)
  );
}

/** Whether installing the update first needs consent to newer legal terms. */
export function updateNeedsConsent(result: UpdateCheckResult, accepted: LegalAcceptance | null): boolean {
  const required = (result.legal_required_revision ?? '').trim();
  return required !== '' && !(accepted && revisionSatisfies(accepted.accepted_legal_revision, required));
}

function checkLocale(current: string): string {
  if (current === 'zh-Hant') return 'zh-TW';
  if (current === 'zh-Hans') return 'zh-CN';
  return 'en';
}

export class UpdateState {
  #channelInfo = $state<UpdateChannelInfo | null>(null);
  #status = $state<UpdateStatus>('idle');
  #result = $state<UpdateCheckResult | null>(null);
  #error = $state('');
  #dialogOpen = $state(false);
  #toastVisible = $state(false);
  #dismissedVersion = $state('');
  #installPhase = $state<InstallPhase>('idle');
  #aboutOpen = $state(false);
  #undoneSeen = $state(false);
  #onResult: () => void;

  /** `onResult` runs whenever a check answers, before the result is shown. */
  constructor(onResult: () => void) {
    this.#onResult = onResult;
  }

  get channelInfo(): UpdateChannelInfo | null {
    return this.#channelInfo;
  }
  get status(): UpdateStatus {
    return this.#status;
  }
  get result(): UpdateCheckResult | null {
    return this.#result;
  }
  get error(): string {
    return this.#error;
  }
  get dialogOpen(): boolean {
    return this.#dialogOpen;
  }
  get toastVisible(): boolean {
    return this.#toastVisible;
  }
  get installPhase(): InstallPhase {
    return this.#installPhase;
  }
  get installing(): boolean {
    return this.#status === 'installing';
  }
  /** Later and the close button are off while installing and for a forced update. A forced
   * update replayed from the cache while offline can be put off for this run, so that an
   * unreachable site never locks the user out. */
  get dismissible(): boolean {
    return !this.installing && !this.#forcedNow;
  }

  get #forcedNow(): boolean {
    return !!this.#result?.force_update && !this.#result.stale;
  }
  get aboutOpen(): boolean {
    return this.#aboutOpen;
  }

  /** The update undone before this start, until the user closes its notice. */
  get undoneUpdate(): UndoneUpdate | null {
    return this.#undoneSeen ? null : (this.#channelInfo?.undone_update ?? null);
  }

  closeUndoneNotice(): void {
    this.#undoneSeen = true;
  }

  openDialog(): void {
    if (!this.#result) return;
    this.#toastVisible = false;
    this.#dialogOpen = true;
  }

  /** Later or the close button of the dialog. */
  dismissDialog(): void {
    if (this.dismissible) this.#dialogOpen = false;
  }

  /** Closes the dialog after handing a download link to the browser. */
  closeDialog(): void {
    this.#dialogOpen = false;
  }

  /** Later on the toast: the version stays quiet for this run; a forced update cannot be put off. */
  postponeToast(): void {
    if (!this.#result || this.#forcedNow) return;
    this.#dismissedVersion = this.#result.version;
    this.#toastVisible = false;
  }

  setAboutOpen(open: boolean): void {
    this.#aboutOpen = open;
  }

  /** Installs the offered update; the application restarts when it succeeds. */
  async install(): Promise<void> {
    if (!this.#result || this.installing) return;
    this.#status = 'installing';
    this.#installPhase = 'downloading';
    this.#error = '';
    try {
      await invoke('install_update');
      this.#installPhase = 'restarting';
    } catch (error) {
      this.#installPhase = 'idle';
      this.#error = errorMessage(error);
      this.#status = 'error';
    }
  }

  /** Reads the channel information; with `check`, a build that updates itself checks silently. */
  async loadChannelInfo(check: boolean): Promise<void> {
    const info = await bestEffort(invoke('get_update_channel_info'), 'a build without channel information behaves as a development build');
    this.#channelInfo = info ?? SUBSTITUTE_CHANNEL;
    if (check && info?.supports_in_app_updates) await this.checkForUpdates(true);
  }

  /** A silent check shows only a found update, as a toast, or as the dialog when it is forced. */
  async checkForUpdates(silent: boolean): Promise<void> {
    if (this.#status === 'checking' || this.#status === 'installing') return;
    if (!silent) {
      this.#status = 'checking';
      this.#error = '';
      this.#result = null;
      this.#toastVisible = false;
    }
    let result: UpdateCheckResult | null;
    try {
      result = await invoke('check_for_update', { locale: checkLocale(language.locale) });
    } catch (error) {
      // A silent check that fails stays silent; a manual one shows the error in the dialog.
      if (!silent) {
        this.#error = errorMessage(error);
        this.#status = 'error';
      }
      return;
    }
    this.#result = result;
    this.#onResult();
    this.#status = result ? 'available' : this.#channelInfo?.channel === DEVELOPMENT_CHANNEL ? 'notChecked' : 'none';
    if (!result) return;
    if (!silent || result.force_update) this.#dialogOpen = true;
    else if (this.#dismissedVersion !== result.version) this.#toastVisible = true;
  }
}

export const [getUpdates, setUpdates] = createContext<UpdateState>();
