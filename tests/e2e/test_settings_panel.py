"""The settings panel with the real application: auto-pin switched on, a shortcut recorded in its
dialog, the pin position and the pin size changed; each is in "state.json" and shown again after a
restart. LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the panel's reference screenshots."""

import json
import os
import pathlib
import shutil
import subprocess
import tempfile

from harness import AppTestCase, main, wait_until

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCREENSHOTS = ROOT / "ui/tests/fixtures/screenshots"

CLICK = """
const [selector, text] = arguments;
const found = [...document.querySelectorAll(selector)].find((e) => !text || e.textContent.trim() === text);
if (!found) return false;
found.click();
return true;"""

PANEL_FACTS = """
const panel = document.querySelector('.settings-panel');
if (!panel) return null;
const shortcut = panel.querySelector('[data-testid="auto-pin-shortcut"]');
const state = panel.querySelector('[data-testid="auto-pin-state"]');
const value = (label) => panel.querySelector(`button.trigger[aria-label="${label}"]`)?.textContent.trim();
return {
  enabled: panel.querySelector('button[role="switch"][aria-label="Auto pin"]').getAttribute('aria-checked'),
  state: state.textContent.trim(),
  shortcut: shortcut.textContent.trim(),
  position: value('Pin position'),
  size: value('Window size'),
  error: panel.querySelector('.error')?.textContent ?? '',
};"""


