"""The app: scheme serves the embedded interface with its policy; asset: serves supported images only."""

import os
import urllib.parse

from harness import AppTestCase, main, write_png

LOAD_IMAGE = r"""
const img = new Image();
img.crossOrigin = 'anonymous';
img.onload = () => {
  const canvas = document.createElement('canvas');
  canvas.width = img.naturalWidth;
  canvas.height = img.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(img, 0, 0);
  try {
    done(['loaded', img.naturalWidth, Array.from(context.getImageData(0, 0, 1, 1).data)]);
  } catch (error) {
    done(['tainted', String(error)]);
  }
};
img.onerror = () => done(['error']);
img.src = arguments[0];
"""

FETCH = r"""
fetch(arguments[0]).then(
  async (r) => done([r.status, r.headers.get('content-type'), r.headers.get('content-security-policy'), (await r.text()).length]),
  (e) => done(['failed', String(e)]));
"""


def asset_url(path, query=""):
    return "asset://localhost/" + "/".join(urllib.parse.quote(part, safe="") for part in str(path).split("/")[1:]) + query


class Schemes(AppTestCase):
    def test_app_scheme(self):
        app = self.start_app()
        status, content_type, policy, size = app.driver.execute_async(FETCH, "app://localhost/index.html")
        self.assertEqual((status, content_type), (200, "text/html; charset=utf-8"))
        self.assertGreater(size, 0)
        self.assertIn("default-src 'self'", policy)
        self.assertNotIn("unsafe-eval", policy)
        self.assertNotIn("1420", policy)
        self.assertEqual(app.driver.execute_async(FETCH, "app://localhost/no/such/file.js")[0], 404)
        # The policy holds: no eval, no scripts from elsewhere.
        self.assertEqual(app.driver.execute("try { eval('1'); return 'ran'; } catch (e) { return 'blocked'; }"), "blocked")

    def test_asset_scheme_serves_supported_images_only(self):
        app = self.start_app()
        folder = app.root / "images" / "名前 #1"
        image = write_png(folder / "red one.png", 3, 2)
        (folder / "notes.txt").write_text("not an image")
        (folder / "empty.png").write_bytes(b"")
        os.symlink(image, folder / "link.png")
        os.symlink(write_png(app.root / "secret"), folder / "disguised.png")
        os.symlink(folder / "missing.png", folder / "dangling.png")

        loaded = app.driver.execute_async(LOAD_IMAGE, asset_url(image, "?lumvexaSig=abc"))
        self.assertEqual(loaded, ["loaded", 3, [255, 0, 0, 255]])
        self.assertEqual(app.driver.execute_async(LOAD_IMAGE, asset_url(folder / "link.png"))[0], "loaded")
        for refused in ["notes.txt", "empty.png", "disguised.png", "dangling.png", "nothing.png"]:
            with self.subTest(refused=refused):
                self.assertEqual(app.driver.execute_async(LOAD_IMAGE, asset_url(folder / refused)), ["error"])
        self.assertEqual(app.driver.execute_async(LOAD_IMAGE, "asset://localhost/etc/passwd"), ["error"])


if __name__ == "__main__":
    main()
