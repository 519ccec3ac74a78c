// Reads single pixels of an image through one reused 1 × 1 canvas made for frequent reads.

import { rgbHex, type Colour } from '$lib/canvas';

export class PixelSampler {
  #context: CanvasRenderingContext2D | null | undefined;

  #ensureContext(): CanvasRenderingContext2D | null {
    if (this.#context === undefined) {
      const canvas = document.createElement('canvas');
      canvas.width = 1;
      canvas.height = 1;
      this.#context = canvas.getContext('2d', { willReadFrequently: true });
    }
    return this.#context;
  }

  /** The colour of pixel (x, y) of `image`, alpha ignored; null when it cannot be read. */
  read(image: CanvasImageSource, x: number, y: number): Colour | null {
    const context = this.#ensureContext();
    if (!context) return null;
    try {
      context.clearRect(0, 0, 1, 1);
      context.imageSmoothingEnabled = false;
      context.drawImage(image, x, y, 1, 1, 0, 0, 1, 1);
      const [r, g, b] = context.getImageData(0, 0, 1, 1).data;
      return { r, g, b, hex: rgbHex(r, g, b) };
    } catch {
      return null;
    }
  }

  /** Whether the page may read the image's pixels: its centre pixel reads back. */
  readable(image: HTMLImageElement): boolean {
    if (image.naturalWidth <= 0 || image.naturalHeight <= 0) return false;
    return this.read(image, Math.floor(image.naturalWidth / 2), Math.floor(image.naturalHeight / 2)) !== null;
  }
}

/** The page's one sampler. */
export const pageSampler = new PixelSampler();
