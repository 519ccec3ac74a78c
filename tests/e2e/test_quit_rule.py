"""The quit rule: with no content window visible the application ends with status 0."""

from harness import AppTestCase, main


class QuitRule(AppTestCase):
    def test_exits_when_nothing_is_visible(self):
        # An unreadable automation request ends the first launch's intake: "main" stays hidden, so
        # the rule, which looks 180 ms after the call, ends the application.
        app = self.start_app("--lumvexa-automation-request", "/nonexistent/request.json")
        self.assertEqual(app.window_ids(only_visible=True), [])
        self.assertEqual(app.invoke("exit_if_no_visible_content_windows"), ("ok", None))
        self.assertEqual(app.wait_exit(), 0)


if __name__ == "__main__":
    main()
