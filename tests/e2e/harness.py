"""End-to-end harness: the real application under the current X display (Xvfb in the tests), driven
through WebKitWebDriver, with window properties read by xprop and xwininfo.

Python 3 standard library only. Every process started here is stopped by its id."""

import json
import os
import pathlib
import shutil
import signal
import socket
import subprocess
import tempfile
import time
import unittest
import urllib.error
import urllib.request

APP = os.environ.get("LUMVEXA_BIN", str(pathlib.Path(__file__).resolve().parents[2] / "build/release/app/lumvexa"))
CLI = os.environ.get("LUMVEXA_CLI_BIN", str(pathlib.Path(APP).resolve().parents[1] / "cli/lumvexa-cli"))
# The environment of a run whose interface speaks English whatever the machine's locale.
ENGLISH = {"LANG": "en_US.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""}
# A small program that offers files to drag, as a file manager would (built with the tests).
DRAG_SOURCE = pathlib.Path(APP).parents[1] / "tests/drag_source_helper"
DRIVER = os.environ.get("WEBKIT_WEBDRIVER", shutil.which("WebKitWebDriver") or "/usr/bin/WebKitWebDriver")
# The application renders as it chooses for the machine: without a GPU it paints in software.
# WebDriver's screenshots need compositing, which then runs through Mesa's software GL and can crash
# the web process on a busy machine: only a run that rewrites the reference screenshots asks for it.
UPDATE_SCREENSHOTS = os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") == "1"
# The deadline of a wait, in seconds (60 unless LUMVEXA_E2E_TIMEOUT says otherwise); a slow machine
# raises it, and every other deadline of these tests grows in proportion.
TIMEOUT = float(os.environ.get("LUMVEXA_E2E_TIMEOUT", "60"))
SCRIPT_TIMEOUT = 3 * TIMEOUT
# Runs a program without the superuser's power to read and search past file permissions, so that a
# file or folder made unreadable is unreadable to it too; nothing is needed for another user.
BOUND_BY_PERMISSIONS = ["setpriv", "--bounding-set", "-dac_override,-dac_read_search"] if os.geteuid() == 0 else []


def scaled(seconds):
    """A deadline of `seconds` at the default wait deadline, grown in proportion to TIMEOUT."""
    return seconds * TIMEOUT / 60


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_until(condition, timeout=60, interval=0.05, what="condition"):
    """Polls `condition` until it returns a true value, which is returned; fails after `timeout`
    seconds, scaled."""
    deadline = time.monotonic() + scaled(timeout)
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)


def holds_for(seconds, condition, what):
    """Polls `condition` for `seconds`, scaled, and fails as soon as it is false: a check that
    something did not happen, which by then it would have (`what` says what holds and why)."""
    deadline = time.monotonic() + scaled(seconds)
    while time.monotonic() < deadline:
        if not condition():
            raise AssertionError(f"{what} did not hold")
        time.sleep(0.05)


