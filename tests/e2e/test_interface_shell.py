"""The interface shell in the real window: legal consent first, tabs by keyboard, language and theme
switched in place, files dropped from another program, and reference screenshots.

LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the reference screenshots under ui/tests/fixtures/screenshots."""

import json
import os
import pathlib
import shutil
import tempfile

import base64

from harness import ENGLISH, AppTestCase, main, wait_until

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCREENSHOTS = ROOT / "ui/tests/fixtures/screenshots"
# A one-pixel PNG.
DOT_PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8DwHwAFBQIAX8jx0gAAAABJRU5ErkJggg==")
CONTROL = "\ue009"
SHIFT = "\ue008"
TAB = "\ue004"
ESCAPE = "\ue00c"
ENTER = "\ue007"
# The element that has the keyboard: its label, or where it sits when outside the dialog.
FOCUSED = """
    const focused = document.activeElement;
    if (!focused?.closest('[role=dialog]')) return 'outside: ' + (focused?.outerHTML ?? 'nothing').slice(0, 80);
    return focused.type === 'checkbox' ? 'checkbox' : focused.textContent.trim();"""


def visible_text(app):
    return app.driver.execute("return document.body.innerText")


def tab_selected(app):
    return app.driver.execute(
        "return document.querySelector('[role=tab][aria-selected=true]')?.textContent.trim()")


def press(app, *keys):
    """Presses `keys` together through WebDriver key actions."""
    actions = [{"type": "keyDown", "value": key} for key in keys] + \
              [{"type": "keyUp", "value": key} for key in reversed(keys)]
    app.driver.command("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": actions}]})



def choose(app, dropdown_label, option_label):
    app.driver.execute("""
        const [label, option] = arguments;
        document.querySelector(`button[aria-label="${label}"][aria-haspopup]`).click();
        return new Promise((done) => requestAnimationFrame(() => {
          [...document.querySelectorAll('[role=option]')].find((o) => o.textContent.trim() === option).click();
          done();
        }));""", dropdown_label, option_label)


def screenshot(app, name):
    (SCREENSHOTS / name).write_bytes(app.driver.settled_screenshot_png())


def state_file(app):
    return app.home / ".local/share/lumvexa/state.json"


def saved_state(app):
    path = state_file(app)
    return json.loads(path.read_text()) if path.exists() else None


