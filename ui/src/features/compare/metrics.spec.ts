import { describe, expect, it } from 'vitest';
import { translate, type Translate } from '$lib/i18n';
import type { CompareResult } from '$lib/records';
import table from '../../../../tests/golden/common-compare-size.json';
import { commonCompareSize, compareInfoRows, similarityText } from './metrics';

const english: Translate = (key, values) => translate('en', key, values);
const size = (pair: number[] | null) => (pair ? { width: pair[0], height: pair[1] } : null);

const metrics: CompareResult = {
  similarity: 0.987,
  rms: 0.013,
  width_a: 4000,
  height_a: 3000,
  width_b: 1000,
  height_b: 1000,
  norm_width: 1000,
  norm_height: 1000,
};

describe('common compare size (the table the native pipeline is tested with)', () => {
  it.each(table.map((row) => [JSON.stringify(row), row] as const))('%s', (_name, row) => {
    expect(commonCompareSize(size(row.a)!, size(row.b)!)).toEqual(size(row.size));
  });
});

describe('similarity texts', () => {
  it.each([
    [metrics, 'Similarity 98.7% / RMS 0.013', false],
    [{ ...metrics, similarity: 1, rms: 0 }, 'Similarity 100.0% / RMS 0.000', false],
    [{ ...metrics, similarity: 0, rms: 1 }, 'Similarity 0.0% / RMS 1.000', false],
    [{ ...metrics, similarity: 0.12345, rms: 0.87655 }, 'Similarity 12.3% / RMS 0.877', false],
    [null, 'Similarity --', false],
    [null, 'Similarity failed', true],
  ])('%o reads %s (failed: %s)', (given, text, failed) => {
    expect(similarityText(english, given, failed)).toBe(text);
  });

  it('lists the compare information rows', () => {
    expect(compareInfoRows(english, metrics, 'difference', 'a-only')).toEqual([
      ['Similarity', '98.7%'],
      ['RMS', '0.013'],
      ['Normalized size', '1000 × 1000'],
      ['A size', '4000 × 3000'],
      ['B size', '1000 × 1000'],
      ['Size difference', '3000×2000'],
      ['Basis', 'Difference'],
      ['Mode', 'A-only page'],
    ]);
  });
});
