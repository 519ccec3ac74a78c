"""A second start hands its arguments to the running instance and ends with status 0."""

import subprocess

from harness import APP, AppTestCase, main


class SingleInstance(AppTestCase):
    def test_second_start_hands_over_and_exits(self):
        app = self.start_app()
        window = app.main_window_id()
        env = app.environment()
        # A leftover the housekeeping would remove: a second start must not clean the cache.
        leftover = app.cache_dir / "pin-sessions" / "left.json"
        leftover.parent.mkdir(parents=True, exist_ok=True)
        leftover.write_bytes(b"{}")
        second = subprocess.run([APP, "--some-flag"], env=env, capture_output=True, timeout=30)
        self.assertEqual(second.returncode, 0, second.stderr)
        self.assertTrue(leftover.exists())
        self.assertIsNone(app.app.poll())
        self.assertEqual(app.main_window_id(), window)


if __name__ == "__main__":
    main()
