"""The main window, its page from app://localhost/, the command bridge and the quit rules."""

from harness import AppTestCase, holds_for, main, screen_size, xprop, xwininfo

ERROR_CASES = [
    ("no_such_command", {}, "Command no_such_command not found"),
    ("Focus_App_Process", {}, "Command Focus_App_Process not found"),
    ("focus_app_process ", {}, "Command focus_app_process  not found"),
    ("open_external_url", {}, "command open_external_url missing required key url"),
    ("open_external_url", {"url": 5},
     "invalid args `url` for command `open_external_url`: invalid type: integer `5`, expected a string"),
    ("open_external_url", {"url": "mailto:someone@example.com"}, "Only http and https URLs can be opened"),
    ("open_external_url", {"url": "not a link"}, "Invalid URL"),
]


class MainWindow(AppTestCase):
    def test_window_page_bridge_and_errors(self):
        app = self.start_app()

        window = app.main_window_id()
        facts = xwininfo(window)
        self.assertEqual((facts["width"], facts["height"]), (1280, 800))
        width, height = screen_size()
        self.assertEqual((facts["x"], facts["y"]), ((width - 1280) // 2, (height - 800) // 2))
        self.assertIn("program specified minimum size: 800 by 600", xprop(window, "WM_NORMAL_HINTS"))
        # The application's own icon, compiled in, is every window's icon.
        self.assertIn("Icon (32 x 32)", xprop(window, "_NET_WM_ICON"))

        self.assertEqual(app.driver.url(), "app://localhost/index.html")
        self.assertEqual(app.driver.execute("return window.lumvexaHost.label"), "main")
        self.assertEqual(app.invoke("take_pending_external_open_paths"), ("ok", []))
        self.assertEqual(app.invoke("focus_app_process"), ("ok", None))
        for name, args, text in ERROR_CASES:
            with self.subTest(name=name, args=args):
                self.assertEqual(app.invoke(name, args), ("error", text))

        # The quit rule leaves an application with a visible main window running.
        self.assertEqual(app.invoke("exit_if_no_visible_content_windows"), ("ok", None))
        holds_for(2, lambda: app.app.poll() is None, "the application running; the rule looks 180 ms after the call")

        # The page never leaves the application's own scheme.
        app.driver.execute("window.location.href = 'https://example.com/'")
        holds_for(1, lambda: app.driver.execute("return location.href") == "app://localhost/index.html",
                  "the page staying; a navigation leaves it within the second")
        self.assertEqual(app.invoke("focus_app_process"), ("ok", None))

    def test_closing_the_last_window_ends_the_application(self):
        app = self.start_app()
        app.main_window_id()
        app.driver.execute_ending_the_app("setTimeout(() => window.close())")
        self.assertEqual(app.wait_exit(), 0)

    def test_webdriver_can_launch_the_application(self):
        # Without compositing, Take Screenshot waits for a paint that an idle page never makes.
        app = self.start_app(mode="launch", env={"WEBKIT_DISABLE_COMPOSITING_MODE": "0"})
        self.assertEqual(app.driver.execute("return window.lumvexaHost.label"), "main")
        self.assertTrue(app.driver.screenshot_png().startswith(b"\x89PNG"))


if __name__ == "__main__":
    main()
