// Geometry and drawing shared by every image view. Sizes and positions are CSS pixels unless
// said otherwise.

export interface Size {
  width: number;
  height: number;
}

export interface Point {
  x: number;
  y: number;
}

export interface Rect extends Point, Size {}

/** Rotation is clockwise; the flips mirror across the screen's axes after rotating. */
export interface Transform {
  rotationDeg: 0 | 90 | 180 | 270;
  flippedHorizontal: boolean;
  flippedVertical: boolean;
}

export const IDENTITY_TRANSFORM: Transform = { rotationDeg: 0, flippedHorizontal: false, flippedVertical: false };

/** The canvas form of a 2D affine matrix: x' = a·x + c·y + e, y' = b·x + d·y + f. */
export interface Matrix2D {
  a: number;
  b: number;
  c: number;
  d: number;
  e: number;
  f: number;
}

export interface Colour {
  r: number;
  g: number;
  b: number;
  hex: string;
}

export interface PixelHit {
  x: number;
  y: number;
  relativeX: number;
  relativeY: number;
}

type Drawable = CanvasImageSource & { naturalWidth: number; naturalHeight: number };

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export function rgbHex(r: number, g: number, b: number): string {
  return '#' + [r, g, b].map((value) => value.toString(16).padStart(2, '0')).join('');
}

/** The scale that fits `content` into `container` less `margin`; 1 for empty sizes. */
export function fitScale(container: Size, content: Size, margin = 0): number {
  if (container.width <= 0 || container.height <= 0 || content.width <= 0 || content.height <= 0) return 1;
  return Math.min(
    Math.max(0, container.width - margin) / content.width,
    Math.max(0, container.height - margin) / content.height,
  );
}

/** The scale at which content of `size` covers `rect`. */
export const coverScale = (rect: Size, size: Size) => Math.max(rect.width / size.width, rect.height / size.height);

/** The displayed rectangle of `content` at `scale`, centred in `container` and moved by `pan`. */
export function centredRect(container: Size, content: Size, scale: number, pan: Point): Rect {
  const width = content.width * scale;
  const height = content.height * scale;
  return {
    x: (container.width - width) / 2 + pan.x,
    y: (container.height - height) / 2 + pan.y,
    width,
    height,
  };
}

/** Keeps a pan within half of the rectangle's overflow on each axis; 0 where nothing overflows. */
export function clampPan(pan: Point, container: Size, rect: Size): Point {
  const axis = (value: number, extent: number, containerExtent: number) => {
    const overflow = Math.max(0, (extent - containerExtent) / 2);
    return overflow > 0 ? clamp(value, -overflow, overflow) : 0;
  };
  return { x: axis(pan.x, rect.width, container.width), y: axis(pan.y, rect.height, container.height) };
}

/** The natural-size pixel under `point` in the displayed rectangle, or null outside it. */
export function pixelAt(point: Point, rect: Rect, natural: Size): PixelHit | null {
  if (rect.width <= 0 || rect.height <= 0 || natural.width <= 0 || natural.height <= 0) return null;
  const relativeX = (point.x - rect.x) / rect.width;
  const relativeY = (point.y - rect.y) / rect.height;
  if (!(relativeX >= 0 && relativeX < 1 && relativeY >= 0 && relativeY < 1)) return null;
  return {
    x: clamp(Math.floor(relativeX * natural.width), 0, natural.width - 1),
    y: clamp(Math.floor(relativeY * natural.height), 0, natural.height - 1),
    relativeX,
    relativeY,
  };
}

/** Device pixels per CSS pixel; 1 where the page does not say. */
export const pixelRatio = () => window.devicePixelRatio || 1;

/** The image's size as displayed: width and height swap for quarter turns. */
export function rotatedSize(image: { naturalWidth: number; naturalHeight: number } | null | undefined, transform: Transform): Size {
  if (!image) return { width: 1, height: 1 };
  const quarter = transform.rotationDeg % 180 !== 0;
  return quarter
    ? { width: image.naturalHeight, height: image.naturalWidth }
    : { width: image.naturalWidth, height: image.naturalHeight };
}

// Exact values for the four rotations, so that mapping pixels back lands on whole numbers.
const QUARTER_TURNS: Record<number, [cos: number, sin: number]> = { 0: [1, 0], 90: [0, 1], 180: [-1, 0], 270: [0, -1] };

/**
 * Maps image coordinates to the screen: the image's centre to the origin, scale, rotate
 * clockwise, mirror, then move to (cx, cy).
 */
