import { fireEvent, render, screen, within } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installFakeHost, type FakeHost } from '$lib/fake-host';
import type { FileIdentity } from '$lib/records';
import { newItemId } from './board-item';
import { BoardState, TOAST_MS } from './board-state.svelte';
import { boardFullscreenSession, tileFullscreenSession } from './board-sessions';
import FreeCompareBoard from './FreeCompareBoard.svelte';
import ConfirmDialog from '$lib/components/ConfirmDialog.svelte';
import { Confirmation } from '$lib/components/confirmation.svelte';

/** Identity answers that the test releases by path, in any order. */
function identities() {
  const waiting = new Map<string, { resolve: (value: FileIdentity) => void; reject: (error: Error) => void }[]>();
  const handler = (args: Record<string, unknown>) =>
    new Promise<FileIdentity>((resolve, reject) => {
      const path = args.path as string;
      waiting.set(path, [...(waiting.get(path) ?? []), { resolve, reject }]);
    });
  const take = (path: string) => {
    const [first, ...rest] = waiting.get(path) ?? [];
    if (!first) throw new Error(`no identity request for ${path}`);
    waiting.set(path, rest);
    return first;
  };
  return {
    handler,
    resolve: (path: string, signature = `sig:${path}`) =>
      take(path).resolve({
        path,
        file_size: 10,
        modified: 'today',
        modified_unix_nanos: '1',
        content_signature: signature,
        is_symlink: false,
        symlink_target_path: null,
      }),
    reject: (path: string) => take(path).reject(new Error('Image path does not exist.')),
  };
}

/** Tells every observed canvas its new size. */
let measured: ((width: number, height: number) => void)[] = [];
/** Canvases are measured as soon as they are observed; a test may hold that back. */
let measureAtOnce = true;
const resizeCanvases = (width: number, height: number) => measured.forEach((measure) => measure(width, height));

/** The URLs of the images the page asked for, decoded, in order. */
let imageRequests: string[] = [];

/** Images load at once at 100 x 100; tile canvases measure 418 x 218. */
function fakeBrowser() {
  measured = [];
  measureAtOnce = true;
  imageRequests = [];
  class FakeImage {
    naturalWidth = 100;
    naturalHeight = 100;
    crossOrigin: string | null = null;
    onload: (() => void) | null = null;
    onerror: (() => void) | null = null;
    set src(url: string) {
      imageRequests.push(decodeURIComponent(url));
      queueMicrotask(() => this.onload?.());
    }
  }
  class FakeResizeObserver {
    #callback: ResizeObserverCallback;
    constructor(callback: ResizeObserverCallback) {
      this.#callback = callback;
    }
    observe(target: Element) {
      const measure = (width: number, height: number) =>
        this.#callback([{ target, contentRect: { width, height } } as unknown as ResizeObserverEntry], this as unknown as ResizeObserver);
      measured.push(measure);
      if (measureAtOnce) queueMicrotask(() => measure(418, 218));
    }
    unobserve() {}
    disconnect() {}
  }
  const context = new Proxy({}, { get: (_target, name) => (name === 'getTransform' ? undefined : () => {}), set: () => true });
  vi.stubGlobal('Image', FakeImage);
  vi.stubGlobal('ResizeObserver', FakeResizeObserver);
  vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(context as CanvasRenderingContext2D);
  vi.spyOn(HTMLCanvasElement.prototype, 'toDataURL').mockReturnValue('data:,');
}

// Rendering nine tiles takes a while on a busy machine.
vi.setConfig({ testTimeout: 30_000 });

let host: FakeHost;
let ids: ReturnType<typeof identities>;

beforeEach(() => {
  vi.useFakeTimers();
  ids = identities();
  host = installFakeHost({ get_file_identity: ids.handler });
  fakeBrowser();
});

afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
  delete window.lumvexaHost;
});

const settle = () => vi.advanceTimersByTimeAsync(0);
const tiles = () => screen.queryAllByRole('group');
const badges = () => tiles().map((tile) => tile.querySelector('.scale-badge')!.textContent);

