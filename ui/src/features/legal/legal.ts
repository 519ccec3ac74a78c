// The record of an accepted legal revision and the decision whether the terms stand accepted.
import { bestEffort } from '$lib/best-effort';
import type { LegalAcceptance } from '$lib/records';
import { PRODUCT_ORIGIN } from '$lib/site';

export type { LegalAcceptance };

export const REQUIRED_LEGAL_REVISION = '2026-07-01';
export const APP_ID = '100001';
export const APP_VERSION = __APP_VERSION__;
export const LEGAL_STORAGE_KEY = 'lumvexa.acceptedLegalConsent';

export type LegalLocale = 'zh-CN' | 'zh-TW' | 'en-US';


/** The parts of the update channel information and of an update check result read here. */
export interface LegalSource {
  app_id?: string | null;
  product_domain?: string | null;
  platform?: string | null;
  channel?: string | null;
  manifest_channel?: string | null;
  legal_required_revision?: string | null;
  latest_version_code?: number | null;
  legal_content_hash?: string | null;
  user_agreement_url?: string | null;
  privacy_policy_url?: string | null;
}

/** major × 1000000 + minor × 1000 + patch of a version text such as "1.3.5-beta". */
export function versionCode(version: string): number {
  const [major, minor, patch] = version
    .split(/[+-]/)[0]
    .split('.')
    .map((part) => (/^\d+$/.test(part) ? Number(part) : 0));
  return (major ?? 0) * 1_000_000 + (minor ?? 0) * 1_000 + (patch ?? 0);
}

export const APP_VERSION_CODE = versionCode(APP_VERSION);

/** Whether revision `a` is at least revision `b` (dates written year-month-day). */
export function revisionSatisfies(a: string, b: string): boolean {
  const left = a.trim();
  const right = b.trim();
  return left !== '' && right !== '' && left >= right;
}

export function legalLocale(locale: string): LegalLocale {
  if (locale === 'zh-Hant') return 'zh-TW';
  if (locale === 'en') return 'en-US';
  return 'zh-CN';
}

export function defaultLegalUrls(locale: LegalLocale): { userAgreement: string; privacyPolicy: string } {
  return {
    userAgreement: `${PRODUCT_ORIGIN}/legal/user-agreement?locale=${locale}`,
    privacyPolicy: `${PRODUCT_ORIGIN}/legal/privacy-policy?locale=${locale}`,
  };
}

const trimmed = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
const text = (value: unknown) => (typeof value === 'string' ? value : '');
const orElse = (value: string, fallback: string) => (value !== '' ? value : fallback);

/** Turns a stored candidate into a record, or null when it names no revision. */
export function normaliseLegalRecord(candidate: unknown, locale: LegalLocale): LegalAcceptance | null {
  if (typeof candidate !== 'object' || candidate === null || Array.isArray(candidate)) return null;
  const source = candidate as Record<string, unknown>;
  const revision = trimmed(source.accepted_legal_revision);
  if (!revision) return null;
  const code =
    typeof source.version_code === 'number'
      ? source.version_code
      : typeof source.accepted_app_version_code === 'number'
        ? source.accepted_app_version_code
        : 0;
  const urls = defaultLegalUrls(locale);
  const acceptedLocale = source.accepted_locale;
  return {
    app_id: orElse(trimmed(source.app_id), APP_ID),
    product_domain: orElse(trimmed(source.product_domain), PRODUCT_ORIGIN),
    platform: trimmed(source.platform),
    channel: trimmed(source.channel),
    accepted_legal_revision: revision,
    accepted_at: text(source.accepted_at),
    version_code: code,
    legal_content_hash: text(source.legal_content_hash),
    user_agreement_url: orElse(trimmed(source.user_agreement_url), urls.userAgreement),
    privacy_policy_url: orElse(trimmed(source.privacy_policy_url), urls.privacyPolicy),
    accepted_app_version_code: code,
    accepted_locale:
      acceptedLocale === 'zh-CN' || acceptedLocale === 'zh-TW' || acceptedLocale === 'en-US' ? acceptedLocale : 'zh-CN',
  };
}

export function readStoredLegalRecord(locale: LegalLocale): LegalAcceptance | null {
  try {
    const stored = localStorage.getItem(LEGAL_STORAGE_KEY);
    return stored === null ? null : normaliseLegalRecord(JSON.parse(stored), locale);
  } catch {
    return null;
  }
}

export function storeLegalRecord(record: LegalAcceptance): void {
  bestEffort(() => localStorage.setItem(LEGAL_STORAGE_KEY, JSON.stringify(record)), 'the settings record still carries the acceptance');
}

/**
 * The acceptance in force at start: the settings record's when it holds one, else local storage's.
 * `appState` is null when the settings record could not be read.
 */
export function startupLegalRecord(appState: object | null, locale: LegalLocale): LegalAcceptance | null {
  if (appState === null) return readStoredLegalRecord(locale);
  const record = normaliseLegalRecord(appState, locale) ?? readStoredLegalRecord(locale);
  if (record) storeLegalRecord(record);
  return record;
}

export function isLegalAccepted(record: LegalAcceptance | null): boolean {
  return record !== null && revisionSatisfies(record.accepted_legal_revision, REQUIRED_LEGAL_REVISION);
}

/** The legal documents of an update: its own when given, else the defaults. */
export function updateLegalUrls(update: LegalSource | null, locale: LegalLocale) {
  const urls = defaultLegalUrls(locale);
  return {
    userAgreement: orElse(trimmed(update?.user_agreement_url), urls.userAgreement),
    privacyPolicy: orElse(trimmed(update?.privacy_policy_url), urls.privacyPolicy),
  };
}

/** A new acceptance made now, from an update check result when there is one. */
export function newLegalAcceptance(
  update: LegalSource | null,
  channel: LegalSource | null,
  locale: LegalLocale,
  now: Date = new Date(),
): LegalAcceptance {
  const pick = (...values: unknown[]) => values.map(text).find((value) => value !== '') ?? '';
  const code = update?.latest_version_code ? update.latest_version_code : APP_VERSION_CODE;
  const urls = updateLegalUrls(update, locale);
  return {
    app_id: pick(update?.app_id, channel?.app_id, APP_ID),
    product_domain: pick(update?.product_domain, channel?.product_domain, PRODUCT_ORIGIN),
    platform: pick(update?.platform, channel?.platform),
    channel: pick(update?.channel, channel?.manifest_channel),
    accepted_legal_revision: pick(update?.legal_required_revision, REQUIRED_LEGAL_REVISION),
    accepted_at: now.toISOString(),
    version_code: code,
    legal_content_hash: pick(update?.legal_content_hash),
    user_agreement_url: urls.userAgreement,
    privacy_policy_url: urls.privacyPolicy,
    accepted_app_version_code: code,
    accepted_locale: locale,
  };
}
