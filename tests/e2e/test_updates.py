"""The update check end to end: the development build answers without the network, and a build on
a channel that updates itself finds a newer version on a local HTTPS manifest server and shows the
notice, the toast and the dialog; it installs and starts a good package, refuses one that cannot
run here or is signed for another version, keeping the old program, undoes an update whose
program does not come up, telling the user why even when a launch's start comes up first, and
restarts while launches keep arriving.

LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the update dialog's reference screenshots under
ui/tests/fixtures/screenshots."""

import base64
import hashlib
import http.server
import json
import os
import pathlib
import platform
import shutil
import ssl
import subprocess
import tempfile
import threading

from harness import APP, CLI, ENGLISH, AppTestCase, main, scaled, wait_until, write_png

ROOT = pathlib.Path(__file__).resolve().parents[2]
SCREENSHOTS = ROOT / "ui/tests/fixtures/screenshots"
UPDATE_APP = os.environ.get("LUMVEXA_UPDATE_APP_BIN", str(ROOT / "build/release/tests/lumvexa_update_channel_app"))
# A program for this machine that answers "Lumvexa 1.4.0" and notes when it is started.
UPDATE_PACKAGE = os.environ.get("LUMVEXA_UPDATE_PACKAGE_BIN", str(ROOT / "build/release/tests/update_package_helper"))
# The same, except that started normally it ends with status 1, as a program without a display does.
FAILING_PACKAGE = os.environ.get("LUMVEXA_UPDATE_FAILING_PACKAGE_BIN",
                                 str(ROOT / "build/release/tests/update_package_failing_helper"))
PLATFORM_KEY = f"linux-{platform.machine()}"
SIGNED_FOR_1_4_0 = b"timestamp:1767225600\tfile:lumvexa-1.4.0\tversion:1.4.0"
NOTES = "# Highlights\n- Faster folder compare\n- Pins remember their size\n\nDetails on the [release page](https://lumvexa.app/releases/1.4.0)."


def program_version(program):
    """The version that `program` names in its answer to --version, "Lumvexa <version>"."""
    answer = subprocess.run([str(program), "--version"], capture_output=True, text=True, timeout=60, check=True)
    return answer.stdout.removeprefix("Lumvexa ").strip()


def sealed(manifest):
    """The manifest with the integrity hash of its canonical text."""
    manifest["integrity"] = {"manifest_hash": None}
    canonical = json.dumps(manifest, sort_keys=True, separators=(",", ":"), ensure_ascii=False)
    manifest["integrity"]["manifest_hash"] = "sha256:" + hashlib.sha256(canonical.encode()).hexdigest()
    return manifest


MANIFEST = sealed({
    "schema_version": "app_update_manifest_v2",
    "latest": {"version_name": "1.4.0", "release_notes": NOTES},
    "links": {"release_notes_url": "https://lumvexa.app/releases/1.4.0"},
    "distribution": {"package_url": "https://lumvexa.app/downloads/lumvexa-1.4.0"},
})


class ManifestServer:
    """HTTPS on 127.0.0.1 as "localhost", with a self-signed certificate that the application trusts.
    Serves the manifest at any path, or the bytes of `files` by path."""

    def __init__(self, folder, manifest=MANIFEST, files=None):
        self.cert = folder / "cert.pem"
        key = folder / "key.pem"
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                        "-keyout", str(key), "-out", str(self.cert), "-days", "1", "-subj", "/CN=localhost",
                        "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"], check=True, capture_output=True)
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):
                server.requests.append((self.path, dict(self.headers)))
                body = (files or {}).get(self.path) or json.dumps(manifest).encode()
                self.send_response(200)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(self.cert, key)
        self.httpd.socket = context.wrap_socket(self.httpd.socket, server_side=True)
        self.url = f"https://localhost:{self.httpd.server_address[1]}/updates/100001/linux/official/latest.json"
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class MinisignKey:
    """An Ed25519 key in minisign's formats, signing through the openssl tool."""

    def __init__(self, folder):
        self.folder = folder
        self.key = folder / "sign.pem"
        subprocess.run(["openssl", "genpkey", "-algorithm", "ed25519", "-out", str(self.key)], check=True)
        public = subprocess.run(["openssl", "pkey", "-in", str(self.key), "-pubout", "-outform", "DER"],
                                check=True, capture_output=True).stdout[-32:]
        self.key_id = os.urandom(8)
        key_line = base64.b64encode(b"Ed" + self.key_id + public)
        self.setting = base64.b64encode(b"untrusted comment: minisign public key\n" + key_line + b"\n").decode()

    def raw_sign(self, message):
        (self.folder / "message").write_bytes(message)
        return subprocess.run(["openssl", "pkeyutl", "-sign", "-inkey", str(self.key), "-rawin", "-in",
                               str(self.folder / "message")], check=True, capture_output=True).stdout

    def sign(self, data, comment):
        signature = self.raw_sign(hashlib.blake2b(data, digest_size=64).digest())
        comment_signature = self.raw_sign(signature + comment)
        return (b"untrusted comment: signature from minisign secret key\n" + base64.b64encode(b"ED" + self.key_id + signature)
                + b"\ntrusted comment: " + comment + b"\n" + base64.b64encode(comment_signature) + b"\n")