const confirmation = new Confirmation();

function mount(board = new BoardState(() => 480, vi.fn())) {
  render(FreeCompareBoard, { props: { board, confirmation, renderVersion: 0 } });
  return board;
}

async function readyBoard(paths: string[], board = mount()) {
  board.addPaths(paths);
  await settle();
  for (const path of paths) ids.resolve(path);
  await settle();
  return board;
}

describe('given more paths than places', () => {
  it('takes the first nine in order, shows the limit toast for 2.6 s and counts 9/9', async () => {
    const board = mount();
    const paths = Array.from({ length: 12 }, (_, i) => `/photos/${i + 1}.jpg`);
    board.addPaths(paths);
    await settle();

    expect(tiles().map((tile) => tile.getAttribute('aria-label'))).toEqual(paths.slice(0, 9).map((p) => p.slice(8)));
    expect(host.callsOf('get_file_identity').map((args) => args.path)).toEqual(paths.slice(0, 9));
    expect(screen.getByText('9/9')).toBeTruthy();
    const toast = 'Free Compare supports up to 9 images. Extra images were ignored.';
    expect(screen.getByRole('status').textContent?.trim()).toBe(toast);
    await vi.advanceTimersByTimeAsync(TOAST_MS - 10);
    expect(screen.queryByText(toast)).toBeTruthy();
    await vi.advanceTimersByTimeAsync(10);
    expect(screen.queryByText(toast)).toBeNull();
  });

  it('at capacity only shows the toast; a tile can still be replaced', async () => {
    const board = mount();
    board.addPaths(Array.from({ length: 9 }, (_, i) => `/a/${i}.png`));
    await settle();
    const before = board.items.map((item) => item.id);
    board.addPaths(['/a/extra.png']);
    await settle();
    expect(board.items.map((item) => item.id)).toEqual(before);
    expect(host.callsOf('get_file_identity')).toHaveLength(9);
    expect(screen.getByRole('status').textContent).toContain('up to 9 images');

    board.replaceItem(before[4], '/b/new.png');
    await settle();
    expect(board.items[4]).toMatchObject({ id: before[4], filename: 'new.png', status: 'loading' });
  });

  it('does nothing for an empty list', async () => {
    const board = mount();
    board.addPaths([]);
    await settle();
    expect(screen.queryByRole('status')).toBeNull();
    expect(screen.getByText('0/9')).toBeTruthy();
    expect(board.lastFolder).toBe('');
  });
});

describe('given identities that answer late', () => {
  it('drops answers for a replaced or removed tile and answers out of order', async () => {
    const board = mount();
    board.addPaths(['/x/a.png', '/x/b.png', '/x/c.png']);
    await settle();
    const [a, b, c] = board.items.map((item) => item.id);
    board.replaceItem(a, '/y/a2.png');
    board.removeItem(c);
    await settle();

    ids.resolve('/x/b.png');
    ids.resolve('/y/a2.png');
    ids.resolve('/x/a.png', 'stale');
    ids.reject('/x/c.png');
    await settle();

    expect(board.items.map(({ id, status, displayUrl }) => ({ id, status, displayUrl }))).toEqual([
      { id: a, status: 'ready', displayUrl: 'asset://localhost/y/a2.png?lumvexaSig=sig%3A%2Fy%2Fa2.png' },
      { id: b, status: 'ready', displayUrl: 'asset://localhost/x/b.png?lumvexaSig=sig%3A%2Fx%2Fb.png' },
    ]);
    expect(board.items[0].metadata).toMatchObject({ path: '/y/a2.png', file_size: 10, width: 0, format: '' });
  });

  it('keeps the latest request when the same path is put into a tile again', async () => {
    const board = mount();
    board.addPaths(['/x/a.png']);
    await settle();
    board.replaceItem(board.items[0].id, '/x/a.png');
    await settle();
    ids.resolve('/x/a.png', 'old');
    await settle();
    expect(board.items[0].status).toBe('loading');
    ids.reject('/x/a.png');
    await settle();
    expect(board.items[0].status).toBe('error');
  });

  it('shows the error overlay with a replace button when the identity fails', async () => {
    const board = mount();
    board.addPaths(['/x/<img src=x onerror=alert(1)>.png', '/x/good.png']);
    await settle();
    ids.reject('/x/<img src=x onerror=alert(1)>.png');
    ids.resolve('/x/good.png');
    await settle();

    const [bad, good] = tiles();
    const alert = within(bad).getByRole('alert');
    expect(alert.textContent).toContain('Cannot show <img src=x onerror=alert(1)>.png');
    expect(alert.textContent).toContain('Cannot be read');
    expect(bad.querySelector('img')).toBeNull();
    expect(within(good).queryByRole('alert')).toBeNull();
    expect(board.firstImagePath()).toBe('/x/<img src=x onerror=alert(1)>.png');

    host.calls.length = 0;
    const picked = installFakeHost({
      get_file_identity: ids.handler,
      'dialog:open': () => '/z/fixed.png',
      register_security_scoped_path: () => null,
    });
    await fireEvent.click(within(alert).getByRole('button', { name: 'Replace image' }));
    await settle();
    expect(picked.callsOf('get_file_identity')).toEqual([{ path: '/z/fixed.png' }]);
    expect(board.items[0].filename).toBe('fixed.png');
    expect(board.lastFolder).toBe('/z');
  });
});

