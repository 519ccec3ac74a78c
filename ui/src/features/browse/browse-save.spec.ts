import { describe, expect, it, vi } from 'vitest';
import type { FakeHost } from '$lib/fake-host';
import type { ImageFileEntry } from '$lib/records';
import { A, entry, flush, hostWith, loadedUrls, newBrowse, useBrowseHost, type Browse, type Handlers } from './browse-fixture';

useBrowseHost();

describe('saving a rotation', () => {
  async function rotated(
    handlers: Handlers,
    record?: ImageFileEntry,
    answer = true,
  ): Promise<[Browse, FakeHost, ReturnType<typeof vi.fn>]> {
    const list = record ? [A[0], record] : A;
    const host = hostWith({ scan_folder: () => list, ...handlers });
    const confirm = vi.fn(async () => answer);
    const browse = newBrowse({ confirm });
    await browse.openFolderPath('/a');
    if (record) browse.select(1);
    browse.showCurrent();
    await flush();
    browse.picture.rotate();
    return [browse, host, confirm];
  }

  it('rescans, selects the same file under a filter, reloads it with the reload value and says so', async () => {
    let saved = false;
    const [browse, host] = await rotated({
      save_image_transform: () => ((saved = true), null),
      scan_folder: () => (saved ? [entry('/a', 'x.jpg'), entry('/a', 'a0.jpg'), A[0], entry('/a', 'a2.jpg', 'sig-new'), A[2]] : A),
      get_file_identity: ({ path }) => ({ content_signature: saved ? 'sig-new' : `sig-${String(path).split('/').pop()}` }),
    });
    browse.setSearchText('a');
    await vi.advanceTimersByTimeAsync(200);
    browse.select(1);
    browse.showCurrent();
    await flush();
    browse.picture.rotate();
    await browse.save.saveTransform();
    expect(host.callsOf('save_image_transform').at(-1)).toMatchObject({
      path: '/a/a2.jpg',
      rotationDeg: 90,
      confirmSymlinkTarget: false,
    });
    expect([browse.index, browse.current?.content_signature]).toEqual([2, 'sig-new']);
    expect(loadedUrls).toContainEqual(expect.stringMatching(/a2\.jpg\?lumvexaSig=sig-new&lumvexaReload=\d+$/));
    expect([browse.picture.hasTransform, browse.toasts.status.text]).toEqual([false, 'Image saved']);
  });

  it.each([
    [true, 1],
    [false, 0],
  ])('asks before writing through a link, naming the file it leads to (answer %s)', async (answer, saves) => {
    // The listing holds the target as written in the link; its identity, the file itself.
    const link = { ...entry('/a', 'link.jpg'), is_symlink: true, symlink_target_path: '../real/photo.jpg' };
    const identity = { content_signature: 'sig-link.jpg', is_symlink: true, symlink_target_path: '/real/photo.jpg' };
    const [browse, host, confirm] = await rotated({ get_file_identity: () => identity }, link, answer);
    await browse.save.saveTransform();
    expect(confirm).toHaveBeenCalledWith(expect.objectContaining({ message: expect.stringContaining(':\n/real/photo.jpg\n') }));
    expect(host.callsOf('save_image_transform')).toHaveLength(saves);
    if (saves) expect(host.callsOf('save_image_transform')[0]).toMatchObject({ confirmSymlinkTarget: true });
    expect(browse.picture.hasTransform).toBe(!answer);
  });

  it('sends the signature of the version shown; a file changed since is not saved but shown as it is now', async () => {
    let tried = false;
    const [browse, host] = await rotated({
      // The native side answers with a rejected text.
      save_image_transform: () => ((tried = true), Promise.reject('The file changed on disk since it was shown; it was not saved')),
      scan_folder: () => (tried ? [A[0], entry('/a', 'a2.jpg', 'sig-changed'), A[2]] : A),
      get_file_identity: ({ path }) => ({ content_signature: tried ? 'sig-changed' : `sig-${String(path).split('/').pop()}` }),
    });
    await browse.save.saveTransform();
    expect(host.callsOf('save_image_transform')).toEqual([expect.objectContaining({ path: '/a/a1.jpg', expectedSignature: 'sig-a1.jpg' })]);
    expect(browse.toasts.status.text).toBe('The file changed on disk since it was shown; it was reloaded and not saved.');
    expect([browse.picture.hasTransform, browse.save.saving, browse.current?.content_signature]).toEqual([false, false, 'sig-changed']);
    expect(host.callsOf('scan_folder')).toHaveLength(2);
    expect(loadedUrls.at(-1)).toMatch(/a1\.jpg\?lumvexaSig=sig-changed$/);
  });

  it('keeps the transform and shows the error when the save fails', async () => {
    const [browse] = await rotated({
      save_image_transform: () => {
        throw new Error('disk full');
      },
    });
    await browse.save.saveTransform();
    expect(browse.picture.hasTransform).toBe(true);
    expect(browse.toasts.status.text).toBe('Save failed: Error: disk full');
    expect(browse.save.saving).toBe(false);
  });

  it('reports a failed rescan on its own after "Image saved"', async () => {
    let saved = false;
    vi.spyOn(console, 'error').mockImplementation(() => {});
    hostWith({
      save_image_transform: () => ((saved = true), null),
      scan_folder: () => {
        if (saved) throw new Error('folder vanished');
        return A;
      },
    });
    const reportError = vi.fn();
    const browse = newBrowse({ reportError });
    await browse.openFolderPath('/a');
    browse.showCurrent();
    await flush();
    browse.picture.rotate();
    await browse.save.saveTransform();
    expect(browse.toasts.status.text).toBe('Image saved');
    expect(reportError).toHaveBeenCalledWith(new Error('folder vanished'), 'single.directoryLoadFailed');
  });

  it('refuses a link whose target is unknown without calling anything', async () => {
    const dangling = { ...entry('/a', 'dangling.jpg'), is_symlink: true, symlink_target_path: null };
    const [browse, host] = await rotated({}, dangling);
    expect(browse.save.disabled).toBe(true);
    await browse.save.saveTransform();
    expect(host.callsOf('save_image_transform')).toHaveLength(0);
    expect(browse.toasts.status.text).toBe('Cannot save: the symlink target cannot be resolved.');
  });

  it('refuses a link whose target cannot be resolved any more without asking', async () => {
    const link = { ...entry('/a', 'link.jpg'), is_symlink: true, symlink_target_path: 'photo.jpg' };
    const [browse, host, confirm] = await rotated({ get_file_identity: () => ({ content_signature: 'sig-link.jpg', symlink_target_path: null }) }, link);
    await browse.save.saveTransform();
    expect([confirm.mock.calls.length, host.callsOf('save_image_transform').length]).toEqual([0, 0]);
    expect(browse.toasts.status.text).toBe('Cannot save: the symlink target cannot be resolved.');
  });
});
