"""What the Python benchmarks share: the smoke mode, the reference tools, the memory and CPU of a
program and the processes below it, X window maps, eog as the reference viewer, and the tables.

--smoke (on any benchmark's command line): one run on the smallest input, on an X server of its
own, with a missing reference tool skipped; it proves that the benchmark starts, drives the
application and prints its table, and its figures mean nothing."""

import contextlib
import ctypes
import ctypes.util
import os
import pathlib
import select
import shutil
import subprocess
import sys
import tempfile
import time

# The benchmarks take the end-to-end tests' shared helpers (harness, app_steps, photos, ...) from there.
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests/e2e"))
import harness  # noqa: E402

SMOKE = "--smoke" in sys.argv[1:]
BENCH_PACKAGES = ["eog"]


def smoke_or(full, smoke):
    """`smoke` in a smoke run, else `full`."""
    return smoke if SMOKE else full


def installed(tool):
    return shutil.which(tool) is not None


def install_bench_packages():
    """Installs the reference tools that are missing (as root); a smoke run installs nothing and
    skips them."""
    missing = [p for p in BENCH_PACKAGES if not installed(p)]
    if missing and not SMOKE:
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        subprocess.run(["apt-get", "install", "-y", "-qq", "--no-install-recommends", *missing], check=True, env=env)


@contextlib.contextmanager
def display():
    """The X display the benchmark runs on: the current one, or in a smoke run an Xvfb of its own,
    so that its windows and clipboard neither disturb nor are disturbed by tests running beside it."""
    if not SMOKE:
        yield
        return
    private = harness.PrivateDisplay().start()
    try:
        yield
    finally:
        private.stop()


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
        deadline = time.monotonic() + harness.scaled(timeout)
        while time.monotonic() < deadline:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.buffer)
                event = self.MapEvent.from_buffer(self.buffer)
                if event.type == self.MAP_NOTIFY and not event.override_redirect:
                    return time.monotonic()
            select.select([self.fd], [], [], 0.05)
        raise TimeoutError("no window was mapped")


def process_kind(pid):
    """The role of one process of a run: the program itself or one of WebKit's helpers."""
    name = harness.process_name(pid)
    if name is None:
        return "gone"
    return {"WebKitWebProces": "web", "WebKitNetworkPr": "network"}.get(name, "app")


def proc_field(path, key):
    try:
        for line in pathlib.Path(path).read_text().splitlines():
            if line.startswith(key + ":"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def memory(pid):
    """PSS and private dirty memory (MiB) and threads of the program and of the processes below it,
    by role and in total. Private dirty memory does not depend on what other programs running on the
    machine share with these; PSS and clean pages do."""
    facts = {}
    for process in [pid, *harness.descendants(pid)]:
        kind = process_kind(process)
        rollup = f"/proc/{process}/smaps_rollup"
        figures = {"pss": proc_field(rollup, "Pss") / 1024,
                   "private": proc_field(rollup, "Private_Dirty") / 1024,
                   "threads": proc_field(f"/proc/{process}/status", "Threads")}
        for name, value in figures.items():
            facts[f"{name}_{kind}"] = facts.get(f"{name}_{kind}", 0) + value
            facts[name] = facts.get(name, 0) + value
    return facts


def cpu_seconds(pid):
    """CPU time of the program and of the processes below it (the pages run in the web process)."""
    total = 0
    for process in [pid, *harness.descendants(pid)]:
        try:
            fields = pathlib.Path(f"/proc/{process}/stat").read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue  # gone meanwhile
        total += int(fields[11]) + int(fields[12])
    return total / os.sysconf("SC_CLK_TCK")


def cpu_percent(pid, seconds=10.0):
    before = cpu_seconds(pid)
    time.sleep(seconds)
    return (cpu_seconds(pid) - before) / seconds * 100


def user_environment(root):
    """lumvexa's environment as a user starts it, with its folders under `root`: no test switch, and
    rendering as the application chooses for this machine."""
    env = harness.Lumvexa(root=root).environment()
    env.pop("LUMVEXA_WEBDRIVER")
    (root / "home").mkdir(exist_ok=True)
    return env


def run_eog(watcher, image, settle):
    """eog opening `image`: ms from launch to its window mapped, and its memory `settle` seconds
    later; None when eog is not installed."""
    if not installed("eog"):
        return None
    root = pathlib.Path(tempfile.mkdtemp(prefix="eog-bench-"))
    env = dict(os.environ, HOME=str(root), XDG_CONFIG_HOME=str(root / ".config"), XDG_CACHE_HOME=str(root / ".cache"),
               XDG_DATA_HOME=str(root / ".local/share"), GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    watcher.drain()
    started = time.monotonic()
    viewer = subprocess.Popen(["eog", "--new-instance", str(image)], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        shown = watcher.wait_map()
        time.sleep(settle)
        return {"window": (shown - started) * 1e3, **memory(viewer.pid)}
    finally:
        harness.stop_process(viewer)
        shutil.rmtree(root, ignore_errors=True)


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, round(fraction * (len(ordered) - 1)))]


def print_rows(rows):
    """One line per figure: its name, value (None: not measured), goal (an upper bound) and verdict."""
    for name, value, goal in rows:
        if value is None:
            print(f"{name:46} {'-':>10}")
            continue
        verdict = "" if goal is None else ("ok" if value <= goal else "MISSED")
        goal_text = "" if goal is None else f"{goal:g}"
        print(f"{name:46} {value:10.2f} {goal_text:>6} {verdict}")