describe('pictures that cannot be shown', () => {
  const damaged = { kind: 'damaged', width: 0, height: 0, limit_megapixels: 256 };
  const tooLarge = { kind: 'too_large', width: 20000, height: 20000, limit_megapixels: 256 };

  it('say why on their tiles, as the native side or the page found, and answer their verdicts', async () => {
    // The page draws something of every file; the native side knows better of two of them, the
    // damaged one only once the decode of what the tile loads has told.
    const failures: Record<string, unknown> = { '/v/damaged.png': damaged, '/v/large.png': tooLarge };
    const decoded = (path: string) => imageRequests.some((url) => url.includes(path));
    const failure = (path: string) => (path !== '/v/damaged.png' || decoded(path) ? (failures[path] ?? null) : null);
    host = installFakeHost({ get_file_identity: ids.handler, get_metadata: ({ path }) => ({ path, failure: failure(path as string) }) });
    // The tiles are laid out after the identities are in, so their loads start late.
    measureAtOnce = false;
    const board = mount();
    const paths = ['/v/damaged.png', '/v/large.png', '/v/fine.png', '/v/gone.png'];
    board.addPaths(paths);
    const verdicts = board.verdicts(paths);
    await settle();
    for (const path of paths.slice(0, 3)) ids.resolve(path);
    ids.reject('/v/gone.png');
    await settle();
    resizeCanvases(418, 218);
    await settle();

    expect(await Promise.all(verdicts)).toEqual([damaged, tooLarge, null, expect.objectContaining({ kind: 'not_readable' })]);
    const notes = tiles().map((tile) => {
      const note = within(tile).queryByRole('alert');
      return note && [note.querySelector('strong')?.textContent, note.querySelector('span')?.textContent];
    });
    expect(notes).toEqual([
      ['Cannot show damaged.png', 'Cannot be decoded'],
      ['Cannot show large.png', '20000 × 20000 is larger than the 256-megapixel limit'],
      null,
      ['Cannot show gone.png', 'Cannot be read'],
    ]);
    expect(board.items.map((item) => item.status)).toEqual(['error', 'error', 'ready', 'error']);

    // A picture the page cannot load of a file that decodes natively is damaged.
    board.imageLoadFailed(board.items[2].id);
    await settle();
    expect([board.items[2].status, board.items[2].failure?.kind]).toEqual(['error', 'damaged']);
    // A removed item's verdict no longer waits.
    board.addPaths(['/v/later.png']);
    const later = board.verdicts(['/v/later.png'])[0];
    board.removeItem(board.items[4].id);
    expect(await later).toBeNull();
  });

  it('tell a pin of a tile that fails, or shows nothing', async () => {
    const reportError = vi.fn();
    const board = new BoardState(() => 480, reportError);
    const canvas = document.createElement('canvas');
    Object.defineProperties(canvas, { clientWidth: { value: 100 }, clientHeight: { value: 100 } });
    installFakeHost({
      save_pin_snapshot: () => {
        throw new Error('disk full');
      },
    });
    await board.pinTile(canvas, { x: 0, y: 0, width: 100, height: 100 }, 'a.png');
    expect(reportError).toHaveBeenCalledWith(expect.anything(), 'pin.errorCreate');
    await board.pinTile(canvas, { x: 200, y: 0, width: 100, height: 100 }, 'a.png');
    expect(board.toast?.key).toBe('pin.errorNoVisibleContent');
  });
});

