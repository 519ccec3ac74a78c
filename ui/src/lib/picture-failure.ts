// Why a picture cannot be shown, in the user's language: the one rule of every view that shows a
// picture, from the reason the native side gives in the file's metadata.
import type { Translate } from './i18n';
import type { ImageFailure, ImageMetadata } from './records';

const failureWithout = (kind: ImageFailure['kind']): ImageFailure => ({ kind, width: 0, height: 0, limit_megapixels: 0 });

/**
 * The failure of a picture that did not load, from its file's metadata: the reason the metadata
 * gives; damaged when the file decodes natively yet not in the page; not readable without metadata.
 */
export function failureOf(metadata: ImageMetadata | null): ImageFailure {
  if (!metadata) return failureWithout('not_readable');
  return metadata.failure ?? failureWithout('damaged');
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