class InterfaceShell(AppTestCase):
    def start_english(self):
        return self.start_app(env=ENGLISH)

    def accept_terms(self, app):
        wait_until(lambda: "Before using Lumvexa" in visible_text(app), what="the consent dialog")
        app.driver.click("input[type=checkbox]")
        app.driver.click("[role=dialog] button.primary")
        wait_until(lambda: saved_state(app), what="the settings record")

    def test_consent_tabs_language_and_theme(self):
        app = self.start_english()
        wait_until(lambda: "Before using Lumvexa" in visible_text(app), what="the consent dialog")

        # Nothing is saved and the tab keys do nothing until the terms are accepted.
        press(app, CONTROL, "2")
        # Without the tick: only a nudge, which lasts 1.4 s.
        nudged = app.driver.execute_async("""
            document.querySelector('[role=dialog] button.primary').click();
            setTimeout(() => done(!!document.querySelector('.consent-row.nudge')));""")
        self.assertTrue(nudged)
        self.assertIsNone(saved_state(app))
        self.assertEqual(tab_selected(app), "Browse")

        app.driver.click("input[type=checkbox]")
        app.driver.click("[role=dialog] button.primary")
        state = wait_until(lambda: saved_state(app), what="the settings record")
        self.assertEqual(state["accepted_legal_revision"], "2026-07-01")
        self.assertEqual(state["accepted_locale"], "en-US")
        self.assertEqual(state["version_code"], 1003005)
        self.assertFalse(app.driver.execute("return !!document.querySelector('[role=dialog]')"))

        for key, tab in (("2", "Folder Compare"), ("3", "Free Compare"), ("1", "Browse")):
            press(app, CONTROL, key)
            wait_until(lambda: tab_selected(app) == tab, what=tab)
        wait_until(lambda: saved_state(app)["last_tab"] == "single", what="the tab saved")

        # Language: every visible text follows at once, without a reload.
        app.driver.execute("window.__sameDocument = true")
        app.driver.click("button.gear")
        choose(app, "Language", "Simplified Chinese")
        wait_until(lambda: tab_selected(app) == "浏览", what="Chinese texts")
        text = visible_text(app)
        for english in ("Browse", "Folder Compare", "Free Compare", "Download Skill", "Click to choose a folder",
                        "General", "Language", "Appearance"):
            self.assertNotIn(english, text)
        for chinese in ("文件夹对比", "自由对比", "下载 Skill", "点击选择文件夹", "通用", "语言", "外观"):
            self.assertIn(chinese, text)
        self.assertTrue(app.driver.execute("return window.__sameDocument === true"))
        wait_until(lambda: saved_state(app)["language_mode"] == "zh-Hans", what="the language saved")

        # Theme: the colours follow the setting.
        choose(app, "外观", "深色")
        wait_until(lambda: app.driver.execute("return document.documentElement.dataset.theme") == "dark",
                   what="the dark theme")
        self.assertEqual(app.driver.execute("return getComputedStyle(document.body).backgroundColor"),
                         "rgb(31, 32, 36)")
        choose(app, "外观", "浅色")
        wait_until(lambda: app.driver.execute(
            "return getComputedStyle(document.body).backgroundColor") == "rgb(251, 251, 253)", what="light")
        wait_until(lambda: saved_state(app)["theme_mode"] == "light", what="the theme saved")

    def test_consent_dialog_keeps_the_keyboard_and_nothing_acts_before_agree(self):
        app = self.start_english()
        wait_until(lambda: "Before using Lumvexa" in visible_text(app), what="the consent dialog")
        wait_until(lambda: app.driver.execute(FOCUSED) == "checkbox", what="the focus in the dialog")

        # Tab and Shift+Tab go round the dialog's five controls and never behind it.
        forward, backward = [], []
        for keys, seen in (((TAB,), forward), ((SHIFT, TAB), backward)):
            for _ in range(6):
                press(app, *keys)
                seen.append(app.driver.execute(FOCUSED))
        self.assertEqual(forward, ["User Agreement", "Privacy Policy", "Decline and Exit", "Agree and Continue",
                                   "checkbox", "User Agreement"])
        self.assertEqual(backward, ["checkbox", "Agree and Continue", "Decline and Exit", "Privacy Policy",
                                    "User Agreement", "checkbox"])

        # Files dropped meanwhile wait for the acceptance; the keys behind do nothing.
        folder = app.root / "dropped"
        folder.mkdir()
        (folder / "red dot.png").write_bytes(DOT_PNG)
        self.drop_files(app, [folder], (640, 400), lambda: app.driver.execute(
            "return !!document.querySelector('.empty-drop-zone.drop-active')"))
        wait_until(lambda: not app.driver.execute("return !!document.querySelector('.drop-active')"),
                   what="the drop")
        press(app, CONTROL, "2")
        self.assertEqual(tab_selected(app), "Browse")
        self.assertNotIn("red dot.png", visible_text(app))
        # No settings record, history, folder position or remembered folder access (the web view's
        # own storage aside).
        records = lambda: sorted(path.name for path in app.home.rglob("*.json"))
        self.assertEqual(records(), [])

        press(app, " ")
        self.assertEqual(app.driver.execute("return document.querySelector('[role=dialog] input').checked"), True)
        for _ in range(4):
            press(app, TAB)
        self.assertEqual(app.driver.execute(FOCUSED), "Agree and Continue")
        press(app, ENTER)
        wait_until(lambda: "red dot.png" in visible_text(app), what="the dropped folder in Browse")
        wait_until(lambda: {"state.json", "history.json"} <= set(records()), what="the records written")

    def test_a_link_that_cannot_be_opened_shows_its_address(self):
        # xdg-open on the PATH is a stand-in that notes its arguments and ends with the status asked for.
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-opener-"))
        self.addCleanup(shutil.rmtree, folder, True)
        opener = folder / "xdg-open"
        opener.write_text('#!/bin/sh\nprintf "%s\\n" "$*" >> "$0.calls"\nexit "$(cat "$0.status")"\n')
        opener.chmod(0o755)
        status = folder / "xdg-open.status"
        status.write_text("3")
        app = self.start_app(env={**ENGLISH, "PATH": f"{folder}:{os.environ['PATH']}", "BROWSER": None})
        address_shown = "return document.querySelector('input[aria-label=Address]')?.value"
        in_link_dialog = "return !!document.activeElement?.closest('[aria-labelledby=unopened-link-title]')"

        # A legal link of the consent dialog: the message stands over it, with the address selected,
        # and keeps the keyboard until it is closed.
        wait_until(lambda: app.driver.execute(FOCUSED) == "checkbox", what="the consent dialog")
        press(app, TAB)
        press(app, ENTER)
        agreement = "https://lumvexa.app/legal/user-agreement?locale=en-US"
        self.assertEqual(wait_until(lambda: app.driver.execute(address_shown), what="the address"), agreement)
        self.assertIn("Couldn't open the link", visible_text(app))
        self.assertEqual(app.driver.execute(
            "const field = document.activeElement; return field.value.slice(field.selectionStart, field.selectionEnd)"),
            agreement)
        self.assertEqual((opener.parent / "xdg-open.calls").read_text(), agreement + "\n")
        for _ in range(4):
            press(app, TAB)
            self.assertTrue(app.driver.execute(in_link_dialog))
        press(app, ESCAPE)
        wait_until(lambda: app.driver.execute(address_shown) is None, what="the message to close")
        self.assertEqual(app.driver.execute(FOCUSED), "User Agreement")

        # "Download Skill" once the terms are accepted.
        app.driver.click("input[type=checkbox]")
        app.driver.click("[role=dialog] button.primary")
        app.driver.execute("document.querySelector('button.skill').click()")
        self.assertEqual(wait_until(lambda: app.driver.execute(address_shown), what="the address"), "https://lumvexa.app/en/")
        app.driver.answer_dialog("Close")

        # The native side answers what the opener says.
        for code, answer in (("0", ("ok", None)), ("4", ("error", "Failed to open URL: xdg-open ended with status 4"))):
            status.write_text(code)
            self.assertEqual(app.invoke("open_external_url", {"url": "https://example.com"}), answer)

    def test_traditional_chinese_system_locale(self):
        # The first supported language of the desktop's list speaks, however far down the list it is.
        for languages in ({"LANG": "zh_TW.UTF-8", "LANGUAGE": ""}, {"LANG": "en_US.UTF-8", "LANGUAGE": "fr_FR:zh_TW"}):
            with self.subTest(**languages):
                app = self.start_app(env={**languages, "LC_ALL": "", "LC_MESSAGES": ""})
                wait_until(lambda: "使用 Lumvexa 之前" in visible_text(app), what="the consent dialog in Traditional Chinese")
                self.assertIn("瀏覽", visible_text(app))
                self.assertEqual(app.driver.execute("return [document.title, document.documentElement.lang]"),
                                 ["Lumvexa", "zh-Hant"])
                app.stop()

    def test_dropped_file_reaches_the_drop_routing(self):
        app = self.start_english()
        self.accept_terms(app)
        image = app.root / "drop/red dot.png"
        image.parent.mkdir()
        image.write_bytes(DOT_PNG)
        app.driver.execute("""
            window.__drags = [];
            window.lumvexaHost.listen('window:file-drag', (event) => window.__drags.push(event));""")

        self.drop_files(app, [image], (640, 400), lambda: app.driver.execute(
            "return document.querySelector('.empty-drop-zone.drop-active')?.textContent.includes('Release to open')"))

        drags = wait_until(lambda: [d for d in app.driver.execute("return window.__drags") if d["kind"] == "drop"],
                           what="the drop")
        self.assertEqual(drags[0]["paths"], [str(image)])
        self.assertAlmostEqual(drags[0]["x"], 640, delta=2)
        self.assertAlmostEqual(drags[0]["y"], 400, delta=2)
        wait_until(lambda: not app.driver.execute("return !!document.querySelector('.drop-active')"),
                   what="the highlight to clear")
        self.assertEqual(app.driver.url(), "app://localhost/index.html")

    def test_reference_screenshots(self):
        """Rewrites the reference pictures of the main window when asked to."""
        if os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") != "1":
            self.skipTest("LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the reference screenshots")
        SCREENSHOTS.mkdir(parents=True, exist_ok=True)
        for theme, language, tab, expected in (("light", "en", "single", "Click to choose a folder"),
                                               ("dark", "en", "compare", "Click to choose folder A"),
                                               ("light", "zh-Hans", "compare", "点击选择文件夹 A"),
                                               ("dark", "zh-Hans", "multi", "点击添加图片到自由对比")):
            with self.subTest(theme=theme, language=language):
                root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-e2e-"))
                self.addCleanup(shutil.rmtree, root, True)
                state = root / "home/.local/share/lumvexa/state.json"
                state.parent.mkdir(parents=True)
                state.write_text(json.dumps({"language_mode": language, "theme_mode": theme, "last_tab": tab,
                                             "accepted_legal_revision": "2026-07-01"}))
                app = self.start_app(env=ENGLISH, root=root)
                wait_until(lambda: expected in visible_text(app), what=expected)
                screenshot(app, f"main-{theme}-{language}.png")
                app.stop()
        app = self.start_english()
        wait_until(lambda: "Before using Lumvexa" in visible_text(app), what="the consent dialog")
        screenshot(app, "legal-consent-en.png")


if __name__ == "__main__":
    main()