describe('board-wide view commands', () => {
  it('reach the tiles on the board once their images are there, not images added later or failed', async () => {
    const board = await readyBoard(['/v/a.png']);
    board.addPaths(['/v/loading.png', '/v/failing.png']);
    await settle();
    expect(badges()).toEqual(['200%', '100%', '100%']);

    await fireEvent.click(screen.getByRole('button', { name: 'Zoom all in' }));
    board.addPaths(['/v/later.png']);
    await settle();
    expect(badges()).toEqual(['230%', '100%', '100%', '100%']);
    ids.reject('/v/failing.png');
    ids.resolve('/v/loading.png');
    ids.resolve('/v/later.png');
    await settle();
    expect(badges()).toEqual(['230%', '230%', '100%', '200%']);

    // Images handed over with a view, as automation does, open at that view.
    board.replacePaths(['/v/b.png', '/v/c.png']);
    board.applyView('actual');
    await settle();
    ids.resolve('/v/c.png');
    ids.resolve('/v/b.png');
    await settle();
    expect(badges()).toEqual(['100%', '100%']);

    // The board's view is mounted again after the command: its new tiles take it once.
    board.applyView('fit');
    document.body.innerHTML = '';
    mount(board);
    await settle();
    expect(badges()).toEqual(['200%', '200%']);
    board.applyView('zoom-in');
    board.applyView(null);
    await settle();
    expect(badges()).toEqual(['200%', '200%']);
  });

  it('keep a board-wide actual size while their canvases change size, until the view is changed', async () => {
    const board = await readyBoard(['/r/a.png']);
    board.applyView('actual');
    await settle();
    expect(badges()).toEqual(['100%']);
    resizeCanvases(40, 40);
    await settle();
    expect(badges()).toEqual(['100%']);

    await fireEvent.click(screen.getByRole('button', { name: 'Zoom all in' }));
    await settle();
    expect(badges()).toEqual(['115%']);
    resizeCanvases(80, 80);
    await settle();
    expect(badges()).not.toEqual(['100%']);
  });

  it('moves every other ready tile by the pointer movement in sync pan mode', async () => {
    const board = await readyBoard(['/s/a.png', '/s/b.png']);
    board.addPaths(['/s/loading.png']);
    await settle();
    board.setSyncPan(true);
    // Six steps: 100 px at fit scale 2 grows to 463 px, overflowing 418 x 218 by 22 and 122 px on each side.
    for (let step = 0; step < 6; step++) {
      board.issueView('zoom-in');
      await settle();
    }

    const canvas = tiles()[0].querySelector('canvas')!;
    await fireEvent.pointerDown(canvas, { button: 0, clientX: 100, clientY: 100 });
    await fireEvent.pointerMove(canvas, { clientX: 130, clientY: 90 });
    await settle();
    expect(board.items.map((item) => [Math.round(item.viewport.panX), item.viewport.panY])).toEqual([
      [22, -10],
      [22, -10],
      [0, 0],
    ]);
    await fireEvent.pointerUp(window);
    await fireEvent.wheel(canvas, { deltaY: -1 });
    await settle();
    expect(board.items[0].viewport.zoom).toBeCloseTo(1.15 ** 6, 10);
  });
});

