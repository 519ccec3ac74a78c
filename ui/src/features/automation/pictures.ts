// What a request's answer says of the pictures it opened: each one that its view cannot show, with
// the reason the view gives, in English. A request waits for its views' verdicts, up to
// PICTURE_WAIT_MS: a picture still unknown by then is left out of the answer.
import { bestEffort } from '$lib/best-effort';
import { fileName } from '$lib/paths';
import { englishFailureSentence } from '$lib/picture-failure';
import type { ImageFailure } from '$lib/records';

export const PICTURE_WAIT_MS = 5000;

/** "Cannot show broken.png: Cannot be decoded". */
export const failureWarning = (path: string, failure: ImageFailure) => englishFailureSentence(fileName(path), failure);

/**
 * The warnings of the pictures at `paths` whose `verdicts` (one each, in the same order) say that
 * they cannot be shown, once each has settled or the wait is over.
 */
export async function pictureWarnings(
  paths: readonly string[],
  verdicts: readonly Promise<ImageFailure | null>[],
  wait = PICTURE_WAIT_MS,
): Promise<string[]> {
  let timer: ReturnType<typeof setTimeout> | undefined;
  const over = new Promise<null>((resolve) => (timer = setTimeout(() => resolve(null), wait)));
  const settled = (verdict: Promise<ImageFailure | null>) => bestEffort(verdict, 'a picture whose view cannot tell is named in no warning');
  const failures = await Promise.all(verdicts.map((verdict) => Promise.race([settled(verdict), over])));
  clearTimeout(timer);
  return failures.flatMap((failure, i) => (failure ? [failureWarning(paths[i], failure)] : []));
}
