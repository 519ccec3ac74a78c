// The settings record: how the start-up reads it into the page's state and how a save writes it.
import type { AppState } from '$lib/records';
import type { LegalAcceptance } from '../legal/legal';
import type { SettingsRecord, SettingsState } from '../settings/settings-state.svelte';
import type { ShellState } from './shell-state.svelte';

/** Values a save carries instead of the state's own. */
export interface SaveOverrides extends Partial<SettingsRecord> {
  legal?: LegalAcceptance;
}

/** Loads the shell and the settings from a settings record read at start. */
export function applyAppState(state: Partial<AppState>, shell: ShellState, settings: SettingsState): void {
  if (typeof state.last_tab === 'string' && state.last_tab !== '') {
    shell.setActiveTab(state.last_tab === 'compare' || state.last_tab === 'multi' ? state.last_tab : 'single');
  }
  settings.applyRecord(state);
}

const NO_LEGAL_RECORD: LegalAcceptance = {
  app_id: '',
  product_domain: '',
  platform: '',
  channel: '',
  accepted_legal_revision: '',
  accepted_at: '',
  version_code: 0,
  legal_content_hash: '',
  user_agreement_url: '',
  privacy_policy_url: '',
  accepted_app_version_code: 0,
  accepted_locale: '',
};

/** The whole settings record as the state stands, with `overrides` taking precedence. */
export function currentAppState(
  shell: ShellState,
  settings: SettingsState,
  { legal: legalOverride, ...overrides }: SaveOverrides,
  legal: LegalAcceptance | null,
): AppState {
  const record = legalOverride ?? legal ?? NO_LEGAL_RECORD;
  return {
    // Workspaces keep their folders through the history commands, never here.
    single_folder: '',
    single_last_image: '',
    compare_folder_a: '',
    compare_a_last_image: '',
    compare_folder_b: '',
    compare_b_last_image: '',
    compare_page_mode: settings.pageMode,
    last_tab: shell.activeTab,
    ...settings.record(overrides),
    app_id: record.app_id,
    product_domain: record.product_domain,
    platform: record.platform,
    channel: record.channel,
    accepted_legal_revision: record.accepted_legal_revision,
    accepted_at: record.accepted_at,
    version_code: record.version_code,
    legal_content_hash: record.legal_content_hash,
    user_agreement_url: record.user_agreement_url,
    privacy_policy_url: record.privacy_policy_url,
    accepted_app_version_code: record.accepted_app_version_code,
    accepted_locale: record.accepted_locale,
  };
}

/**
 * Sends settings records one at a time, so that none overtakes another on its way: of the records
 * waiting only the newest goes, and one equal to the record last sent is not sent again.
 */
export class AppStateSaver {
  readonly #send: (state: AppState) => Promise<boolean>;
  /** The text of the record last sent; empty when none was or the last send failed. */
  #sent = '';
  #waiting: AppState | null = null;
  #running: Promise<void> | null = null;

  /** `send` writes one record and answers whether it was written. */
  constructor(send: (state: AppState) => Promise<boolean>) {
    this.#send = send;
  }

  /** Resolves once `state`, or a newer record, has been sent or found unchanged. */
  save(state: AppState): Promise<void> {
    this.#waiting = state;
    this.#running ??= this.#run();
    return this.#running;
  }

  async #run(): Promise<void> {
    // Started by `save`, which keeps the promise before the first record is looked at.
    await Promise.resolve();
    while (this.#waiting) {
      const state = this.#waiting;
      this.#waiting = null;
      const text = JSON.stringify(state);
      if (text === this.#sent) continue;
      this.#sent = text;
      if (!(await this.#send(state))) this.#sent = '';
    }
    this.#running = null;
  }
}
