// Automation of pins: a pin of an image file, of the clipboard, or of what a workspace shows.
import { tick } from 'svelte';
import { bestEffort } from '$lib/best-effort';
import { invoke } from '$lib/host';
import { fileName } from '$lib/paths';
import { showWindowUnfocused } from '$lib/windows';
import type { PinSession } from '$lib/records';
import type { AutomationHandler, RequestOf } from '../automation/handler';
import { pinImageFile, type PinOptions } from './openers';

type PinRequest = RequestOf<'pin'>;

/**
 * Where a view's picture stands for a pin of what it shows: drawn and ready, still on its way
 * (loading, or not yet drawn at the view's size), or why there is none.
 */
export type PinSourceState = 'ready' | 'pending' | { problem: string };

/** How long a pin waits for its view's picture; the tool waits 15 s for the answer. */
export const PIN_SOURCE_DEADLINE_MS = 10_000;
/** A hidden page draws no frames: the wait looks again after this at the latest. */
const LOOK_AGAIN_MS = 100;

/** What a pin request asks of the workspaces whose current image it pins. */
export interface PinSourceViews {
  /** The mounted Browse view: what it pins comes from its canvas. */
  browseView?: {
    /** Where its picture stands; asking starts showing the current picture when it is not yet. */
    pinSource(): PinSourceState;
    /** The new pin, or null when nothing was pinned. */
    pinCurrentView(options: PinOptions): Promise<PinSession | null>;
  };
  compare?: {
    /** Pins pane A for "compare-a", else pane B; null when nothing was pinned. */
    pinCurrentSource(source: string, options: PinOptions): Promise<PinSession | null>;
  };
  board?: { firstImagePath(): string | null };
}

function pinOptionsOf(request: PinRequest, maxEdge: number): PinOptions {
  return {
    position: request.position,
    size: request.size ?? null,
    opacity: request.opacity,
    alwaysOnTop: request.always_on_top,
    focus: request.focus !== false,
    maxEdge,
  };
}

function nextFrame(): Promise<void> {
  return new Promise((resolve) => {
    const timer = setTimeout(resolve, LOOK_AGAIN_MS);
    requestAnimationFrame(() => {
      clearTimeout(timer);
      resolve();
    });
  });
}

/**
 * Waits until the view named `name` has its picture ready, after every interface update and frame;
 * fails with why it has none, or once the deadline passed while it was still on its way. A hidden
 * page lays out and draws nothing: the main window shows meanwhile, beneath the window in use,
 * until the pin takes over.
 */
async function waitForPinSource(name: string, source: () => PinSourceState): Promise<void> {
  const deadline = performance.now() + PIN_SOURCE_DEADLINE_MS;
  for (;;) {
    const state = source();
    if (state === 'ready') return;
    if (state !== 'pending') throw new Error(state.problem);
    if (performance.now() >= deadline) throw new Error(`${name} did not show its picture within ${PIN_SOURCE_DEADLINE_MS / 1000} s`);
    if (document.visibilityState === 'hidden') await bestEffort(showWindowUnfocused(), 'a page left hidden waits until the deadline');
    await tick();
    await nextFrame();
  }
}

export const openPin: AutomationHandler<PinRequest, PinSourceViews> = {
  workspace: () => 'pin',
  ownWindow: true,
  async run(request, page) {
    const options = pinOptionsOf(request, page.pinMaxEdge());
    if (request.image) {
      await pinImageFile(request.image, fileName(request.image), 'single', options);
      return { message: 'Pinned image in Lumvexa.', metrics: { image: request.image } };
    }
    if (request.clipboard) {
      const path = await bestEffort(invoke('save_clipboard_image_to_temp'), 'a clipboard that cannot be saved counts as holding no image');
      if (!path) throw new Error('No clipboard image was available to pin');
      await pinImageFile(path, fileName(path), 'single', options);
      return { message: 'Pinned clipboard image in Lumvexa.', metrics: { image: path } };
    }
    const source = request.source ?? 'browse';
    if (source === 'compare-a' || source === 'compare-b' || source === 'compare-result') {
      const compare = await page.open('compare');
      // A pane with nothing shown, or a pin window that failed, pins nothing; the view says why.
      if (!(await compare.pinCurrentSource(source, options))) throw new Error('Nothing in Folder Compare could be pinned');
      return { message: 'Pinned current Lumvexa compare view.', metrics: { source } };
    }
    if (source === 'free-compare') {
      const board = await page.open('board');
      const image = board.firstImagePath();
      if (!image) throw new Error('Free Compare has no image to pin');
      const session = await pinImageFile(image, fileName(image), 'free-compare', options);
      return {
        message: 'Pinned current Lumvexa Free Compare image.',
        metrics: { source, image, pin_id: session.pinId },
      };
    }
    const browse = await page.open('browseView');
    // A view that another request just hid or filled shows its picture a moment later.
    await waitForPinSource('Browse', () => browse.pinSource());
    if (!(await browse.pinCurrentView(options))) throw new Error('Nothing in Browse could be pinned');
    return { message: 'Pinned the current Lumvexa view.', metrics: { source } };
  },
};
