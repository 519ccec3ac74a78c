// The legal acceptance in force in the main page, and the consent checkbox shared by the consent
// and update dialogs.
import { derived, writable } from 'svelte/store';
import { isLegalAccepted, type LegalAcceptance } from './legal';

export const NUDGE_MS = 1400;

export const legalRecord = writable<LegalAcceptance | null>(null);
export const legalAccepted = derived(legalRecord, isLegalAccepted);
export const consentTicked = writable(false);
export const consentNudge = writable(false);

let nudgeTimer: ReturnType<typeof setTimeout> | undefined;

/** Highlights the consent checkbox row until 1400 ms after the last attempt without the tick. */
export function nudgeConsent(): void {
  consentNudge.set(true);
  clearTimeout(nudgeTimer);
  nudgeTimer = setTimeout(() => consentNudge.set(false), NUDGE_MS);
}
