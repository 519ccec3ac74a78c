// The persisted settings of the main page and the settings panel's own state. Other windows never
// create one, so they keep the defaults: the system's theme and language.
import { createContext } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { language, type LanguageMode } from '$lib/i18n';
import { invoke } from '$lib/host';
import { defaultAutoPinShortcut } from '$lib/platform';
import type { Theme, ThemeMode } from '$lib/theme.svelte';
import type { AppState, AutoPinPosition, ClipboardAutoPinStatus } from '$lib/records';
import { recordShortcut, shortcutDisplay, type KeyPress } from './shortcut-recording';

export type PageMode = 'sync' | 'a-only' | 'b-only';
export type AutoPinStatus = Pick<ClipboardAutoPinStatus, 'enabled' | 'paused' | 'shortcut' | 'position' | 'error'>;

/** The settings' keys of the settings record, except Folder Compare's page mode. */
export type SettingsRecord = Pick<
  AppState,
  | 'language_mode'
  | 'theme_mode'
  | 'thumbnail_cache_enabled'
  | 'pin_max_edge'
  | 'clipboard_auto_pin_enabled'
  | 'clipboard_auto_pin_paused'
  | 'clipboard_auto_pin_shortcut'
  | 'clipboard_auto_pin_position'
>;

export const DEFAULT_PIN_MAX_EDGE = 480;
export const MIN_PIN_MAX_EDGE = 320;
export const MAX_PIN_MAX_EDGE = 960;

/** The pin window size limit: 480 unless a positive finite number, else rounded into 320..960. */
export function clampPinMaxEdge(value: unknown): number {
  if (typeof value !== 'number' || !Number.isFinite(value) || value <= 0) return DEFAULT_PIN_MAX_EDGE;
  return Math.min(MAX_PIN_MAX_EDGE, Math.max(MIN_PIN_MAX_EDGE, Math.round(value)));
}

const oneOf = <T extends string>(value: unknown, allowed: readonly T[], fallback: T): T =>
  allowed.includes(value as T) ? (value as T) : fallback;
const nonEmpty = (value: unknown, fallback: string) => (typeof value === 'string' && value !== '' ? value : fallback);

export class SettingsState {
  #theme: Theme;
  #thumbnailCacheEnabled = $state(false);
  #pinMaxEdge = $state(DEFAULT_PIN_MAX_EDGE);
  #autoPinEnabled = $state(false);
  #autoPinPaused = $state(false);
  #autoPinShortcut = $state(defaultAutoPinShortcut());
  #autoPinPosition = $state<AutoPinPosition>('auto');
  #pageMode = $state<PageMode>('sync');
  #panelOpen = $state(false);
  #error = $state('');
  #shortcutDialogOpen = $state(false);
  #pendingShortcut = $state('');
  /** How many auto-pin statuses were taken: an answer asked for before a newer one is dropped. */
  #statusesTaken = 0;

  constructor(theme: Theme) {
    this.#theme = theme;
  }

  get languageMode(): LanguageMode {
    return language.mode;
  }
  get themeMode(): ThemeMode {
    return this.#theme.mode;
  }
  get thumbnailCacheEnabled(): boolean {
    return this.#thumbnailCacheEnabled;
  }
  get pinMaxEdge(): number {
    return this.#pinMaxEdge;
  }
  get autoPinEnabled(): boolean {
    return this.#autoPinEnabled;
  }
  get autoPinPaused(): boolean {
    return this.#autoPinPaused;
  }
  get autoPinShortcut(): string {
    return this.#autoPinShortcut;
  }
  get autoPinPosition(): AutoPinPosition {
    return this.#autoPinPosition;
  }
  /** Folder Compare's page mode. */
  get pageMode(): PageMode {
    return this.#pageMode;
  }
  get panelOpen(): boolean {
    return this.#panelOpen;
  }
  /** The last auto-pin failure: shown in the shortcut dialog while it is open, else in the panel. */
  get error(): string {
    return this.#error;
  }
  get shortcutDialogOpen(): boolean {
    return this.#shortcutDialogOpen;
  }
  /** The shortcut the dialog would save, in display form. */
  get pendingShortcut(): string {
    return this.#pendingShortcut;
  }

  /** Loads the settings from the settings record read at start; unknown values mean the default. */
  applyRecord(state: Partial<AppState>): void {
    this.setLanguageMode(oneOf<LanguageMode>(state.language_mode, ['en', 'zh-Hans', 'zh-Hant'], 'system'));
    this.#theme.setMode(oneOf<ThemeMode>(state.theme_mode, ['light', 'dark'], 'system'));
    this.#thumbnailCacheEnabled = Boolean(state.thumbnail_cache_enabled);
    this.#pinMaxEdge = clampPinMaxEdge(state.pin_max_edge);
    this.#autoPinEnabled = Boolean(state.clipboard_auto_pin_enabled);
    this.#autoPinPaused = Boolean(state.clipboard_auto_pin_paused);
    this.#autoPinShortcut = nonEmpty(state.clipboard_auto_pin_shortcut, defaultAutoPinShortcut());
    this.#autoPinPosition = nonEmpty(state.clipboard_auto_pin_position, 'auto') as AutoPinPosition;
    this.#pageMode = oneOf<PageMode>(state.compare_page_mode, ['a-only', 'b-only'], 'sync');
  }

