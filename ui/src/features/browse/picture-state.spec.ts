import { beforeEach, describe, expect, it, vi } from 'vitest';
import type { ImageFailure } from '$lib/records';

// Images "load" at once with the size their URL asks for: the file is 4000 × 3000, a copy fits
// its box; jsdom loads no images.
const requested: string[] = [];
// The stored size of every file; 'missing' for a file that cannot be read.
const stored = vi.hoisted(() => ({ size: { width: 4000, height: 3000 } as { width: number; height: number } | null | 'missing' }));
// The reason the metadata gives for a picture that cannot be shown.
const reported = vi.hoisted(() => ({ failure: null as ImageFailure | null }));
// Files whose images do not load.
const failing = vi.hoisted(() => new Set<string>());
// While set, copies arrive only once it settles.
const copies = vi.hoisted(() => ({ arrive: null as Promise<void> | null }));
vi.mock('$lib/canvas', async (original) => ({
  ...(await original<typeof import('$lib/canvas')>()),
  loadImageWithReadability: async (path: string, buildUrl: (path: string) => string) => {
    const url = buildUrl(path);
    requested.push(url);
    if (failing.has(path)) throw new Error('Image load failed');
    const box = Number(new URL(url).searchParams.get('lumvexaFit') ?? 0);
    if (box && copies.arrive) await copies.arrive;
    const scale = box ? Math.min(1, box / 4000) : 1;
    return { image: { naturalWidth: 4000 * scale, naturalHeight: 3000 * scale } as HTMLImageElement, rgbReadable: true };
  },
}));
vi.mock('$lib/metadata-cache', () => ({
  reloadMetadata: async () => {
    if (stored.size === 'missing') throw new Error('Image path does not exist.');
    return stored.size ? { ...stored.size, format: 'JPEG', failure: null } : { width: 0, height: 0, format: '', failure: reported.failure };
  },
  storedSize: async () => (stored.size === 'missing' ? null : stored.size),
}));

const { COPY_NOTE_DELAY_MS, PictureState } = await import('./picture-state.svelte');

const URL_OF_FILE = 'asset://localhost/a/photo.jpg?lumvexaSig=s1';

async function loaded(canvas: { width: number; height: number }) {
  const picture = new PictureState();
  picture.setCanvasSize(canvas);
  expect(await picture.load(picture.beginLoad(), '/a/photo.jpg', URL_OF_FILE, 's1')).toBe(true);
  return picture;
}

beforeEach(() => {
  requested.length = 0;
  stored.size = { width: 4000, height: 3000 };
  failing.clear();
  reported.failure = null;
});

describe('the picture drawn', () => {
  // The URLs loaded are the copy's (its box) and the file's (null).
  it.each([
    ['a copy sized for the fitted picture', { width: 800, height: 600 }, { width: 4000, height: 3000 }, [1024], 1024],
    ['the file when the canvas is not measured', { width: 0, height: 0 }, { width: 4000, height: 3000 }, [null], 4000],
    ['the whole picture that the answer for a box it fits holds', { width: 5000, height: 4000 }, { width: 4000, height: 3000 }, [5120], 4000],
    ['the file when the stored size is unknown', { width: 800, height: 600 }, null, [1024, null], 4000],
  ])('is %s', async (_case, canvas, size, boxes, drawnWidth) => {
    stored.size = size;
    const picture = await loaded(canvas);
    expect(requested.map((url) => new URL(url).searchParams.get('lumvexaFit'))).toEqual(boxes.map((box) => box && String(box)));
    expect(picture.shown?.naturalWidth).toBe(drawnWidth);
    expect(picture.natural).toEqual({ naturalWidth: 4000, naturalHeight: 3000 });
    // Picking pixels needs no other source once the whole picture is drawn.
    picture.setInspecting(true);
    picture.syncSource();
    expect(requested).toHaveLength(drawnWidth === 4000 ? boxes.length : boxes.length + 1);
  });

  it('switches to a larger copy, then to the file, as the zoom needs more pixels, and to the file for picking', async () => {
    const picture = await loaded({ width: 800, height: 600 });
    // Steps of zoom in from the fit (a fifth of the file's size) and the width then drawn.
    const cases: [number, number][] = [
      [1, 1024],
      [2, 1792],
      [6, 2816],
      [10, 4000],
    ];
    let steps = 0;
    for (const [zoomSteps, width] of cases) {
      for (; steps < zoomSteps; steps++) picture.zoomIn();
      picture.syncSource();
      await vi.waitFor(() => expect(picture.shown?.naturalWidth, `${zoomSteps} steps`).toBe(width));
    }

    const picking = await loaded({ width: 800, height: 600 });
    picking.setInspecting(true);
    picking.syncSource();
    await vi.waitFor(() => expect(picking.shown?.naturalWidth).toBe(4000));
  });

  it('loads a neighbour ahead as its own load will ask for it', async () => {
    const picture = await loaded({ width: 800, height: 600 });
    picture.prefetch('/a/next.jpg', 'asset://localhost/a/next.jpg?lumvexaSig=s2', 's2');
    expect(requested.at(-1)).toBe('asset://localhost/a/next.jpg?lumvexaSig=s2&lumvexaFit=1024');
    const count = requested.length;
    await picture.load(picture.beginLoad(), '/a/next.jpg', 'asset://localhost/a/next.jpg?lumvexaSig=s2', 's2');
    expect(requested.length).toBe(count);
  });
});

