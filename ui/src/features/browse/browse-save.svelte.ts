// Saving Browse's rotation or mirroring into the file shown, and files that changed since they were
// listed: a changed file's new record takes the old one's place, with fresh metadata and thumbnail,
// and after a save every image URL carries its time, so that no picture of a file as it was shows.
import { bestEffort } from '$lib/best-effort';
import { invoke } from '$lib/host';
import { language } from '$lib/i18n';
import { appendQuery, recordSignature, signedImageUrl } from '$lib/image-url';
import { invalidateMetadata } from '$lib/metadata-cache';
import type { ImageFileEntry } from '$lib/records';
import type { ReportError } from '$lib/report-error';
import type { Ask } from '$lib/components/confirmation.svelte';
import type { PictureState } from './picture-state.svelte';
import type { ThumbnailState } from './thumbnail-state.svelte';
import type { BrowseToasts } from './toasts.svelte';

/** The native side's answer when the file is no longer the version shown. */
const FILE_CHANGED_SINCE_SHOWN = 'The file changed on disk since it was shown; it was not saved';

export interface SaveServices {
  /** Asks in the interface's confirmation dialog. */
  confirm: Ask;
  reportError: ReportError;
  /** Saves the settings record after a folder was opened or an image saved. */
  save?: () => unknown;
}

/** The Browse list a save changes, and what shows it. */
export interface SavedList {
  readonly current: ImageFileEntry | null;
  readonly picture: PictureState;
  readonly thumbnails: ThumbnailState;
  readonly toasts: BrowseToasts;
  /** Puts `updated` in the list in place of `old`, as the version of the picture shown or loading. */
  putRecord(old: ImageFileEntry, updated: ImageFileEntry): void;
  /**
   * Lists the open folder again with the file of `saved` selected while it is listed; answers the
   * record to show of it (`saved` without a folder or once the file is no longer listed), or null
   * when a newer open or sort took over. Rejects when the folder cannot be listed.
   */
  relist(saved: ImageFileEntry): Promise<ImageFileEntry | null>;
  /** Loads the picture of `record` again, though that version is shown; answers whether it is shown. */
  showAgain(record: ImageFileEntry): Promise<boolean>;
}

export class BrowseSave {
  #list: SavedList;
  #services: SaveServices;
  #saving = $state(false);
  /** Time of the last successful save; later image URLs carry it so no cached picture shows. */
  #reloadStamp = 0;

  constructor(list: SavedList, services: SaveServices) {
    this.#list = list;
    this.#services = services;
  }

  get saving() {
    return this.#saving;
  }
  /** The current image is a link whose target the listing could not resolve. */
  get linkTargetMissing() {
    const current = this.#list.current;
    return !!current?.is_symlink && !current.symlink_target_path;
  }
  get disabled() {
    return !this.#list.picture.hasTransform || this.#saving || !this.#list.current || this.linkTargetMissing;
  }

  /** The URL of the picture of `record`, with the time of the last save once there was one. */
  imageUrl(record: ImageFileEntry): string {
    const url = signedImageUrl(record.path, recordSignature(record));
    return this.#reloadStamp ? appendQuery(url, 'lumvexaReload', this.#reloadStamp) : url;
  }

  /** Puts a changed file's new record in place of the old one, with fresh metadata and thumbnail. */
  replaceRecord(old: ImageFileEntry, updated: ImageFileEntry): void {
    this.#forget(old);
    this.#list.putRecord(old, updated);
  }

  /** No save is under way any more: the folder was closed. */
  clear(): void {
    this.#saving = false;
  }

  /**
   * Writes the unsaved rotation and mirroring into the file, as long as it is the version shown. A
   * link asks first, naming the file it leads to. After a successful save the folder is read again
   * and the same file selected and reloaded; a failure there is reported on its own and does not
   * undo "Image saved". A file changed since it was shown is not saved but reloaded the same way,
   * without the transform made for the picture it was.
   */
  async saveTransform(): Promise<void> {
    const record = this.#list.current;
    const { picture, thumbnails, toasts } = this.#list;
    if (!record || !picture.hasTransform || this.#saving) return;
    if (record.is_symlink) {
      const target = record.symlink_target_path && (await this.#linkTarget(record.path));
      if (!target) {
        toasts.status.show(language.text('transform.saveSymlinkTargetUnavailable'));
        return;
      }
      const message = language.text('transform.saveSymlinkConfirm', { path: target });
      if (!(await this.#services.confirm({ message, confirm: 'settings.save', cancel: 'settings.cancel' }))) return;
    }
    this.#saving = true;
    try {
      await invoke('save_image_transform', {
        path: record.path,
        ...picture.transform,
        confirmSymlinkTarget: record.is_symlink,
        expectedSignature: record.content_signature || undefined,
      });
    } catch (error) {
      if (String(error) === FILE_CHANGED_SINCE_SHOWN) {
        toasts.status.show(language.text('transform.saveFileChanged'));
        await this.#showAsItIs(record);
        return;
      }
      toasts.status.show(language.text('transform.saveError', { message: String(error) }));
      this.#saving = false;
      return;
    }
    thumbnails.supersede();
    this.#reloadStamp = Date.now();
    toasts.status.show(language.text('transform.saveSuccess'));
    await this.#showAsItIs(record);
    this.#services.save?.();
  }

  /**
   * Shows the file `record` listed as it is now, without a transform: the folder is read again and
   * the file reloaded, with fresh metadata and thumbnail. Ends the save.
   */
  async #showAsItIs(record: ImageFileEntry): Promise<void> {
    this.#forget(record);
    this.#list.picture.resetTransform();
    try {
      await this.#reloadSaved(record);
    } catch (error) {
      this.#services.reportError(error, 'single.directoryLoadFailed');
    } finally {
      this.#saving = false;
    }
  }

  /**
   * The file the link at `path` leads to now, every link on the way resolved, as its identity names
   * it; the listing keeps the target as written in the link. Null when it cannot be resolved.
   */
  async #linkTarget(path: string): Promise<string | null> {
    const identity = await bestEffort(invoke('get_file_identity', { path }), 'a link whose target cannot be looked up is not saved through');
    return identity?.symlink_target_path ?? null;
  }

  async #reloadSaved(saved: ImageFileEntry): Promise<void> {
    const record = await this.#list.relist(saved);
    if (record && !(await this.#list.showAgain(record))) throw new Error(`Could not show ${record.path} again`);
  }

  /** The metadata and thumbnail of the file as `record` lists it are out of date. */
  #forget(record: ImageFileEntry): void {
    invalidateMetadata(record.path);
    this.#list.thumbnails.forget(recordSignature(record));
  }
}