  /** The settings as they stand, for a save; `overrides` take precedence. */
  record(overrides: Partial<SettingsRecord> = {}): SettingsRecord {
    return {
      language_mode: language.mode,
      theme_mode: this.#theme.mode,
      thumbnail_cache_enabled: this.#thumbnailCacheEnabled,
      pin_max_edge: this.#pinMaxEdge,
      clipboard_auto_pin_enabled: this.#autoPinEnabled,
      clipboard_auto_pin_paused: this.#autoPinPaused,
      clipboard_auto_pin_shortcut: this.#autoPinShortcut,
      clipboard_auto_pin_position: this.#autoPinPosition,
      ...overrides,
    };
  }

  setLanguageMode(mode: LanguageMode): void {
    language.setMode(mode);
  }

  setThemeMode(mode: ThemeMode): void {
    this.#theme.setMode(mode);
  }

  setThumbnailCacheEnabled(enabled: boolean): void {
    this.#thumbnailCacheEnabled = enabled;
  }

  /** Sets the pin window size limit, clamped into its range. */
  setPinMaxEdge(size: unknown): void {
    this.#pinMaxEdge = clampPinMaxEdge(size);
  }

  setPageMode(mode: PageMode): void {
    this.#pageMode = mode;
  }

  /** Takes the auto-pin controller's status; an empty shortcut or position means the default. */
  applyAutoPinStatus(status: AutoPinStatus): void {
    this.#statusesTaken += 1;
    this.#autoPinEnabled = Boolean(status.enabled);
    this.#autoPinPaused = Boolean(status.paused);
    this.#autoPinShortcut = nonEmpty(status.shortcut, defaultAutoPinShortcut());
    this.#autoPinPosition = nonEmpty(status.position, 'auto') as AutoPinPosition;
    this.#error = status.error ?? '';
  }

  /** Asks for the auto-pin status, unless a status event overtakes the answer. */
  async loadAutoPinStatus(): Promise<void> {
    const taken = this.#statusesTaken;
    const status = await bestEffort(invoke('get_clipboard_auto_pin_status'), 'the settings keep the values of the settings record');
    if (status && taken === this.#statusesTaken) this.applyAutoPinStatus(status);
  }

  /** Opens the panel afresh, without the shortcut dialog and the last error. */
  openPanel(): void {
    this.#panelOpen = true;
    this.#shortcutDialogOpen = false;
    this.#error = '';
  }

  closePanel(): void {
    this.#panelOpen = false;
    this.#shortcutDialogOpen = false;
  }

  togglePanel(): void {
    if (this.#panelOpen) this.closePanel();
    else this.#panelOpen = true;
  }

  toggleAutoPin(): Promise<boolean> {
    return this.#runAutoPin(invoke('set_clipboard_auto_pin_enabled', { enabled: !this.#autoPinEnabled }));
  }

  toggleAutoPinPaused(): Promise<boolean> {
    return this.#runAutoPin(invoke('set_clipboard_auto_pin_paused', { paused: !this.#autoPinPaused }));
  }

  setAutoPinPosition(position: AutoPinPosition): Promise<boolean> {
    return this.#runAutoPin(invoke('set_clipboard_auto_pin_position', { position }));
  }

  openShortcutDialog(): void {
    this.#pendingShortcut = shortcutDisplay(this.#autoPinShortcut);
    this.#error = '';
    this.#shortcutDialogOpen = true;
  }

  /** Records a key press of the shortcut dialog's input. */
  recordShortcutKey(event: KeyPress): void {
    const recording = recordShortcut(event);
    if (recording.kind === 'ignored') return;
    if (recording.kind === 'needs-modifier') {
      this.#error = language.text('settings.autoPinShortcutNeedsModifier');
      return;
    }
    this.#error = '';
    this.#pendingShortcut = recording.shortcut;
  }

  restoreDefaultShortcut(): void {
    this.#pendingShortcut = shortcutDisplay(defaultAutoPinShortcut());
    this.#error = '';
  }

  /** Closes the dialog without saving. */
  cancelShortcutDialog(): void {
    this.#shortcutDialogOpen = false;
    this.#pendingShortcut = shortcutDisplay(this.#autoPinShortcut);
    this.#error = '';
  }

  /** Saves the pending shortcut; the dialog stays open with the error when the native side refuses it. */
  async saveShortcut(): Promise<void> {
    if (await this.#runAutoPin(invoke('set_clipboard_auto_pin_shortcut', { shortcut: this.#pendingShortcut }))) {
      this.#shortcutDialogOpen = false;
    }
  }

  /** Takes an auto-pin command's answer as the status; a failure's text becomes the error. */
  async #runAutoPin(answer: Promise<ClipboardAutoPinStatus>): Promise<boolean> {
    try {
      this.applyAutoPinStatus(await answer);
      return true;
    } catch (error) {
      this.#error = error instanceof Error ? error.message : String(error);
      return false;
    }
  }
}

export const [getSettings, setSettings] = createContext<SettingsState>();
