// A failure reaches the user through `reportError` or is dropped on purpose through `bestEffort`;
// these two alone write to the console. Specs may quiet it, so they are not read.
import { describe, expect, it } from 'vitest';

const OWNERS = ['/src/lib/best-effort.ts', '/src/lib/report-error.ts'];

const sources = import.meta.glob<string>(['/src/**/*.{ts,svelte}', '!/src/**/*.spec.ts'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

/** "<file>:<line>" of every use of the console in `text`. */
function consoleUses(file: string, text: string): string[] {
  return text.split('\n').flatMap((line, index) => (line.includes('console.') ? [`${file}:${index + 1}`] : []));
}

describe('the console', () => {
  it('is written by the owners of failures only', () => {
    for (const owner of OWNERS) expect(consoleUses(owner, sources[owner] ?? '')).not.toEqual([]);
    const elsewhere = Object.entries(sources)
      .filter(([file]) => !OWNERS.includes(file))
      .flatMap(([file, text]) => consoleUses(file, text));
    expect(elsewhere).toEqual([]);
  });
});
