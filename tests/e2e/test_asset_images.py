"""Local images as the interface names them: asset:// URLs built in the page with every path segment
percent-encoded and the content signature as a query value, drawn to a canvas that stays readable."""

from harness import AppTestCase, main, write_png

# Builds the URL as the interface does, draws the image and reads a pixel back.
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
  done({ loaded: true, url, readable, pixel });
};
image.src = url;
"""


class AssetImages(AppTestCase):
    def test_names_and_signatures_load_and_stay_readable(self):
        app = self.start_app()
        folder = app.root / "photos 2026" / "子目录 #1"
        cases = [
            ("plain.png", ""),
            ("holiday photo.png", "file-id-v2:/p/holiday photo.png::42:1700000000000000000:0:false"),
            ("#1 50% off.png", "sig with spaces/and:colons"),
            ("猫 照片.PNG", "file-id-v2:/照片/猫.png:/目标/猫.png:7:1:2:true"),
            ("a?b&c=d (1)!.png", ""),
        ]
        for name, signature in cases:
            with self.subTest(name=name):
                path = write_png(folder / name, rgba=(0, 128, 255, 255))
                answer = app.driver.execute_async(LOAD_AND_READ, str(path), signature)
                self.assertTrue(answer["loaded"], answer["url"])
                self.assertTrue(answer["readable"])
                self.assertEqual(answer["pixel"], [0, 128, 255, 255])

    def test_a_file_that_is_no_supported_image_is_refused(self):
        app = self.start_app()
        hidden = write_png(app.root / "photos" / ".hidden.png")
        (app.root / "photos" / "notes.txt").write_text("not an image")
        for path in (hidden, app.root / "photos" / "notes.txt"):
            with self.subTest(path=path.name):
                self.assertFalse(app.driver.execute_async(LOAD_AND_READ, str(path), "")["loaded"])


if __name__ == "__main__":
    main()
