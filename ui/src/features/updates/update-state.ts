// Update channel information and the update check. The toast, notice and dialog that show the
// result read these stores.
import { get, writable } from 'svelte/store';
import { checkForUpdate, getUpdateChannelInfo } from '$lib/commands';
import type { UpdateChannelInfo, UpdateCheckResult } from '$lib/records';
import { locale } from '$lib/i18n';
import { APP_ID } from '../legal/legal';
import { consentNudge, consentTicked } from '../legal/legal-state';
import { PRODUCT_ORIGIN } from '$lib/site';

export type UpdateStatus = 'idle' | 'checking' | 'none' | 'available' | 'installing' | 'error';

export const channelInfo = writable<UpdateChannelInfo | null>(null);
export const updateStatus = writable<UpdateStatus>('idle');
export const updateResult = writable<UpdateCheckResult | null>(null);
export const updateError = writable('');
export const updateDialogOpen = writable(false);
export const updateToastVisible = writable(false);
export const dismissedVersion = writable('');

const SUBSTITUTE_CHANNEL: UpdateChannelInfo = {
  channel: 'dev',
  channel_id: 'dev',
  supports_in_app_updates: false,
  app_id: APP_ID,
  product_domain: PRODUCT_ORIGIN,
  platform: '',
  manifest_channel: '',
  endpoint: null,
  app_store_url: null,
};

/** Reads the channel information; with `check`, a build that updates itself checks silently. */
export async function loadChannelInfo(check: boolean): Promise<void> {
  let info: UpdateChannelInfo;
  try {
    info = await getUpdateChannelInfo();
  } catch {
    channelInfo.set(SUBSTITUTE_CHANNEL);
    return;
  }
  channelInfo.set(info);
  if (check && info.supports_in_app_updates) await checkForUpdates(true);
}

function checkLocale(current: string): string {
  if (current === 'zh-Hant') return 'zh-TW';
  if (current === 'zh-Hans') return 'zh-CN';
  return 'en';
}

export async function checkForUpdates(silent: boolean): Promise<void> {
  const status = get(updateStatus);
  if (status === 'checking' || status === 'installing') return;
  if (!silent) {
    updateStatus.set('checking');
    updateError.set('');
    updateResult.set(null);
    updateToastVisible.set(false);
  }
  let result: UpdateCheckResult | null;
  try {
    result = await checkForUpdate(checkLocale(get(locale)));
  } catch (error) {
    if (!silent) {
      updateError.set(error instanceof Error ? error.message : String(error));
      updateStatus.set('error');
    }
    return;
  }
  updateResult.set(result);
  consentTicked.set(false);
  consentNudge.set(false);
  updateStatus.set(result ? 'available' : 'none');
  if (!result) return;
  if (!silent || result.force_update) updateDialogOpen.set(true);
  else if (get(dismissedVersion) !== result.version) updateToastVisible.set(true);
}
