// Rows ask for their metadata through one queue, a few calls at a time and the newest first:
// reading metadata reads each file's header, and waits for a decode of the file under way, so a
// scroll through a long list must not leave a call behind for every row it passed. A row that went
// away before its turn is skipped.

/** Metadata calls of rows under way at a time. */
export const ROW_METADATA_CONCURRENCY = 2;

interface Waiting {
  start: () => void;
  wanted: () => boolean;
  skip: () => void;
}

const waiting: Waiting[] = [];
let running = 0;

function next(): void {
  while (running < ROW_METADATA_CONCURRENCY && waiting.length > 0) {
    const turn = waiting.pop()!;
    if (!turn.wanted()) {
      turn.skip();
      continue;
    }
    running++;
    turn.start();
  }
}

/**
 * Runs `load` when its turn comes, unless `wanted` says no by then: answers its result, or null
 * for a skipped turn.
 */
export function queueRowMetadata<T>(load: () => Promise<T>, wanted: () => boolean): Promise<T | null> {
  return new Promise<T | null>((resolve, reject) => {
    waiting.push({
      wanted,
      skip: () => resolve(null),
      start: () => {
        load()
          .then(resolve, reject)
          .finally(() => {
            running--;
            next();
          });
      },
    });
    next();
  });
}