def for_another_machine(program):
    """The ELF program with another machine in its header (x86-64 and AArch64 swapped)."""
    machine = int.from_bytes(program[18:20], "little")
    return program[:18] + (183 if machine == 62 else 62).to_bytes(2, "little") + program[20:]


class InstallSite:
    """A copy of the self-updating program in a folder it may replace, and a local site that offers
    version 1.4.0 as the package of `offer`, signed with a key that the program trusts."""

    def __init__(self, test):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-install-"))
        test.addCleanup(shutil.rmtree, folder, True)
        self.program = folder / "install/lumvexa"
        self.program.parent.mkdir()
        shutil.copy2(UPDATE_APP, self.program)
        self.marker = folder / "restarted"
        self.key = MinisignKey(folder)
        self.files = {}
        self.server = ManifestServer(folder, files=self.files)
        test.addCleanup(self.server.close)
        self.origin = f"https://localhost:{self.server.httpd.server_address[1]}"
        self.env = {"LUMVEXA_TEST_MANIFEST_URL": self.origin + "/latest.json", "LUMVEXA_TEST_CA_FILE": str(self.server.cert),
                    "LUMVEXA_TEST_PRODUCT_DOMAIN": "https://localhost", "LUMVEXA_TEST_PUBLIC_KEY": self.key.setting,
                    "LUMVEXA_UPDATE_CACHE_FILE": str(folder / "cache.json"),
                    "LUMVEXA_TEST_RESTART_MARKER": str(self.marker)}
        self.offer(pathlib.Path(UPDATE_PACKAGE).read_bytes())

    def offer(self, package, comment=SIGNED_FOR_1_4_0, platform_key=PLATFORM_KEY):
        manifest = sealed({"schema_version": "app_update_manifest_v2", "version": "1.4.0",
                           "platforms": {platform_key: {"url": self.origin + "/pkg"}}})
        self.files.update({"/latest.json": json.dumps(manifest).encode(), "/pkg": package,
                           "/pkg.minisig": self.key.sign(package, comment)})

    def folder_listing(self):
        return sorted(p.name for p in self.program.parent.iterdir())


def program_processes(program):
    """The ids of the processes that run `program` as the application (not as the update's watcher)."""
    found = []
    for entry in pathlib.Path("/proc").iterdir():
        try:
            if entry.name.isdigit() and os.path.realpath(entry / "exe") == str(program) \
                    and b"--finish-update" not in (entry / "cmdline").read_bytes():
                found.append(int(entry.name))
        except OSError:
            pass
    return found


def accepted_state(root, language="en", theme="light"):
    state = pathlib.Path(root) / "home/.local/share/lumvexa/state.json"
    state.parent.mkdir(parents=True, exist_ok=True)
    state.write_text(json.dumps({"language_mode": language, "theme_mode": theme, "accepted_legal_revision": "2026-07-01"}))


def text(app):
    return app.driver.execute("return document.body.innerText")


def undone_record(app):
    """Where the update's watcher records an undone update for the next start to tell."""
    return app.home / ".local/share/lumvexa/undone-update.json"


