#!/usr/bin/env python3
"""Start-up benchmark, run by hand, beside eog opening one image:

  xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- python3 bench/startup_bench.py

Prints, for each program, the median over several runs of: launch -> window shown (X MapNotify),
launch -> page ready (lumvexa's load-finished), total PSS of its processes with one window; and
lumvexa's bridge round trip over 1,000 sequential calls. Installs eog when missing (as root)."""

import ctypes
import ctypes.util
import os
import pathlib
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "tests/e2e"))
import harness  # noqa: E402

BENCH_PACKAGES = ["eog"]
RUNS = int(os.environ.get("RUNS", "5"))
GOALS = {"window": 300.0, "page": 600.0, "pss": 300.0, "round_trip": 1.0}


def install_bench_packages():
    missing = [p for p in BENCH_PACKAGES if shutil.which(p) is None]
    if missing:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", *missing], check=True, env=env)


class MapWatcher:
    """Reports when a new top-level window is mapped on the X display."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    class MapEvent(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                    ("override_redirect", ctypes.c_int)]

    def __init__(self):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise SystemExit("no X display")
        self.x.XSelectInput(self.display, self.x.XDefaultRootWindow(self.display), self.SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)
        self.buffer = ctypes.create_string_buffer(256)

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.buffer)

    def wait_map(self, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.buffer)
                event = self.MapEvent.from_buffer(self.buffer)
                if event.type == self.MAP_NOTIFY and not event.override_redirect:
                    return time.monotonic()
            select.select([self.fd], [], [], 0.05)
        raise TimeoutError("no window was mapped")


def total_pss_mib(pid):
    total = 0
    for process in [pid, *harness.descendants(pid)]:
        try:
            for line in pathlib.Path(f"/proc/{process}/smaps_rollup").read_text().splitlines():
                if line.startswith("Pss:"):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def run_lumvexa(watcher, image):
    root = pathlib.Path(tempfile.mkdtemp(prefix="lumvexa-bench-"))
    env = harness.Lumvexa(root=root).environment()
    env.pop("LUMVEXA_WEBDRIVER")
    env["LUMVEXA_TRACE_STARTUP"] = "1"
    (root / "home").mkdir()
    watcher.drain()
    started = time.monotonic()
    app = subprocess.Popen([harness.APP, str(image)], env=env, stderr=subprocess.PIPE, text=True)
    try:
        shown = watcher.wait_map()
        line = app.stderr.readline()
        while line and not line.startswith("startup: page-ready"):
            line = app.stderr.readline()
        page = int(line.split()[-1]) / 1e6
        time.sleep(1.5)
        pss = total_pss_mib(app.pid)
        return {"window": (shown - started) * 1e3, "page": (page - started) * 1e3, "pss": pss}
    finally:
        harness.stop_process(app)
        shutil.rmtree(root, ignore_errors=True)


def run_eog(watcher, image):
    root = pathlib.Path(tempfile.mkdtemp(prefix="eog-bench-"))
    env = dict(os.environ, HOME=str(root), XDG_CONFIG_HOME=str(root / ".config"), XDG_CACHE_HOME=str(root / ".cache"),
               XDG_DATA_HOME=str(root / ".local/share"), GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    watcher.drain()
    started = time.monotonic()
    viewer = subprocess.Popen(["eog", "--new-instance", str(image)], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown = watcher.wait_map()
        time.sleep(1.5)
        return {"window": (shown - started) * 1e3, "pss": total_pss_mib(viewer.pid)}
    finally:
        harness.stop_process(viewer)
        shutil.rmtree(root, ignore_errors=True)


def bridge_round_trip_ms():
    with harness.Lumvexa() as app:
        return app.driver.execute_async("""
            const host = window.lumvexaHost;
            (async () => {
              for (let i = 0; i < 50; i++) await host.invoke('focus_app_process', {});
              const start = performance.now();
              for (let i = 0; i < 1000; i++) await host.invoke('focus_app_process', {});
              done((performance.now() - start) / 1000);
            })();""", timeout=120)


def main():
    install_bench_packages()
    watcher = MapWatcher()
    work = pathlib.Path(tempfile.mkdtemp(prefix="bench-image-"))
    image = harness.write_png(work / "photo.png", 1920, 1080, (40, 120, 200, 255))
    lumvexa_runs, eog_runs = [], []
    for _ in range(RUNS):
        lumvexa_runs.append(run_lumvexa(watcher, image))
        eog_runs.append(run_eog(watcher, image))
    round_trip = statistics.median(bridge_round_trip_ms() for _ in range(3))
    shutil.rmtree(work, ignore_errors=True)

    def median(runs, key):
        return statistics.median(run[key] for run in runs)

    rows = [
        ("launch -> window shown (ms)", median(lumvexa_runs, "window"), median(eog_runs, "window"), GOALS["window"]),
        ("launch -> page ready (ms)", median(lumvexa_runs, "page"), None, GOALS["page"]),
        ("total PSS, one window (MiB)", median(lumvexa_runs, "pss"), median(eog_runs, "pss"), GOALS["pss"]),
        ("bridge round trip (ms/call)", round_trip, None, GOALS["round_trip"]),
    ]
    print(f"median of {RUNS} runs; eog opens the same 1920x1080 PNG")
    print(f"{'measure':32} {'lumvexa':>10} {'eog':>10} {'ratio':>7} {'goal':>8}")
    for name, ours, theirs, goal in rows:
        ratio = f"{ours / theirs:.2f}" if theirs else "-"
        theirs_text = f"{theirs:.1f}" if theirs is not None else "-"
        verdict = "ok" if ours <= goal else "MISSED"
        print(f"{name:32} {ours:10.2f} {theirs_text:>10} {ratio:>7} {goal:>6.0f} {verdict}")


if __name__ == "__main__":
    main()
