"""The start-up timeline: silent by default; with LUMVEXA_TRACE_STARTUP=1 one line per step on
standard error, each step once, in the order start-up runs them. The application renders as it
chooses for this machine (no screenshots are taken here)."""

import re

from harness import AppTestCase, main, wait_until

LINE = re.compile(r"^startup: ([a-z-]+) (\d+) \+(\d+\.\d)ms$")
STEPS = ["process-start", "gtk-ready", "window-mapped", "web-process-up", "first-paint", "page-script-ready",
         "page-loaded", "state-loaded"]
# Pairs whose order start-up fixes; the window and the web process come up side by side.
BEFORE = [("process-start", "gtk-ready"), ("gtk-ready", "window-mapped"), ("gtk-ready", "web-process-up"),
          ("web-process-up", "first-paint"), ("web-process-up", "page-script-ready"),
          ("web-process-up", "page-loaded"), ("page-script-ready", "state-loaded")]


def timeline(app):
    return [line for line in app.log_text().splitlines() if line.startswith("startup:")]


class StartupTimeline(AppTestCase):
    def test_silent_by_default(self):
        app = self.start_app()
        self.assertEqual(app.invoke("load_app_state")[0], "ok")
        self.assertEqual(timeline(app), [])

    def test_one_line_per_step_when_switched_on(self):
        app = self.start_app(env={"LUMVEXA_TRACE_STARTUP": "1"})
        lines = wait_until(lambda: (found := timeline(app)) and len(found) >= len(STEPS) and found,
                           what="every start-up step")
        steps = {}
        for line in lines:
            match = LINE.match(line)
            self.assertIsNotNone(match, line)
            self.assertNotIn(match[1], steps, f"{match[1]} marked twice")
            steps[match[1]] = (int(match[2]), float(match[3]))
        self.assertEqual(sorted(steps), sorted(STEPS))
        self.assertEqual(steps["process-start"][1], 0.0)
        for earlier, later in BEFORE:
            with self.subTest(earlier=earlier, later=later):
                self.assertLessEqual(steps[earlier][0], steps[later][0])
        for step, (stamp, offset) in steps.items():
            self.assertAlmostEqual((stamp - steps["process-start"][0]) / 1000, offset, delta=0.1, msg=step)


if __name__ == "__main__":
    main()