class SettingsPanel(AppTestCase):
    def setUp(self):
        self.root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.addCleanup(shutil.rmtree, self.root, True)
        self.state_path = self.root / "home/.local/share/lumvexa/state.json"
        self.state_path.parent.mkdir(parents=True)
        self.state_path.write_text(json.dumps({"accepted_legal_revision": "2026-07-01", "language_mode": "en"}))

    def start(self):
        app = self.start_app(root=str(self.root))
        wait_until(lambda: app.driver.execute("return !!document.querySelector('.gear')"), what="the top bar")
        return app

    def click(self, app, selector, text=None):
        self.assertTrue(app.driver.execute(CLICK, selector, text), f"{selector} {text or ''}")

    def choose(self, app, label, option):
        self.click(app, f'button.trigger[aria-label="{label}"]')
        self.click(app, 'button[role="option"]', option)

    def open_panel(self, app):
        self.click(app, ".gear")
        return wait_until(lambda: app.driver.execute(PANEL_FACTS), what="the settings panel")

    def stored(self):
        return json.loads(self.state_path.read_text())

    def test_rows_change_the_settings_and_survive_a_restart(self):
        app = self.start()
        facts = self.open_panel(app)
        self.assertEqual((facts["enabled"], facts["state"], facts["shortcut"]), ("false", "Not enabled", "Ctrl+Alt+A"))

        self.click(app, 'button[role="switch"][aria-label="Auto pin"]')
        wait_until(lambda: app.driver.execute(PANEL_FACTS)["state"] == "Listening", what="auto-pin on")
        self.click(app, "button.action", "Pause")
        wait_until(lambda: app.driver.execute(PANEL_FACTS)["state"] == "Paused", what="paused")
        self.click(app, "button.action", "Resume")

        # The shortcut dialog: a key without a modifier is refused, a combination is recorded and saved.
        self.click(app, "button.action", "Modify")
        press = """
const input = document.querySelector('input.shortcut');
input.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, ...arguments[0] }));
return [input.value, document.querySelector('.dialog .error')?.textContent ?? ''];"""
        self.assertEqual(app.driver.execute(press, {"code": "KeyK", "key": "k"}),
                         ["Ctrl+Alt+A", "Use at least one modifier key."])
        self.assertEqual(app.driver.execute(press, {"code": "ShiftLeft", "key": "Shift", "shiftKey": True})[0], "Ctrl+Alt+A")
        self.assertEqual(app.driver.execute(press, {"code": "KeyK", "key": "K", "ctrlKey": True, "shiftKey": True}),
                         ["Ctrl+Shift+K", ""])
        app.driver.execute(press, {"code": "Enter", "key": "Enter"})
        wait_until(lambda: app.driver.execute("return !document.querySelector('input.shortcut')"), what="the dialog to close")

        self.choose(app, "Pin position", "Top left")
        self.choose(app, "Window size", "800px")
        facts = wait_until(lambda: (lambda f: f if f["size"] == "800px" and f["position"] == "Top left" else None)(
            app.driver.execute(PANEL_FACTS)), what="the new position and size")
        self.assertEqual((facts["state"], facts["shortcut"], facts["error"]), ("Listening", "Ctrl+Shift+K", ""))

        wait_until(lambda: self.stored().get("pin_max_edge") == 800, what="the pin size saved")
        app.stop_processes()

        stored = self.stored()
        self.assertEqual(
            {key: stored[key] for key in ("clipboard_auto_pin_enabled", "clipboard_auto_pin_paused", "clipboard_auto_pin_shortcut",
                                          "clipboard_auto_pin_position", "pin_max_edge")},
            {"clipboard_auto_pin_enabled": True, "clipboard_auto_pin_paused": False, "clipboard_auto_pin_shortcut": "Ctrl+Shift+K",
             "clipboard_auto_pin_position": "top-left", "pin_max_edge": 800})
        again = self.start()
        facts = self.open_panel(again)
        self.assertEqual((facts["enabled"], facts["state"], facts["shortcut"], facts["position"], facts["size"]),
                         ("true", "Listening", "Ctrl+Shift+K", "Top left", "800px"))
        if os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") == "1":
            self.save_screenshots(again)

    def test_super_is_recorded_as_command_and_works_as_the_global_shortcut(self):
        app = self.start()
        self.open_panel(app)
        self.click(app, 'button[role="switch"][aria-label="Auto pin"]')
        wait_until(lambda: self.stored().get("clipboard_auto_pin_enabled") is True, what="auto-pin on")
        self.click(app, "button.action", "Modify")
        wait_until(lambda: app.driver.execute("return !!document.activeElement?.matches('input.shortcut')"),
                   what="the shortcut field")
        # Pressed as a keyboard does: the page sees Super as a key of its own, not as a flag of the B.
        subprocess.run(["xdotool", "windowfocus", "--sync", str(app.main_window_id())], check=False)
        subprocess.run(["xdotool", "key", "super+alt+b"], check=True)
        wait_until(lambda: app.driver.execute("return document.querySelector('input.shortcut')?.value") == "Alt+Command+B",
                   what="Super recorded as Command")
        subprocess.run(["xdotool", "key", "Return"], check=True)
        wait_until(lambda: self.stored().get("clipboard_auto_pin_shortcut") == "Alt+Command+B", what="the shortcut saved")

        subprocess.run(["xdotool", "key", "super+alt+b"], check=True)
        wait_until(lambda: self.stored().get("clipboard_auto_pin_paused") is True, what="paused by the new shortcut")

    def save_screenshots(self, app):
        for language in ("en", "zh-Hans"):
            if language == "zh-Hans":
                self.choose(app, "Language", "Simplified Chinese")
            box = app.driver.execute("const r = document.querySelector('.settings-panel').getBoundingClientRect();"
                                     "return [r.left, r.top, r.right, r.bottom].map(Math.round);")
            for theme in ("light", "dark"):
                app.driver.execute("document.documentElement.dataset.theme = arguments[0]", theme)
                whole = self.root / "screen.png"
                whole.write_bytes(app.driver.settled_screenshot_png())
                left, top, right, bottom = box[0] - 8, box[1] - 8, box[2] + 8, box[3] + 8
                subprocess.run(["convert", str(whole), "-crop", f"{right - left}x{bottom - top}+{left}+{top}", "+repage",
                                str(SCREENSHOTS / f"settings-{theme}-{language}.png")], check=True)


if __name__ == "__main__":
    main()