def descendants(pid):
    """The ids of every process below `pid` (WebKit's web and network processes)."""
    children = {}
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            fields = (entry / "stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(entry.name))
    found, todo = [], [pid]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def process_name(pid):
    """The short name of process `pid` (truncated to 15 characters), or None when it is gone."""
    try:
        return pathlib.Path(f"/proc/{pid}/comm").read_text().strip()
    except OSError:
        return None


def peak_memory_mib(pid):
    """The most resident memory process `pid` has held so far (VmHWM), in MiB; 0 when it is gone."""
    try:
        for line in pathlib.Path(f"/proc/{pid}/status").read_text().splitlines():
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    except OSError:
        pass
    return 0


def stop_process(process, grace=3.0):
    """Stops a process started here and the processes below it; returns its exit status."""
    if process is None:
        return None
    below = descendants(process.pid) if process.poll() is None else []
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(grace)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    for pid in below:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    return process.returncode


# Script lines that find the enabled button whose text or accessible name is arguments[0].
FIND_BUTTON = """const button = [...document.querySelectorAll('button')].find((b) => !b.disabled
    && (b.textContent.trim() === arguments[0] || b.getAttribute('aria-label') === arguments[0]));
"""


class WebDriverError(Exception):
    pass


class WebDriver:
    """A small W3C WebDriver client over urllib."""

    def __init__(self, port):
        self.base = f"http://127.0.0.1:{port}"
        self.session = None

    def request(self, method, path, body=None, timeout=TIMEOUT):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.base + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        try:
            with urllib.request.urlopen(request, timeout=timeout) as response:
                return json.loads(response.read() or b"{}").get("value")
        except urllib.error.HTTPError as failure:
            raise WebDriverError(failure.read().decode(errors="replace")) from None

    def command(self, method, path, body=None, timeout=TIMEOUT):
        return self.request(method, f"/session/{self.session}{path}", body, timeout)

    def start_session(self, capabilities):
        value = self.request("POST", "/session", {"capabilities": capabilities})
        self.session = value["sessionId"]
        # Busy machines: scripts get as long as the client waits.
        self.command("POST", "/timeouts", {"script": int(SCRIPT_TIMEOUT * 1000)})
        return value

    def end_session(self):
        if self.session:
            try:
                self.request("DELETE", f"/session/{self.session}", timeout=scaled(10))
            except (OSError, WebDriverError):
                pass
            self.session = None

    def execute(self, script, *args):
        return self.command("POST", "/execute/sync", {"script": script, "args": list(args)})

    def execute_async(self, script, *args, timeout=SCRIPT_TIMEOUT):
        """Runs `script` with a `done` callback as its last argument; answers what it passes to `done`."""
        body = "const done = arguments[arguments.length - 1];\n" + script
        return self.command("POST", "/execute/async", {"script": body, "args": list(args)}, timeout=timeout + 5)

    def title(self):
        return self.command("GET", "/title")

    def alert_text(self):
        """The text of the web view's own dialog (alert, confirm or prompt) while one is open, else None."""
        try:
            return self.command("GET", "/alert/text")
        except WebDriverError as failure:
            if "no such alert" in str(failure):
                return None
            raise

    def dialog_text(self):
        """The text of the interface's own dialog once one is open."""
        return wait_until(lambda: self.execute("return document.querySelector('[role=dialog]')?.innerText"),
                          what="the interface's dialog")

    def answer_dialog(self, label):
        """Presses the button `label` of the interface's dialog and waits for the dialog to go."""
        self.execute("""[...document.querySelectorAll('[role=dialog] button')]
            .find((button) => button.textContent.trim() === arguments[0]).click()""", label)
        wait_until(lambda: not self.execute("return !!document.querySelector('[role=dialog]')"), what="the dialog to close")

    def text_of(self, selector):
        """The text of the first element that matches the CSS `selector`; empty without one."""
        return self.execute("return document.querySelector(arguments[0])?.textContent ?? ''", selector)

    def click(self, selector):
        """Clicks the first element that matches the CSS `selector` once it is there and enabled: a
        click on a disabled control does nothing."""
        wait_until(lambda: self.execute("const element = document.querySelector(arguments[0]);"
                                        " if (!element || element.disabled) return false; element.click(); return true;",
                                        selector), what=f"{selector} to click")

    def click_button(self, label):
        """Clicks the enabled button whose text or accessible name is `label` once it is there."""
        wait_until(lambda: self.execute(FIND_BUTTON + "button?.click(); return !!button;", label),
                   what=f"the button {label}")

    def click_button_ending_the_app(self, label):
        """Clicks the button `label` for an effect that may end the application (see
        `execute_ending_the_app`) once the button is there."""
        wait_until(lambda: self.execute_ending_the_app(FIND_BUTTON + "if (button) setTimeout(() => button.click()); return !!button;",
                                                       label) is not False, what=f"the button {label}")

    def execute_ending_the_app(self, script, *args):
        """Runs `script`, whose effect may end the application and so come before WebDriver answers a
        script that has it at once: `script` defers that effect (setTimeout) until it has answered. An
        answer lost with the application is no failure (None); the caller waits for the effect."""
        try:
            return self.execute(script, *args)
        except (OSError, WebDriverError):
            return None

    def url(self):
        return self.command("GET", "/url")

    def window_handles(self):
        return self.command("GET", "/window/handles")

    def switch_to_page(self, label):
        """Points the session at the page of the window `label` once it is there; answers its handle."""
        def find():
            for handle in self.window_handles():
                self.command("POST", "/window", {"handle": handle})
                try:
                    if self.execute("return window.lumvexaHost?.label") == label:
                        return handle
                except WebDriverError:
                    pass
            return None
        return wait_until(find, what=f"the page of {label}")

    def watch_status_texts(self):
        """Keeps every text a status element (a toast) shows from now on, answered by
        `status_texts`: a toast may last less than a busy machine takes between two looks."""
        self.execute("""
            window.__statusTexts = [];
            new MutationObserver(() => {
              for (const status of document.querySelectorAll('[role=status]')) {
                const text = status.textContent.trim();
                if (text && !window.__statusTexts.includes(text)) window.__statusTexts.push(text);
              }
            }).observe(document.body, { childList: true, subtree: true, characterData: true });""")

    def status_texts(self):
        return self.execute("return window.__statusTexts")

    def screenshot_png(self):
        import base64
        return base64.b64decode(self.command("GET", "/screenshot"))

    def settled_screenshot_png(self):
        """The page's picture once its transitions have ended and it has painted their end."""
        wait_until(lambda: self.execute(
            "return document.getAnimations().every((a) => a.effect.getTiming().iterations === Infinity)"),
            what="the transitions to end")
        self.execute_async("requestAnimationFrame(() => requestAnimationFrame(() => done()))")
        return self.screenshot_png()


class Lumvexa:
    """One run of the application with its own HOME, XDG folders and cache folder.

    attach mode (default): the harness starts the application with the test switch and an inspector
    port, then attaches WebKitWebDriver to it; the application keeps its real launch arguments.
    launch mode: WebKitWebDriver starts the application itself.
    `env` adds variables to the application's environment; a value of None removes one.
    `bound_by_permissions` (attach mode) runs it under BOUND_BY_PERMISSIONS; `cwd` (attach mode) is the
    folder it starts in."""

    def __init__(self, args=(), mode="attach", root=None, env=None, program=APP, bound_by_permissions=False, cwd=None):
        self.args = list(args)
        self.cwd = cwd
        self.program = program
        self.launcher = BOUND_BY_PERMISSIONS if bound_by_permissions else []
        self.mode = mode
        self.own_root = root is None
        self.root = pathlib.Path(root or tempfile.mkdtemp(prefix="lumvexa-e2e-"))
        self.extra_env = dict(env or {})
        self.app = None
        self.driver_process = None
        self.driver = None
        self.app_pid = None
        self.log_path = self.root / "app.log"

    @property
    def cache_dir(self):
        return self.root / "cache"

    @property
    def home(self):
        return self.root / "home"

    def environment(self):
        env = dict(os.environ)
        for key in ("XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_RUNTIME_DIR"):
            env.pop(key, None)
        env.update({
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "LUMVEXA_CACHE_DIR": str(self.cache_dir),
            "LUMVEXA_WEBDRIVER": "1",
            "GDK_BACKEND": "x11",
            "NO_AT_BRIDGE": "1",
        })
        if UPDATE_SCREENSHOTS:
            env["WEBKIT_DISABLE_COMPOSITING_MODE"] = "0"
        for key, value in self.extra_env.items():
            if value is None:
                env.pop(key, None)
            else:
                env[key] = value
        return env

    def start(self, attempts=2):
        """Starts the application and a WebDriver session on it; a port taken meanwhile by
        another process costs one more attempt."""
        self.home.mkdir(parents=True, exist_ok=True)
        self.log = open(self.log_path, "ab")
        for attempt in range(attempts):
            try:
                self.start_once()
                return self
            except TimeoutError:
                if attempt + 1 == attempts:
                    raise
                self.stop_processes()

    def start_once(self):
        env = self.environment()
        driver_port = free_port()
        if self.mode == "attach":
            self.inspector = f"127.0.0.1:{free_port()}"
            env["WEBKIT_INSPECTOR_SERVER"] = self.inspector
            self.app = subprocess.Popen([*self.launcher, self.program, *self.args], env=env, cwd=self.cwd,
                                        stdout=self.log, stderr=subprocess.STDOUT)
            self.driver_process = subprocess.Popen([DRIVER, f"--port={driver_port}", f"--target={self.inspector}"],
                                                   env=env, stdout=self.log, stderr=subprocess.STDOUT)
            capabilities = {}
        else:
            self.driver_process = subprocess.Popen([DRIVER, f"--port={driver_port}"], env=env,
                                                   stdout=self.log, stderr=subprocess.STDOUT)
            capabilities = {"alwaysMatch": {"browserName": "lumvexa",
                                            "webkitgtk:browserOptions": {"binary": self.program, "args": self.args}}}
        self.driver = WebDriver(driver_port)

        def session_started():
            if self.app is not None and self.app.poll() is not None:
                raise RuntimeError(f"lumvexa exited with {self.app.returncode}:\n{self.log_text()}")
            try:
                self.driver.start_session(capabilities)
                return True
            except (OSError, WebDriverError):
                return False

        wait_until(session_started, interval=0.1, what="a WebDriver session")
        if self.app is None:
            # Launch mode: the driver's child is the application.
            self.app_pid = wait_until(lambda: self.find_app_pid(), what="the application process")
        else:
            self.app_pid = self.app.pid
        self.wait_page_ready()

    def find_app_pid(self):
        for pid in descendants(self.driver_process.pid):
            try:
                if os.path.realpath(f"/proc/{pid}/exe") == os.path.realpath(self.program):
                    return pid
            except OSError:
                pass
        return None

    def wait_page_ready(self):
        def ready():
            try:
                return self.driver.execute(
                    "return document.readyState === 'complete' && typeof window.lumvexaHost === 'object'")
            except WebDriverError:
                return False  # a script that met the page's first load in flight
        wait_until(ready, what="the page to load")

    def reattach(self):
        """A new WebDriver on the running application (attach mode), whose page is waited for:
        WebKit ends the session of a page whose web process died, and the driver with it."""
        def attached():
            try:
                self.driver.start_session({})
                return True
            except (OSError, WebDriverError):
                return False

        stop_process(self.driver_process)
        driver_port = free_port()
        self.driver_process = subprocess.Popen([DRIVER, f"--port={driver_port}", f"--target={self.inspector}"],
                                               env=self.environment(), stdout=self.log, stderr=subprocess.STDOUT)
        self.driver = WebDriver(driver_port)
        wait_until(attached, interval=0.1, what="a new WebDriver session")
        self.wait_page_ready()

    def invoke(self, name, args=None):
        """Calls a command through the page's bridge; answers ("ok", value) or ("error", text)."""
        return tuple(self.driver.execute_async(
            "window.lumvexaHost.invoke(arguments[0], arguments[1])"
            ".then((v) => done(['ok', v]), (e) => done(['error', e]));", name, {} if args is None else args))

    def web_processes(self):
        """The ids of the application's WebKit web processes."""
        return [pid for pid in descendants(self.app_pid) if process_name(pid) == "WebKitWebProces"]

    def log_text(self):
        try:
            return self.log_path.read_text(errors="replace")
        except OSError:
            return ""

    # Native window facts, read from the X server.

    def window_ids(self, only_visible=False):
        command = ["xdotool", "search"] + (["--onlyvisible"] if only_visible else []) + ["--pid", str(self.app_pid)]
        found = subprocess.run(command, capture_output=True, text=True).stdout.split()
        return [int(x) for x in found]

    def main_window_id(self, only_visible=True):
        """The X window titled "Lumvexa" of the application."""
        def find():
            for window in self.window_ids(only_visible):
                if xprop(window, "WM_NAME").endswith('"Lumvexa"'):
                    return window
            return None
        return wait_until(find, what="the main window")

    def wait_exit(self, timeout=60):
        """Waits `timeout` seconds, scaled, for the application to exit; answers its exit status."""
        process = self.app
        if process is None:
            return wait_until(lambda: not pathlib.Path(f"/proc/{self.app_pid}").exists(), timeout, what="exit")
        try:
            return process.wait(scaled(timeout))
        except subprocess.TimeoutExpired:
            raise TimeoutError("the application did not exit") from None

    def stop_processes(self):
        if self.driver:
            self.driver.end_session()
        stop_process(self.driver_process)
        if self.app is not None:
            stop_process(self.app)
        elif self.app_pid:
            try:
                os.kill(self.app_pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        self.driver = self.driver_process = self.app = self.app_pid = None

    def stop(self):
        self.stop_processes()
        if getattr(self, "log", None):
            self.log.close()
        if self.own_root:
            shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        try:
            return self.start()
        except BaseException:
            self.stop()
            raise

    def __exit__(self, *exc):
        self.stop()


def xprop(window, name):
    return subprocess.run(["xprop", "-id", str(window), name], capture_output=True, text=True).stdout.strip()


def xwininfo(window):
    """The geometry and map state of an X window: width, height, x, y, map_state."""
    text = subprocess.run(["xwininfo", "-id", str(window)], capture_output=True, text=True).stdout
    facts = {}
    for line in text.splitlines():
        key, _, value = line.strip().partition(":")
        facts[key] = value.strip()
    return {
        "width": int(facts.get("Width", 0)),
        "height": int(facts.get("Height", 0)),
        "x": int(facts.get("Absolute upper-left X", 0)),
        "y": int(facts.get("Absolute upper-left Y", 0)),
        "map_state": facts.get("Map State", ""),
    }


# An X server resets when its last client leaves, and hangs up on a client that connects meanwhile:
# with short-lived clients such as xprop beside the application, a start could fail to open the
# display. The test command's own display is started with the same options.
XVFB_OPTIONS = ["-nolisten", "tcp", "-noreset"]


class PrivateDisplay:
    """An X server of its own (Xvfb, or what `start_server` of a subclass starts), optionally with the
    openbox window manager: each test file runs on one, and a test that needs a window manager or a
    screen size starts another. While it runs, DISPLAY names it, for the application and for
    xdotool, xprop and xwininfo alike."""

    def __init__(self, width=1920, height=1080, window_manager=False):
        self.size = (width, height)
        self.window_manager = window_manager
        self.server = self.manager = None
        self.previous = None
        self.switched = False

    def start(self):
        try:
            display = self.start_server()
        except BaseException:
            self.stop()
            raise
        self.previous = os.environ.get("DISPLAY")
        self.switched = True
        os.environ["DISPLAY"] = display
        if self.window_manager:
            self.manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            wait_until(lambda: "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                                               capture_output=True, text=True).stdout,
                       what="the window manager")
        return self

    def start_server(self):
        """Starts the X server as `self.server`; answers its display name."""
        width, height = self.size
        return self.launch_server(["Xvfb", "-screen", "0", f"{width}x{height}x24", *XVFB_OPTIONS])

    def launch_server(self, command, env=None):
        """Starts `command`, an X server that takes -displayfd, as `self.server`; answers its display
        name once it accepts clients."""
        reading, writing = os.pipe()
        self.server = subprocess.Popen([*command, "-displayfd", str(writing)], pass_fds=(writing,), env=env,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(writing)
        with os.fdopen(reading) as pipe:
            number = pipe.readline().strip()
        if not number:
            raise RuntimeError(f"{command[0]} did not start")
        return f":{number}"

    def stop(self):
        stop_process(self.manager)
        stop_process(self.server)
        self.manager = self.server = None
        if self.switched:
            if self.previous is None:
                os.environ.pop("DISPLAY", None)
            else:
                os.environ["DISPLAY"] = self.previous
        self.switched = False


def screen_size():
    text = subprocess.run(["xwininfo", "-root"], capture_output=True, text=True).stdout
    info = {line.strip().split(":")[0]: line.split(":")[1].strip() for line in text.splitlines() if ":" in line}
    return int(info["Width"]), int(info["Height"])


class AppTestCase(unittest.TestCase):
    """A test case with helpers to start the application and stop it afterwards."""

    def start_app(self, *args, **options):
        app = Lumvexa(args, **options)
        self.addCleanup(app.stop)
        self.addCleanup(lambda: self.log_on_failure(app))
        app.start()
        return app

    def copy_to_clipboard(self, path=None, kind="image/png", text=None):
        """Puts a file (or text) on the clipboard with xclip, which serves it until the next copy or
        the end of the test; waits until the clipboard offers it."""
        command = ["xclip", "-quiet", "-selection", "clipboard"]
        command += ["-t", kind, "-i", str(path)] if path else ["-i"]
        # xclip outlives the copy: it must not hold the test's output open.
        xclip = subprocess.Popen(command, stdin=subprocess.PIPE if text else subprocess.DEVNULL,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, xclip)
        if text:
            xclip.stdin.write(text.encode())
            xclip.stdin.close()
            offered = lambda: subprocess.run(["xclip", "-selection", "clipboard", "-o"],
                                             capture_output=True).stdout == text.encode()
        else:
            offered = lambda: kind in subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"],
                                                     capture_output=True, text=True).stdout.split()
        wait_until(offered, what="the clipboard")
        return xclip

    def drop_files(self, app, paths, target, hovering):
        """Drags `paths` from another program onto the main window's point `target` (window
        coordinates) with the real pointer, waits until `hovering()` answers true over the window,
        and releases."""
        window = xwininfo(app.main_window_id())
        source = subprocess.Popen([str(DRAG_SOURCE), "20", "20", *map(str, paths)], stdout=subprocess.PIPE, text=True)
        self.addCleanup(source.stdout.close)
        self.addCleanup(stop_process, source)
        self.assertEqual(source.stdout.readline().strip(), "ready")
        end = (window["x"] + target[0], window["y"] + target[1])
        xdotool = lambda *args: subprocess.run(["xdotool", *map(str, args)], check=True)
        xdotool("mousemove", 80, 80)
        self.assertEqual(source.stdout.readline().strip(), "entered")
        xdotool("mousedown", 1)
        for step in range(1, 21):
            xdotool("mousemove", 80 + (end[0] - 80) * step // 20, 80 + (end[1] - 80) * step // 20)
            time.sleep(0.03)
        wait_until(hovering, what="the drop target to light up")
        xdotool("mouseup", 1)
        return source

    def log_on_failure(self, app):
        outcome = getattr(self, "_outcome", None)
        result = getattr(outcome, "result", None)
        if result is not None and any(test is self for test, _ in result.errors + result.failures):
            print(f"--- lumvexa log ({app.log_path}) ---\n{app.log_text()[-4000:]}")


def main():
    """Runs the calling test module on an Xvfb of its own: one pointer, keyboard focus and clipboard
    that no test running beside it moves, takes or fills. Skips (status 77) without Xvfb."""
    if not shutil.which("Xvfb"):
        print("no Xvfb: end-to-end tests skipped")
        raise SystemExit(77)
    display = PrivateDisplay().start()
    try:
        passed = unittest.main(module="__main__", verbosity=2, exit=False).result.wasSuccessful()
    finally:
        display.stop()
    raise SystemExit(0 if passed else 1)


def png_bytes(width, height, rows):
    """An RGBA PNG of `width` × `height` whose image data are `rows` (filter bytes included)."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def write_png(path, width=2, height=2, rgba=(255, 0, 0, 255)):
    """Writes a small one-colour PNG."""
    row = b"\x00" + bytes(rgba) * width
    path = pathlib.Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(png_bytes(width, height, row * height))
    return path