describe('clearing', () => {
  it('asks first; declining keeps everything and accepting empties the board and ends the modes', async () => {
    const board = await readyBoard(['/c/a.png', '/c/b.png']);
    render(ConfirmDialog, { confirmation });
    board.togglePickPixel();
    const answer = async (label: string) => {
      const toolbar = screen.getAllByRole('button', { name: 'Clear' })[0];
      await fireEvent.click(toolbar);
      const dialog = await screen.findByRole('dialog', { name: 'Clear all images in Free Compare?' });
      await fireEvent.click(within(dialog).getByRole('button', { name: label }));
      await vi.waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    };
    await answer('Cancel');
    expect(board.count).toBe(2);
    expect(board.mode).toBe('pick-pixel');

    await answer('Clear');
    expect(board.count).toBe(0);
    expect(board.mode).toBe('none');
    expect(screen.getByText('Click to add images to Free Compare')).toBeTruthy();
    expect((screen.getByRole('button', { name: 'Clear' }) as HTMLButtonElement).disabled).toBe(true);
  });

  it('replacePaths with an empty list empties the board and switches both modes off', async () => {
    const board = await readyBoard(['/c/a.png']);
    board.setSyncPan(true);
    board.replacePaths([]);
    expect([board.count, board.mode, board.firstImagePath()]).toEqual([0, 'none', null]);
  });
});

describe('modes', () => {
  it('sync pan shows its toast when switched on only, and the two modes exclude each other', async () => {
    const board = await readyBoard(['/m/a.png']);
    await fireEvent.click(screen.getByRole('button', { name: 'Pick pixels: move over an image to inspect coordinates, RGB, and HEX' }));
    expect(board.mode).toBe('pick-pixel');
    const sync = screen.getByRole('button', { name: 'Sync pan: drag any image to move all images together' });
    await fireEvent.click(sync);
    expect(board.mode).toBe('sync-pan');
    expect(screen.getByRole('status').textContent).toContain('Sync pan is on');
    await vi.advanceTimersByTimeAsync(TOAST_MS);
    await fireEvent.click(sync);
    expect(board.mode).toBe('none');
    expect(screen.queryByRole('status')).toBeNull();
  });
});

describe('newItemId', () => {
  it('uses the random UUID of the page, else a time and random fallback', () => {
    expect(newItemId()).toMatch(/^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/);
    vi.stubGlobal('crypto', {});
    expect(newItemId()).toMatch(/^multi-\d+-[0-9a-f]+$/);
  });
});

describe('full-screen sessions', () => {
  it('hold the ready images only; a tile opens at the first image with its path', async () => {
    const board = await readyBoard(['/f/a.png', '/f/b.png', '/f/a.png']);
    board.addPaths(['/f/broken.png']);
    await settle();
    ids.reject('/f/broken.png');
    await settle();
    const [, , second] = board.items;

    const single = tileFullscreenSession(board.items, second.id, 640)!;
    expect(single.images.map((image) => image.path)).toEqual(['/f/a.png', '/f/b.png', '/f/a.png']);
    expect(single).toMatchObject({ currentIndex: 0, mode: 'manual', running: false, simple: true, pinMaxEdge: 640 });
    expect(single.images[1]).toEqual({
      path: '/f/b.png',
      filename: 'b.png',
      file_size: 10,
      modified: 'today',
      modified_unix_nanos: '1',
      content_signature: 'sig:/f/b.png',
    });
    expect(boardFullscreenSession(board.items)!.items.map((item) => item.path)).toEqual(['/f/a.png', '/f/b.png', '/f/a.png']);
    expect(boardFullscreenSession([])).toBeNull();
  });

  it('are reported when their viewer cannot open', async () => {
    const reportError = vi.fn();
    // The fake host makes no windows.
    const board = await readyBoard(['/f/a.png'], mount(new BoardState(() => 480, reportError)));
    await board.openFullscreen(board.items[0].id);
    await board.openAllFullscreen();
    expect(reportError.mock.calls).toEqual([
      [expect.any(Error), 'viewer.openFailed'],
      [expect.any(Error), 'viewer.openFailed'],
    ]);
  });
});