describe('a copy that takes long', () => {
  it('is announced after COPY_NOTE_DELAY_MS, until it is drawn', async () => {
    vi.useFakeTimers();
    try {
      let arrive!: () => void;
      copies.arrive = new Promise((resolve) => (arrive = resolve));
      const picture = new PictureState();
      picture.setCanvasSize({ width: 800, height: 600 });
      const load = picture.load(picture.beginLoad(), '/a/photo.jpg', URL_OF_FILE, 's1');
      await vi.advanceTimersByTimeAsync(COPY_NOTE_DELAY_MS - 1);
      expect(picture.preparingCopy).toBe(false);
      await vi.advanceTimersByTimeAsync(1);
      expect(picture.preparingCopy).toBe(true);
      arrive();
      expect(await load).toBe(true);
      expect(picture.preparingCopy).toBe(false);
      expect(picture.shown?.naturalWidth).toBe(1024);
    } finally {
      copies.arrive = null;
      vi.useRealTimers();
    }
  });

  it('is not announced when it comes within the delay', async () => {
    vi.useFakeTimers();
    try {
      const picture = new PictureState();
      picture.setCanvasSize({ width: 800, height: 600 });
      expect(await picture.load(picture.beginLoad(), '/a/photo.jpg', URL_OF_FILE, 's1')).toBe(true);
      await vi.advanceTimersByTimeAsync(COPY_NOTE_DELAY_MS * 2);
      expect(picture.preparingCopy).toBe(false);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe('a file that fails to load', () => {
  const tooLarge: ImageFailure = { kind: 'too_large', width: 20000, height: 20000, limit_megapixels: 256 };
  const notReadable: ImageFailure = { kind: 'not_readable', width: 0, height: 0, limit_megapixels: 256 };
  const damaged: ImageFailure = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };
  it.each([
    ['damaged when its metadata gives no reason', true, null, null, 'damaged'],
    ['not readable without metadata', true, 'missing', null, 'not_readable'],
    ['too large as its metadata says', true, null, tooLarge, 'too_large'],
    ['not readable as its metadata says', true, null, notReadable, 'not_readable'],
    // The page draws a part of a damaged file, or nothing, and calls it loaded.
    ['damaged as its metadata says, though the page loaded it', false, null, damaged, 'damaged'],
  ] as const)('takes the place of the picture shown before: %s', async (_case, fails, size, failure, kind) => {
    const picture = await loaded({ width: 800, height: 600 });
    if (fails) failing.add('/a/broken.jpg');
    stored.size = size;
    reported.failure = failure;
    expect(await picture.load(picture.beginLoad(), '/a/broken.jpg', 'asset://localhost/a/broken.jpg', 's2')).toBe(false);
    expect(picture.shown).toBeNull();
    expect(picture.natural).toBeNull();
    expect(picture.loading).toBe(false);
    expect(picture.failure?.path).toBe('/a/broken.jpg');
    expect(picture.failure?.failure).toEqual(failure ?? expect.objectContaining({ kind }));

    stored.size = { width: 4000, height: 3000 };
    expect(await picture.load(picture.beginLoad(), '/a/photo.jpg', URL_OF_FILE, 's1')).toBe(true);
    expect(picture.failure).toBeNull();
    picture.clear();
    expect(picture.failure).toBeNull();
  });

  it('lets a newer load win over a failure that comes late', async () => {
    const picture = await loaded({ width: 800, height: 600 });
    failing.add('/a/broken.jpg');
    const stale = picture.load(picture.beginLoad(), '/a/broken.jpg', 'asset://localhost/a/broken.jpg', 's2');
    const newer = picture.load(picture.beginLoad(), '/a/photo.jpg', URL_OF_FILE, 's1');
    expect(await stale).toBe(false);
    expect(await newer).toBe(true);
    expect(picture.failure).toBeNull();
    expect(picture.shown).not.toBeNull();
  });
});

describe('decoded images', () => {
  it('of whole files are let go once another file is shown, while copies stay', async () => {
    // An unmeasured canvas draws whole files.
    const picture = await loaded({ width: 0, height: 0 });
    await picture.load(picture.beginLoad(), '/a/next.jpg', 'asset://localhost/a/next.jpg?lumvexaSig=s2', 's2');
    await picture.load(picture.beginLoad(), '/a/photo.jpg', URL_OF_FILE, 's1');
    expect(requested.filter((url) => url === URL_OF_FILE)).toHaveLength(2);

    const fitted = await loaded({ width: 800, height: 600 });
    const copies = requested.length;
    await fitted.load(fitted.beginLoad(), '/a/next.jpg', 'asset://localhost/a/next.jpg?lumvexaSig=s2', 's2');
    await fitted.load(fitted.beginLoad(), '/a/photo.jpg', URL_OF_FILE, 's1');
    expect(requested.length).toBe(copies + 1);
  });
});
