// The settings record and how the interface's stores read and write it.
import { get } from 'svelte/store';
import { languageMode, type LanguageMode } from '$lib/i18n';
import { defaultAutoPinShortcut } from '$lib/platform';
import {
  clampPinMaxEdge,
  clipboardAutoPinEnabled,
  clipboardAutoPinPaused,
  clipboardAutoPinPosition,
  clipboardAutoPinShortcut,
  pageMode,
  pinMaxEdge,
  themeMode,
  thumbnailCacheEnabled,
  type PageMode,
  type ThemeMode,
} from '$lib/stores/settings';
import type { AppState, AutoPinPosition, ClipboardAutoPinStatus } from '$lib/records';
import type { LegalAcceptance } from '../legal/legal';
import { activeTab, settingsError, type Tab } from './shell-state';

/** Settings a save may carry instead of the stores' values. */
export interface SaveOverrides {
  language_mode?: LanguageMode;
  theme_mode?: ThemeMode;
  thumbnail_cache_enabled?: boolean;
  pin_max_edge?: number;
  clipboard_auto_pin_enabled?: boolean;
  clipboard_auto_pin_paused?: boolean;
  clipboard_auto_pin_shortcut?: string;
  clipboard_auto_pin_position?: AutoPinPosition;
  legal?: LegalAcceptance;
}

const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;
const nonEmpty = (value: unknown, fallback: string) => (typeof value === 'string' && value !== '' ? value : fallback);

/** Loads the stores from a settings record read at start. */
export function applyAppState(state: Partial<AppState>): void {
  if (typeof state.last_tab === 'string' && state.last_tab !== '') {
    activeTab.set(oneOf<Tab>(state.last_tab, ['compare', 'multi'], 'single'));
  }
  languageMode.set(oneOf<LanguageMode>(state.language_mode, ['en', 'zh-Hans', 'zh-Hant'], 'system'));
  themeMode.set(oneOf<ThemeMode>(state.theme_mode, ['light', 'dark'], 'system'));
  thumbnailCacheEnabled.set(Boolean(state.thumbnail_cache_enabled));
  pinMaxEdge.set(clampPinMaxEdge(state.pin_max_edge));
  clipboardAutoPinEnabled.set(Boolean(state.clipboard_auto_pin_enabled));
  clipboardAutoPinPaused.set(Boolean(state.clipboard_auto_pin_paused));
  clipboardAutoPinShortcut.set(nonEmpty(state.clipboard_auto_pin_shortcut, defaultAutoPinShortcut()));
  clipboardAutoPinPosition.set(nonEmpty(state.clipboard_auto_pin_position, 'auto') as AutoPinPosition);
  pageMode.set(oneOf<PageMode>(state.compare_page_mode, ['a-only', 'b-only'], 'sync'));
}

/** Applies the auto-pin controller's status to the stores. */
export function applyAutoPinStatus(status: Pick<ClipboardAutoPinStatus, 'enabled' | 'paused' | 'shortcut' | 'position' | 'error'>): void {
  clipboardAutoPinEnabled.set(Boolean(status.enabled));
  clipboardAutoPinPaused.set(Boolean(status.paused));
  clipboardAutoPinShortcut.set(nonEmpty(status.shortcut, defaultAutoPinShortcut()));
  clipboardAutoPinPosition.set(nonEmpty(status.position, 'auto') as AutoPinPosition);
  settingsError.set(status.error ?? '');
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

/** The whole settings record as the stores stand, with `overrides` taking precedence. */
export function currentAppState(overrides: SaveOverrides, legal: LegalAcceptance | null): AppState {
  const record = overrides.legal ?? legal ?? NO_LEGAL_RECORD;
  return {
    // Workspaces keep their folders through the history commands, never here.
    single_folder: '',
    single_last_image: '',
    compare_folder_a: '',
    compare_a_last_image: '',
    compare_folder_b: '',
    compare_b_last_image: '',
    compare_page_mode: get(pageMode),
    last_tab: get(activeTab),
    language_mode: overrides.language_mode ?? get(languageMode),
    theme_mode: overrides.theme_mode ?? get(themeMode),
    thumbnail_cache_enabled: overrides.thumbnail_cache_enabled ?? get(thumbnailCacheEnabled),
    pin_max_edge: overrides.pin_max_edge ?? get(pinMaxEdge),
    clipboard_auto_pin_enabled: overrides.clipboard_auto_pin_enabled ?? get(clipboardAutoPinEnabled),
    clipboard_auto_pin_paused: overrides.clipboard_auto_pin_paused ?? get(clipboardAutoPinPaused),
    clipboard_auto_pin_shortcut: overrides.clipboard_auto_pin_shortcut ?? get(clipboardAutoPinShortcut),
    clipboard_auto_pin_position: overrides.clipboard_auto_pin_position ?? get(clipboardAutoPinPosition),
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
