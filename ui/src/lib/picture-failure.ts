// Why a picture cannot be shown, in the user's language: the one rule of every view that shows a
// picture, from the reason the native side gives in the file's metadata. The metadata tells damaged
// pixels once a decode of the file found them: what a view loads is decoded natively (a copy) or
// checked there while the page decodes it (the file itself), so it is asked anew once the load is done.
import { bestEffort } from './best-effort';
import { translate, type Translate } from './i18n';
import { reloadMetadata } from './metadata-cache';
import type { ImageFailure, ImageMetadata } from './records';

const failureWithout = (kind: ImageFailure['kind']): ImageFailure => ({ kind, width: 0, height: 0, limit_megapixels: 0 });

/**
 * Why a picture the page loaded nothing of cannot be shown, from its file's metadata: the reason the
 * metadata gives; damaged when it gives none, as the page could not decode the file; not readable
 * without metadata.
 */
export function failureOf(metadata: ImageMetadata | null): ImageFailure {
  if (!metadata) return failureWithout('not_readable');
  return metadata.failure ?? failureWithout('damaged');
}

/**
 * Why the picture of a file cannot be shown once the page has `loaded` one of it or not: the reason
 * its metadata gives outweighs a picture the page made of damaged data. Null when the picture shows.
 */
export function pictureFailure(loaded: boolean, metadata: ImageMetadata | null): ImageFailure | null {
  return loaded ? (metadata?.failure ?? null) : failureOf(metadata);
}

/** The metadata of the file `path` in the version `signature`, with the verdict on its pixels as it stands now. */
const judgedMetadata = (path: string, signature: string) =>
  bestEffort(reloadMetadata(path, signature), 'a file that cannot be read has no metadata either');

/** `pictureFailure` with the metadata of the file `path` in the version `signature`, asked once the page's load is done. */
export async function pictureVerdict(loaded: boolean, path: string, signature: string): Promise<ImageFailure | null> {
  return pictureFailure(loaded, await judgedMetadata(path, signature));
}

/** A picture a view loaded, or why it cannot be shown instead. */
export type CheckedPicture<T> = { picture: T; failure: null } | { picture: null; failure: ImageFailure };

/**
 * The picture that `load` gives of the file `path` in the version `signature` (nothing or a
 * rejection: none), checked against the file's metadata, which is asked for once the load is done.
 */
export async function checkedPicture<T>(load: Promise<T | null>, path: string, signature: string): Promise<CheckedPicture<T>> {
  const picture = await load.catch(() => null);
  const metadata = await judgedMetadata(path, signature);
  if (picture === null) return { picture: null, failure: failureOf(metadata) };
  const failure = pictureFailure(true, metadata);
  return failure ? { picture: null, failure } : { picture, failure: null };
}

/** "20000 × 20000 is larger than the 256-megapixel limit", "Cannot be read" or "Cannot be decoded". */
export function failureText(failure: ImageFailure, t: Translate): string {
  switch (failure.kind) {
    case 'too_large':
      return t('picture.tooLarge', { width: failure.width, height: failure.height, limit: failure.limit_megapixels });
    case 'not_readable':
      return t('picture.notReadable');
    case 'damaged':
      return t('picture.damaged');
    default: {
      const unknown: never = failure.kind;
      throw new Error(`Unknown picture failure: ${String(unknown)}`);
    }
  }
}

/** What a view says in place of the picture of the file `name`: "Cannot show <name>", and why. */
export function failureNote(name: string, failure: ImageFailure, t: Translate): { title: string; detail: string } {
  return { title: t('picture.cannotShow', { name }), detail: failureText(failure, t) };
}

const english: Translate = (key, values) => translate('en', key, values);

/** The reason in English, as automation answers and the native side's refusals give it. */
export const englishFailureText = (failure: ImageFailure) => failureText(failure, english);

/** "Cannot show broken.png: Cannot be decoded", in English. */
export function englishFailureSentence(name: string, failure: ImageFailure): string {
  const { title, detail } = failureNote(name, failure, english);
  return `${title}: ${detail}`;
}