class LaunchLoops:
    """Threads that hand `command` to the application over and over, as an agent polling it does,
    each launch with `limit` seconds to end; keeps the exit status of each launch that ended and the
    command of each that did not."""

    def __init__(self, command, env, count, limit):
        self.command, self.env, self.limit = command, env, limit
        self.statuses, self.hung = [], []
        self.stopping = threading.Event()
        self.threads = [threading.Thread(target=self.loop, daemon=True) for _ in range(count)]
        for thread in self.threads:
            thread.start()

    def loop(self):
        while not self.stopping.is_set():
            try:
                done = subprocess.run(self.command, env=self.env, capture_output=True, timeout=self.limit)
                self.statuses.append(done.returncode)
            except subprocess.TimeoutExpired:
                self.hung.append(self.command)

    def stop(self):
        self.stopping.set()
        for thread in self.threads:
            thread.join()


class Updates(AppTestCase):
    def start(self, program=None, env=None, language="en", theme="light"):
        root = tempfile.mkdtemp(prefix="lumvexa-e2e-")
        accepted_state(root, language, theme)
        options = {"program": program} if program else {}
        return self.start_app(root=root, env={**ENGLISH, **(env or {})}, **options)

    def restart_while_launching(self, app, env, count):
        """Opens the offered update's dialog and clicks "Download and Restart" while `count` loops of
        `lumvexa-cli --no-wait show --folder` run with `env`, once each has handed over twice; answers
        the loops, still running, once the application has ended."""
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-shown-"))
        self.addCleanup(shutil.rmtree, folder, True)
        write_png(folder / "a.png")
        wait_until(lambda: "Lumvexa 1.4.0 is available" in text(app), what="the update toast")
        app.driver.click_button("View")
        launches = LaunchLoops([CLI, "--no-wait", "show", "--folder", str(folder)], env, count=count, limit=scaled(30))
        self.addCleanup(launches.stop)
        wait_until(lambda: len(launches.statuses) >= 2 * count, what="launches handed over")
        app.driver.click_button_ending_the_app("Download and Restart")
        self.assertEqual(app.wait_exit(), 0)
        return launches

    def test_development_build_answers_without_the_network(self):
        app = self.start()
        self.assertEqual(app.invoke("check_for_update", {"locale": "en"}), ("ok", None))
        self.assertEqual(app.invoke("install_update"), ("error", "In-app updates are disabled for development builds."))
        app.driver.click_button("Settings")
        app.driver.click_button("Check for Updates")
        # It says that this build checks for nothing, not that it is current.
        wait_until(lambda: "This is a development build. Check the website for new versions." in text(app),
                   what="the check's answer")
        self.assertNotIn("You are up to date.", text(app))
        self.assertFalse((app.home / ".local/share/lumvexa/update-manifest-cache.json").exists())
        # The settings name the version that the program answers.
        self.assertIn(f"{program_version(APP)} (", text(app))

    def test_a_newer_version_shows_the_notice_toast_and_dialog(self):
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-manifest-"))
        server = ManifestServer(folder)
        self.addCleanup(server.close)
        env = {"LUMVEXA_TEST_MANIFEST_URL": server.url, "LUMVEXA_TEST_CA_FILE": str(server.cert),
               "LUMVEXA_UPDATE_CACHE_FILE": str(folder / "cache.json")}
        app = self.start(UPDATE_APP, env)
        # The start-up check runs on its own for a channel that updates itself.
        wait_until(lambda: "Lumvexa 1.4.0 is available" in text(app), what="the update toast")
        path, headers = server.requests[0]
        self.assertEqual(path, "/updates/100001/linux/official/latest.json")
        self.assertEqual(headers.get("X-Lumvexa-App-Id"), "100001")
        self.assertEqual(headers.get("User-Agent"), f"Lumvexa/{program_version(UPDATE_APP)} (100001)")
        self.assertTrue(app.driver.execute(
            "return !!document.querySelector(`button[aria-label='Version 1.4.0 is available']`)"))
        cached = json.loads((folder / "cache.json").read_text())
        self.assertEqual((cached["failure_count"], cached["manifest"]["latest"]["version_name"]), (0, "1.4.0"))

        app.driver.click_button("View")
        wait_until(lambda: "New version available" in text(app), what="the update dialog")
        body = text(app)
        for line in ("Highlights", "Faster folder compare", "Download and Restart", "Release page"):
            self.assertIn(line, body)
        self.assertNotIn("Review what changed before restarting.", body)

    def test_a_signed_package_is_installed_and_started(self):
        site = InstallSite(self)
        app = self.start(str(site.program), site.env)
        wait_until(lambda: "Lumvexa 1.4.0 is available" in text(app), what="the update toast")
        app.driver.click_button("View")
        app.driver.click_button_ending_the_app("Download and Restart")
        # The application verifies the package, starts it once for its version, puts it in place,
        # lets go of its instance lock and starts it; the package here only notes that it ran.
        wait_until(site.marker.exists, what="the installed program to start")
        self.assertEqual(site.marker.read_text().strip(), str(site.program))
        self.assertEqual(site.program.read_bytes(), site.files["/pkg"])
        # The former program, kept beside the new one until that ran, is gone.
        wait_until(lambda: site.folder_listing() == ["lumvexa"], what="the former program to be removed")
        self.assertIn("/pkg.minisig", [path for path, _ in site.server.requests])

    def test_launches_during_the_restart_neither_hold_it_up_nor_hang(self):
        site = InstallSite(self)
        app = self.start(str(site.program), site.env)
        # Each show is handed to the running instance; once that has let go, lumvexa-cli starts the
        # program at LUMVEXA_APP_BIN itself, by then the new one, which here only ends. Only the
        # watcher's start of it leaves the marker.
        env = {**app.environment(), "LUMVEXA_APP_BIN": str(site.program)}
        del env["LUMVEXA_TEST_RESTART_MARKER"]
        launches = self.restart_while_launching(app, env, count=4)
        # The watcher started the new program and had its report: the former one is gone.
        wait_until(lambda: site.folder_listing() == ["lumvexa"], what="the former program to be removed")
        self.assertEqual(site.program.read_bytes(), site.files["/pkg"])
        self.assertEqual(site.marker.read_text().strip(), str(site.program))
        count = len(launches.statuses)
        wait_until(lambda: len(launches.statuses) >= count + 8, what="launches after the restart")
        launches.stop()
        self.assertEqual(launches.hung, [])
        self.assertEqual(set(launches.statuses), {0})

    def test_a_package_that_cannot_run_here_is_refused_and_the_old_program_kept(self):
        site = InstallSite(self)
        old_program = site.program.read_bytes()
        package = site.files["/pkg"]
        app = self.start(str(site.program), site.env)
        wait_until(lambda: "Lumvexa 1.4.0 is available" in text(app), what="the update toast")
        app.driver.click_button("View")
        for offered, error in (
                (lambda: site.offer(for_another_machine(package)),
                 "The update package is a program for another kind of machine; it was not installed."),
                (lambda: site.offer(b"#!/bin/sh\necho 'Lumvexa 1.4.0'\n"), "The update package is not a program; it was not installed."),
                (lambda: site.offer(package[:2048]), "The update package does not start: "),
                (lambda: site.offer(package, comment=b"timestamp:1767225600\tfile:lumvexa-1.3.9\tversion:1.3.9"),
                 "The update's signature is not for version 1.4.0; it was not installed."),
                (lambda: site.offer(package, platform_key="linux-other"),
                 f"The update offers no package for this system ({PLATFORM_KEY})."),
        ):
            offered()
            app.driver.click_button("Download and Restart")
            wait_until(lambda: f"Update failed: {error}" in text(app), what=error)
            self.assertEqual(site.program.read_bytes(), old_program, error)
            self.assertEqual(site.folder_listing(), ["lumvexa"], error)
        # The old program still runs, and still starts.
        self.assertEqual(app.invoke("get_update_channel_info")[0], "ok")
        answer = subprocess.run([str(site.program), "--version"], capture_output=True, text=True, timeout=60)
        self.assertEqual((answer.returncode, answer.stdout), (0, f"Lumvexa {program_version(UPDATE_APP)}\n"))
        self.assertFalse(site.marker.exists())

    def test_a_package_that_does_not_come_up_is_undone_and_the_user_told(self):
        site = InstallSite(self)
        old_program = site.program.read_bytes()
        site.offer(pathlib.Path(FAILING_PACKAGE).read_bytes())
        app = self.start(str(site.program), site.env)
        old_pid = app.app_pid
        wait_until(lambda: "Lumvexa 1.4.0 is available" in text(app), what="the update toast")
        app.driver.click_button("View")
        app.driver.click_button_ending_the_app("Download and Restart")
        # The package answers its version, so it is put in place; started, it ends with status 1
        # before it comes up, and the former program is put back and started in its stead.
        self.assertEqual(app.wait_exit(), 0)
        wait_until(lambda: "cannot open the display" in app.log_text(), what="the new program to fail")
        wait_until(lambda: site.folder_listing() == ["lumvexa"], what="the former program to be put back")
        self.assertEqual(site.program.read_bytes(), old_program)
        restored = wait_until(lambda: [pid for pid in program_processes(site.program) if pid != old_pid],
                              what="the former program to start again")[0]
        # The harness stops the restored application, which inherited the inspector address.
        app.app, app.app_pid = None, restored
        app.reattach()
        wait_until(lambda: "The update to 1.4.0 was undone" in text(app), what="the notice of the undone update")
        self.assertIn("Lumvexa 1.4.0 ended as it started (exit status 1). The former version was put back.", text(app))
        answer = subprocess.run([str(site.program), "--version"], capture_output=True, text=True, timeout=60)
        self.assertEqual((answer.returncode, answer.stdout), (0, f"Lumvexa {program_version(UPDATE_APP)}\n"))
        self.assertFalse(undone_record(app).exists())

    def test_an_update_undone_while_launches_arrive_is_told_by_the_start_that_comes_up(self):
        site = InstallSite(self)
        site.offer(pathlib.Path(FAILING_PACKAGE).read_bytes())
        app = self.start(str(site.program), site.env)
        old_pid = app.app_pid
        # Once the program lets go, each show starts the program itself: the new one, which ends at
        # once, then the former one put back, which often comes up before the watcher's own start of
        # it and takes that start over. Whichever comes up opens the inspector the test attaches to.
        env = {**app.environment(), "LUMVEXA_APP_BIN": str(site.program), "WEBKIT_INSPECTOR_SERVER": app.inspector}
        launches = self.restart_while_launching(app, env, count=3)
        wait_until(lambda: site.folder_listing() == ["lumvexa"], what="the former program to be put back")
        count = len(launches.statuses)
        wait_until(lambda: len(launches.statuses) >= count + 6, what="launches after the undo")
        launches.stop()
        self.assertEqual(launches.hung, [])
        app.app = None
        app.reattach()
        # The starts that handed over have ended: one instance of the former program runs.
        app.app_pid = wait_until(lambda: (lambda pids: len(pids) == 1 and pids[0])(
            [pid for pid in program_processes(site.program) if pid != old_pid]), what="one instance of the former program")
        wait_until(lambda: "The update to 1.4.0 was undone" in text(app), what="the notice of the undone update")
        self.assertIn("Lumvexa 1.4.0 ended as it started (exit status 1). The former version was put back.", text(app))
        # Told once: the record is taken, and no later start tells it again.
        self.assertFalse(undone_record(app).exists())

    def test_reference_screenshots(self):
        """Rewrites the pictures of the update dialog when asked to."""
        if os.environ.get("LUMVEXA_UPDATE_SCREENSHOTS") != "1":
            self.skipTest("LUMVEXA_UPDATE_SCREENSHOTS=1 rewrites the reference screenshots")
        folder = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-manifest-"))
        server = ManifestServer(folder)
        self.addCleanup(server.close)
        for language, theme in (("en", "light"), ("en", "dark"), ("zh-Hans", "light"), ("zh-Hans", "dark")):
            env = {"LUMVEXA_TEST_MANIFEST_URL": server.url, "LUMVEXA_TEST_CA_FILE": str(server.cert),
                   "LUMVEXA_UPDATE_CACHE_FILE": str(folder / "cache.json")}
            app = self.start(UPDATE_APP, env, language, theme)
            wait_until(lambda: app.driver.execute(
                "return !!document.querySelector(`button[aria-label*='1.4.0']`)"), what="the update notice")
            app.driver.execute("document.querySelector(`button[aria-label*='1.4.0']`).click()")
            wait_until(lambda: app.driver.execute("return !!document.querySelector('[role=dialog]')"), what="the dialog")
            (SCREENSHOTS / f"update-dialog-{language}-{theme}.png").write_bytes(app.driver.settled_screenshot_png())
            app.stop()


if __name__ == "__main__":
    main()
