// The legal acceptance in force in the main page, and the consent checkbox shared by the consent
// and update dialogs.
import { createContext } from 'svelte';
import { isLegalAccepted, type LegalAcceptance } from './legal';

export const NUDGE_MS = 1400;

export class LegalState {
  #record = $state<LegalAcceptance | null>(null);
  #accepted = $derived(isLegalAccepted(this.#record));
  #consentTicked = $state(false);
  #consentNudge = $state(false);
  #nudgeTimer: ReturnType<typeof setTimeout> | undefined;

  get record(): LegalAcceptance | null {
    return this.#record;
  }
  get accepted(): boolean {
    return this.#accepted;
  }
  get consentTicked(): boolean {
    return this.#consentTicked;
  }
  /** True while the consent checkbox row is highlighted. */
  get consentNudge(): boolean {
    return this.#consentNudge;
  }

  setRecord(record: LegalAcceptance | null): void {
    this.#record = record;
  }

  setConsentTicked(ticked: boolean): void {
    this.#consentTicked = ticked;
  }

  /** Highlights the consent checkbox row until 1400 ms after the last attempt without the tick. */
  nudgeConsent(): void {
    this.#consentNudge = true;
    clearTimeout(this.#nudgeTimer);
    this.#nudgeTimer = setTimeout(() => (this.#consentNudge = false), NUDGE_MS);
  }

  /** Unticks and calms the checkbox, for a new update result. */
  resetConsent(): void {
    clearTimeout(this.#nudgeTimer);
    this.#consentTicked = false;
    this.#consentNudge = false;
  }

  destroy(): void {
    clearTimeout(this.#nudgeTimer);
  }
}

export const [getLegal, setLegal] = createContext<LegalState>();