export function drawMatrix(
  image: { naturalWidth: number; naturalHeight: number },
  cx: number,
  cy: number,
  scale: number,
  transform: Transform,
): Matrix2D {
  const degrees = ((transform.rotationDeg % 360) + 360) % 360;
  const radians = (degrees * Math.PI) / 180;
  const [cos, sin] = QUARTER_TURNS[degrees] ?? [Math.cos(radians), Math.sin(radians)];
  const fx = transform.flippedHorizontal ? -1 : 1;
  const fy = transform.flippedVertical ? -1 : 1;
  const a = fx * cos * scale;
  const c = -fx * sin * scale;
  const b = fy * sin * scale;
  const d = fy * cos * scale;
  const hw = image.naturalWidth / 2;
  const hh = image.naturalHeight / 2;
  return { a, b, c, d, e: cx - a * hw - c * hh, f: cy - b * hw - d * hh };
}

/** Applies a matrix to a point. */
export function applyMatrix(m: Matrix2D, point: Point): Point {
  return { x: m.a * point.x + m.c * point.y + m.e, y: m.b * point.x + m.d * point.y + m.f };
}

/** Maps a screen point back through the matrix (image coordinates, not floored); null when singular. */
export function invertMatrixPoint(m: Matrix2D, point: Point): Point | null {
  const det = m.a * m.d - m.b * m.c;
  if (det === 0) return null;
  const x = point.x - m.e;
  const y = point.y - m.f;
  return { x: (m.d * x - m.c * y) / det, y: (m.a * y - m.b * x) / det };
}

/**
 * Draws the image through `drawMatrix`, leaving the context as it was. `natural` is the size the
 * image stands for: a scaled-down copy is drawn as large as the file it was made from.
 */
export function drawTransformed(
  context: CanvasRenderingContext2D,
  image: Drawable,
  cx: number,
  cy: number,
  scale: number,
  transform: Transform,
  natural: { naturalWidth: number; naturalHeight: number } = image,
): void {
  const m = drawMatrix(natural, cx, cy, scale, transform);
  context.save();
  context.transform(m.a, m.b, m.c, m.d, m.e, m.f);
  context.drawImage(image, 0, 0, natural.naturalWidth, natural.naturalHeight);
  context.restore();
}

/** Outlines the image's rectangle in the theme's edge colour; nothing when the theme has none. */
export function drawEdgeBorder(context: CanvasRenderingContext2D, rect: Rect): void {
  const colour = getComputedStyle(document.documentElement).getPropertyValue('--image-edge-border').trim();
  if (!colour || colour === 'transparent') return;
  context.save();
  context.lineWidth = 1;
  context.strokeStyle = colour;
  context.strokeRect(rect.x, rect.y, rect.width, rect.height);
  context.restore();
}

/** Fills the rectangle with a checkerboard counted from its top-left corner. */
export function drawCheckerboard(
  context: CanvasRenderingContext2D,
  rect: Rect,
  cell = 8,
  light = '#ffffff',
  dark = '#e0e0e0',
): void {
  if (rect.width <= 0 || rect.height <= 0 || cell <= 0) return;
  context.save();
  context.beginPath();
  context.rect(rect.x, rect.y, rect.width, rect.height);
  context.clip();
  context.fillStyle = light;
  context.fillRect(rect.x, rect.y, rect.width, rect.height);
  context.fillStyle = dark;
  const columns = Math.ceil(rect.width / cell);
  const rows = Math.ceil(rect.height / cell);
  for (let j = 0; j < rows; j++) {
    for (let i = (j + 1) % 2; i < columns; i += 2) {
      context.fillRect(rect.x + i * cell, rect.y + j * cell, cell, cell);
    }
  }
  context.restore();
}

/** Loads an image element; `anonymous` keeps a canvas it is drawn into readable. */
export function loadImageElement(url: string, anonymous = false): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    if (anonymous) image.crossOrigin = 'anonymous';
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error('Image load failed'));
    image.src = url;
  });
}

/**
 * Whether the image's pixels can be read back from a canvas it was drawn into. The image is drawn
 * at its own size, which decodes it whole: the view's first draw of it then does not wait.
 */
export function isRgbReadable(image: HTMLImageElement | null | undefined): boolean {
  if (!image || image.naturalWidth <= 0 || image.naturalHeight <= 0) return false;
  try {
    const canvas = document.createElement('canvas');
    canvas.width = 1;
    canvas.height = 1;
    const context = canvas.getContext('2d');
    if (!context) return false;
    context.drawImage(image, 0, 0);
    canvas.toDataURL('image/png');
    return true;
  } catch {
    return false;
  }
}

export interface LoadedImage {
  image: HTMLImageElement;
  rgbReadable: boolean;
}

/**
 * Loads the image in anonymous cross-origin mode, falling back to a plain load, and reports
 * whether its pixels can be read.
 */
export async function loadImageWithReadability(
  path: string,
  buildUrl: (path: string) => string,
  readable: (image: HTMLImageElement) => boolean = isRgbReadable,
): Promise<LoadedImage> {
  const url = buildUrl(path);
  let image: HTMLImageElement;
  try {
    image = await loadImageElement(url, true);
  } catch {
    image = await loadImageElement(url, false);
  }
  return { image, rgbReadable: readable(image) };
}
