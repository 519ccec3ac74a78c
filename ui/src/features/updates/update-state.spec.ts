import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost } from '$lib/fake-host';
import { UpdateState } from './update-state.svelte';

const RESULT = { version: '1.4.0', current_version: '1.3.5', latest_version_code: 1004000, force_update: false };

const onResult = vi.fn();
const load = async () => new UpdateState(onResult);

beforeEach(() => {
  localStorage.clear();
  onResult.mockClear();
});
afterEach(() => {
  delete window.lumvexaHost;
});

describe('update channel and check', () => {
  it('checks silently only when the build updates itself', async () => {
    const host = installFakeHost({
      get_update_channel_info: () => ({ channel: 'dev', supports_in_app_updates: false }),
      check_for_update: () => RESULT,
    });
    const updates = await load();
    await updates.loadChannelInfo(true);
    expect(host.callsOf('check_for_update')).toHaveLength(0);
    expect(updates.channelInfo?.channel).toBe('dev');
  });

  it('falls back to a substitute channel when the information cannot be read', async () => {
    installFakeHost({});
    const updates = await load();
    await updates.loadChannelInfo(true);
    expect(updates.channelInfo).toMatchObject({ channel: 'dev', channel_id: 'dev', app_id: '100001' });
  });

  it.each([
    [true, false, true, false],
    [true, true, false, true],
    [false, false, false, true],
  ])('silent %s, forced %s: toast %s, dialog %s', async (silent, forced, toast, dialog) => {
    const host = installFakeHost({ check_for_update: () => ({ ...RESULT, force_update: forced }) });
    const updates = await load();
    await updates.checkForUpdates(silent);
    expect(host.callsOf('check_for_update')).toEqual([{ locale: 'en' }]);
    expect(updates.status).toBe('available');
    expect(updates.toastVisible).toBe(toast);
    expect(updates.dialogOpen).toBe(dialog);
    expect(onResult).toHaveBeenCalledOnce();
  });

  it('shows a failed manual check and hides a failed silent one', async () => {
    installFakeHost({
      check_for_update: () => {
        throw new Error('Manifest request failed: offline');
      },
    });
    const updates = await load();
    await updates.checkForUpdates(true);
    expect(updates.status).toBe('idle');
    await updates.checkForUpdates(false);
    expect(updates.status).toBe('error');
    expect(updates.error).toBe('Manifest request failed: offline');
    expect(onResult).not.toHaveBeenCalled();
  });

  // A development build answers every check with nothing: that is no news of being up to date.
  it.each([
    ['a channel that updates itself', { channel: 'linux-direct', supports_in_app_updates: true }, 'none'],
    ['a development build', { channel: 'dev', supports_in_app_updates: false }, 'notChecked'],
    ['unreadable channel information', undefined, 'notChecked'],
  ])('a manual check that finds nothing on %s is %s', async (_, channel, status) => {
    installFakeHost({
      ...(channel ? { get_update_channel_info: () => channel } : {}),
      check_for_update: () => null,
    });
    const updates = await load();
    await updates.loadChannelInfo(false);
    await updates.checkForUpdates(false);
    expect(updates.status).toBe(status);
  });
});
