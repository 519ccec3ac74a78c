import { describe, expect, it } from 'vitest';
import {
  isLegalAccepted,
  newLegalAcceptance,
  normaliseLegalRecord,
  revisionSatisfies,
  startupLegalRecord,
  versionCode,
} from './legal';

describe('legal acceptance', () => {
  it.each([
    ['2026-06-30', false],
    ['2026-07-01', true],
    ['2027-01-15', true],
    [' 2026-07-01 ', true],
    ['', false],
  ])('revision %j counts as accepted: %s', (revision, accepted) => {
    expect(isLegalAccepted(normaliseLegalRecord({ accepted_legal_revision: revision }, 'en-US'))).toBe(accepted);
  });

  it.each([
    ['1.3.5', 1003005],
    ['2.0', 2000000],
    ['1.3.5-beta.2', 1003005],
    ['1.x.7+build', 1000007],
  ])('version code of %s', (version, code) => {
    expect(versionCode(version)).toBe(code);
  });

  it('compares revisions trimmed and never empty', () => {
    expect(revisionSatisfies('2026-07-01', ' 2026-07-01')).toBe(true);
    expect(revisionSatisfies('  ', '')).toBe(false);
  });

  it('fills a stored record from its defaults', () => {
    expect(normaliseLegalRecord([], 'en-US')).toBeNull();
    expect(normaliseLegalRecord({ accepted_legal_revision: 7 }, 'en-US')).toBeNull();
    expect(
      normaliseLegalRecord({ accepted_legal_revision: '2026-07-01', accepted_app_version_code: 42, accepted_locale: 'fr' }, 'zh-TW'),
    ).toEqual({
      app_id: '100001',
      product_domain: 'https://lumvexa.app',
      platform: '',
      channel: '',
      accepted_legal_revision: '2026-07-01',
      accepted_at: '',
      version_code: 42,
      legal_content_hash: '',
      user_agreement_url: 'https://lumvexa.app/legal/user-agreement?locale=zh-TW',
      privacy_policy_url: 'https://lumvexa.app/legal/privacy-policy?locale=zh-TW',
      accepted_app_version_code: 42,
      accepted_locale: 'zh-CN',
    });
  });

  it('prefers the settings record and writes the result back to local storage', () => {
    localStorage.setItem('lumvexa.acceptedLegalConsent', JSON.stringify({ accepted_legal_revision: '2026-07-01' }));
    expect(startupLegalRecord({ accepted_legal_revision: '2025-12-01' }, 'en-US')?.accepted_legal_revision).toBe('2025-12-01');
    expect(JSON.parse(localStorage.getItem('lumvexa.acceptedLegalConsent')!).accepted_legal_revision).toBe('2025-12-01');
    localStorage.setItem('lumvexa.acceptedLegalConsent', '{not json');
    expect(startupLegalRecord(null, 'en-US')).toBeNull();
    localStorage.clear();
  });

  it('records an update acceptance with the update values', () => {
    const record = newLegalAcceptance(
      { legal_required_revision: '2027-01-01', latest_version_code: 1004000, legal_content_hash: 'abc', platform: '' },
      { app_id: '100001', platform: 'linux', manifest_channel: 'official', product_domain: 'https://example.test' },
      'zh-CN',
      new Date(Date.UTC(2026, 11, 16, 7, 30, 5, 9)),
    );
    expect(record).toMatchObject({
      accepted_legal_revision: '2027-01-01',
      version_code: 1004000,
      accepted_app_version_code: 1004000,
      platform: 'linux',
      channel: 'official',
      product_domain: 'https://example.test',
      legal_content_hash: 'abc',
      accepted_at: '2026-12-16T07:30:05.009Z',
      accepted_locale: 'zh-CN',
    });
  });
});
