// The common compare size and the texts of the similarity figures.

import type { Size } from '$lib/canvas';
import { formatDimensions } from '$lib/format';
import type { TextKey, Translate } from '$lib/i18n';
import type { CompareMode, CompareResult } from '$lib/records';
import type { PageMode } from '../settings/settings-state.svelte';

export const COMPARE_MAX_SIDE = 1600;
// The native pipeline counts pixels in 32 bits, saturating; counting alike keeps both sides agreeing.
const PIXEL_COUNT_LIMIT = 0xffffffff;

const pixels = (size: Size) => Math.min(size.width * size.height, PIXEL_COUNT_LIMIT);

/**
 * The size both images are compared and composed at, the same rule as the native pipeline's: the
 * one with fewer pixels (A on a tie), its longer side brought down to 1600, fractions dropped, at
 * least 1. Null when either image has no pixels.
 */
export function commonCompareSize(a: Size, b: Size): Size | null {
  const pixelsA = pixels(a);
  const pixelsB = pixels(b);
  if (pixelsA === 0 || pixelsB === 0) return null;
  const size = pixelsB < pixelsA ? b : a;
  const longer = Math.max(size.width, size.height);
  if (longer <= COMPARE_MAX_SIDE) return { width: size.width, height: size.height };
  const scale = COMPARE_MAX_SIDE / longer;
  const scaled = (side: number) => Math.max(1, Math.floor(side * scale));
  return { width: scaled(size.width), height: scaled(size.height) };
}

export const percentText = (similarity: number) => `${(similarity * 100).toFixed(1)}%`;
export const rmsText = (rms: number) => rms.toFixed(3);

/** "Similarity 98.7% / RMS 0.013"; without metrics "Similarity --", or "Similarity failed" when the comparison `failed`. */
export function similarityText(t: Translate, metrics: CompareResult | null, failed = false): string {
  const label = t('compare.similarity');
  if (failed) return `${label} ${t('compare.similarityFailed')}`;
  if (!metrics) return `${label} ${t('compare.similarityEmpty')}`;
  return `${label} ${percentText(metrics.similarity)} / RMS ${rmsText(metrics.rms)}`;
}

export const COMPARE_MODE_KEYS: Record<CompareMode, TextKey> = {
  'side-by-side': 'compare.mode.sideBySide',
  difference: 'compare.mode.difference',
  overlay: 'compare.mode.overlay',
};

const PAGE_MODE_KEYS: Record<PageMode, TextKey> = {
  sync: 'compare.pageMode.sync',
  'a-only': 'compare.pageMode.aOnly',
  'b-only': 'compare.pageMode.bOnly',
};

/** The rows of the compare information popup, as [label, value]. */
export function compareInfoRows(
  t: Translate,
  metrics: CompareResult,
  compareMode: CompareMode,
  pageMode: PageMode,
): [string, string][] {
  return [
    [t('compare.similarity'), percentText(metrics.similarity)],
    [t('compareInfo.rms'), rmsText(metrics.rms)],
    [t('compareInfo.normalizedSize'), formatDimensions(metrics.norm_width, metrics.norm_height)],
    [t('compareInfo.sizeA'), formatDimensions(metrics.width_a, metrics.height_a)],
    [t('compareInfo.sizeB'), formatDimensions(metrics.width_b, metrics.height_b)],
    [
      t('compareInfo.sizeDiff'),
      `${Math.abs(metrics.width_a - metrics.width_b)}×${Math.abs(metrics.height_a - metrics.height_b)}`,
    ],
    [t('compareInfo.basis'), t(COMPARE_MODE_KEYS[compareMode])],
    [t('compare.mode'), t(PAGE_MODE_KEYS[pageMode])],
  ];
}
