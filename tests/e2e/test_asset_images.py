"""Local images in the page: asset:// URLs with every path segment percent-encoded and a content
signature in the query, drawn to a canvas whose pixels stay readable; other files are refused."""

import pathlib
import shutil
import struct
import tempfile
import zlib

from harness import AppTestCase, main


def png(pixels):
    """A PNG of one row of RGB pixels."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", len(pixels), 1, 8, 2, 0, 0, 0)
    row = b"\0" + b"".join(bytes(p) for p in pixels)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(row)) + chunk(b"IEND", b"")


# Loads the path through the asset scheme as the interface does, draws it and reads pixel (1, 0).
LOAD_AND_READ = """
const [path, signature] = arguments;
const url = 'asset://localhost/' + path.split('/').slice(1).map(encodeURIComponent).join('/') +
  (signature ? '?lumvexaSig=' + encodeURIComponent(signature) : '');
const image = new Image();
image.crossOrigin = 'anonymous';
image.onerror = () => done({ loaded: false, url });
image.onload = () => {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  let readable = true;
  try { canvas.toDataURL('image/png'); } catch { readable = false; }
  let pixel = null;
  try { pixel = Array.from(context.getImageData(1, 0, 1, 1).data); } catch {}
  done({ loaded: true, url, readable, pixel, width: image.naturalWidth });
};
image.src = url;
"""

class AssetImages(AppTestCase):
    def setUp(self):
        root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-assets-"))
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        self.dir = root / "photos 2026" / "子目录 #1"
        self.dir.mkdir(parents=True)

    def test_images_load_and_stay_readable(self):
        app = self.start_app()
        image = png([(255, 0, 0), (0, 128, 255)])
        cases = [
            ("plain.png", ""),
            ("holiday photo.png", "file-id-v2:/p/holiday photo.png::42:1700000000000000000:0:false"),
            ("#1 50% off.png", "sig with spaces/and:colons"),
            ("猫 照片.PNG", "file-id-v2:/照片/猫.png:/目标/猫.png:7:1:2:true"),
            ("a?b&c=d.png", ""),
        ]
        for name, signature in cases:
            with self.subTest(name=name):
                path = self.dir / name
                path.write_bytes(image)
                answer = app.driver.execute_async(LOAD_AND_READ, str(path), signature)
                self.assertTrue(answer["loaded"], answer["url"])
                self.assertEqual(answer["width"], 2)
                self.assertTrue(answer["readable"])
                self.assertEqual(answer["pixel"], [0, 128, 255, 255])

    def test_other_files_are_refused(self):
        app = self.start_app()
        (self.dir / "notes.txt").write_text("not an image")
        (self.dir / "empty.png").write_bytes(b"")
        (self.dir / ".hidden.png").write_bytes(png([(1, 2, 3), (4, 5, 6)]))
        for name in ("notes.txt", "empty.png", ".hidden.png", "missing.png"):
            with self.subTest(name=name):
                self.assertFalse(app.driver.execute_async(LOAD_AND_READ, str(self.dir / name), "")["loaded"])


if __name__ == "__main__":
    main()
