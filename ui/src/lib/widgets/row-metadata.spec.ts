import { describe, expect, it } from 'vitest';
import { ROW_METADATA_CONCURRENCY, queueRowMetadata } from './row-metadata';

describe('queueRowMetadata', () => {
  it('runs a few at a time, the newest first, and skips rows that went away before their turn', async () => {
    expect(ROW_METADATA_CONCURRENCY).toBe(2);
    const started: string[] = [];
    const finish = new Map<string, () => void>();
    const gone = new Set<string>();
    const answers = ['a', 'b', 'c', 'd', 'e'].map((name) =>
      queueRowMetadata(
        () => {
          started.push(name);
          return new Promise<string>((resolve) => finish.set(name, () => resolve(name)));
        },
        () => !gone.has(name),
      ),
    );
    expect(started).toEqual(['a', 'b']);

    gone.add('c').add('e');
    finish.get('a')!();
    finish.get('b')!();
    await Promise.all(answers.slice(0, 2));
    await Promise.resolve();
    expect(started).toEqual(['a', 'b', 'd']);
    finish.get('d')!();
    expect(await Promise.all(answers)).toEqual(['a', 'b', null, 'd', null]);
  });
});
