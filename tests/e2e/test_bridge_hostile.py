"""The bridge survives hostile calls and keeps answering each one exactly once."""

from harness import AppTestCase, WebDriverError, main, wait_until

HOSTILE_CALLS = r"""
const host = window.lumvexaHost;
const deep = (n) => { let v = 0; for (let i = 0; i < n; i++) v = [v]; return v; };
const huge = 'x'.repeat(256 * 1024);
const shapes = [
  () => host.invoke('no_such_command_' + Math.random(), {}),
  () => host.invoke('', {}),
  () => host.invoke('open_external_url', { url: 12 }),
  () => host.invoke('open_external_url', { url: null }),
  () => host.invoke('open_external_url', { url: ['https://example.com'] }),
  () => host.invoke('open_external_url', 'not an object'),
  () => host.invoke('open_external_url', [1, 2, 3]),
  () => host.invoke('open_external_url', { url: 'javascript:alert(1)' }),
  () => host.invoke('take_pending_external_open_paths', { extra: deep(100) }),
  () => host.invoke('focus_app_process', { a: deep(5000) }),
  () => host.invoke('focus_app_process', { a: huge }),
  () => host.invoke('no_such_command', { a: huge }),
  () => host.invoke({ toString() { return 'focus_app_process'; } }, {}),
  () => host.invoke('focus_app_process', { cyclic: (() => { const o = {}; o.o = o; return o; })() }),
  () => host.invoke('focus_app_process', { big: 10n }),
  () => host.invoke('\u0000\ud800', { '\ud800': '\udfff' }),
  () => window.webkit.messageHandlers.lumvexa.postMessage({ invoke: 'focus_app_process' }),
  () => window.webkit.messageHandlers.lumvexa.postMessage('{"invoke": 5}'),
  () => window.webkit.messageHandlers.lumvexa.postMessage('[[[[[[[[[['),
  () => window.webkit.messageHandlers.lumvexa.postMessage(deep(3000)),
];
const calls = [];
for (let i = 0; i < 1000; i++) {
  calls.push(shapes[i % shapes.length]().then(() => 'ok', (e) => 'error:' + (typeof e)));
}
Promise.all(calls).then((outcomes) => done(outcomes), (e) => done('failed ' + e));
"""


def new_page_ready(app):
    try:
        return app.driver.execute("return document.readyState === 'complete' && typeof window.lumvexaHost === 'object' "
                                  "&& window.lumvexaOldPage === undefined")
    except WebDriverError:
        return False  # the page was unloading


class HostileCalls(AppTestCase):
    def test_thousand_malformed_calls_are_each_answered(self):
        app = self.start_app()
        outcomes = app.driver.execute_async(HOSTILE_CALLS)
        self.assertIsInstance(outcomes, list)
        self.assertEqual(len(outcomes), 1000)
        self.assertIn("error:string", outcomes)
        # Answered calls still work afterwards.
        self.assertEqual(app.invoke("focus_app_process"), ("ok", None))
        self.assertEqual(app.invoke("open_external_url", {"url": 1})[0], "error")

    def test_calls_from_a_closing_window(self):
        app = self.start_app()
        # Calls in flight while the page goes away must not take the application down. The reload
        # waits until the script has answered the driver, and the old page is marked, so that the
        # driver neither loses its answer to the unload nor takes the old page for the new one.
        app.driver.execute("window.lumvexaOldPage = true; "
                           "for (let i = 0; i < 200; i++) window.lumvexaHost.invoke('take_pending_external_open_paths', {}); "
                           "setTimeout(() => location.reload(), 0);")
        wait_until(lambda: new_page_ready(app), what="the reloaded page")
        self.assertEqual(app.invoke("take_pending_external_open_paths"), ("ok", []))
        self.assertIsNone(app.app.poll())


if __name__ == "__main__":
    main()
