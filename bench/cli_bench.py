#!/usr/bin/env python3
"""lumvexa-cli benchmark, run by hand after `scripts/build.sh release`:

  python3 bench/cli_bench.py

1. One tool run against the stand-in application (tests/cli_stand_in), which answers at once,
   beside /bin/true: start -> request file written, start -> ACK written, start -> tool ended
   (ACK read), and the same tool with --no-wait. The tool's own cost is what --no-wait adds to
   /bin/true; a waiting run adds the 50 ms poll on top.
2. The MCP server beside the reference "everything" server (npm, bench/mcp): spawn -> initialize
   answered, then the median and p99 of 500 sequential tools/list round trips.
Installs bench/mcp's packages when missing.

--smoke: a few runs and round trips; the reference server only when installed (bench/bench_support.py)."""

import json
import os
import pathlib
import statistics
import subprocess
import sys
import tempfile
import time

from bench_support import SMOKE, smoke_or
import harness

ROOT = pathlib.Path(__file__).resolve().parents[1]
CLI = pathlib.Path(harness.CLI)
STAND_IN = pathlib.Path(harness.APP).resolve().parents[1] / "tests/lumvexa_stand_in"
EVERYTHING = ROOT / "bench/mcp/node_modules/.bin/mcp-server-everything"
RUNS = smoke_or(int(os.environ.get("RUNS", "40")), 2)
CALLS = smoke_or(500, 5)
STARTS = smoke_or(5, 1)
GOALS = {"initialized_ms": 20.0, "tools_list_median_ms": 1.0}


def median_ms(values):
    return statistics.median(values) / 1e6


def p99_ms(values):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(len(ordered) * 0.99))] / 1e6


def tool_runs(folder, env, extra):
    """Runs the tool RUNS times; returns lists of ns from start to request, ACK and end."""
    requests = folder / "cache/automation-requests"
    to_request, to_ack, to_end = [], [], []
    for i in range(RUNS):
        label = f"bench{i}{'nw' if '--no-wait' in extra else ''}"
        start = time.time_ns()
        subprocess.run([str(CLI), "--label", label, *extra, "pin", "--clipboard"], env=env, check=True, stdout=subprocess.DEVNULL)
        end = time.time_ns()
        request = next(requests.glob(f"*-{label}.json"))
        to_request.append(request.stat().st_mtime_ns - start)
        ack = request.with_name(request.name[:-4] + "ack.json")
        if ack.exists():
            to_ack.append(ack.stat().st_mtime_ns - start)
        to_end.append(end - start)
    return to_request, to_ack, to_end


def bench_tool():
    with tempfile.TemporaryDirectory() as tmp:
        folder = pathlib.Path(tmp)
        env = dict(os.environ, LUMVEXA_CACHE_DIR=str(folder / "cache"), LUMVEXA_APP_BIN=str(STAND_IN))
        true_runs = []
        for _ in range(RUNS):
            start = time.time_ns()
            subprocess.run(["/bin/true"], check=True)
            true_runs.append(time.time_ns() - start)
        request, ack, waited = tool_runs(folder, env, [])
        _, _, submitted = tool_runs(folder, env, ["--no-wait"])
    baseline = median_ms(true_runs)
    print(f"== lumvexa-cli pin --clipboard, stand-in answering at once (median of {RUNS})")
    print(f"  /bin/true                         {baseline:8.2f} ms")
    print(f"  --no-wait: start -> tool ended    {median_ms(submitted):8.2f} ms  ({median_ms(submitted) / baseline:.1f}x /bin/true)")
    print(f"  start -> request written          {median_ms(request):8.2f} ms")
    print(f"  start -> ACK written (stand-in)   {median_ms(ack):8.2f} ms")
    print(f"  start -> ACK read, tool ended     {median_ms(waited):8.2f} ms  ({median_ms(waited) / baseline:.1f}x /bin/true)")
    print(f"  tool's own cost beyond /bin/true  {median_ms(submitted) - baseline:8.2f} ms (no wait)")
    print(f"  waited run beyond the 50 ms poll  {median_ms(waited) - 50 - baseline:8.2f} ms")


class LineServer:
    def __init__(self, argv, cwd=None):
        self.start = time.perf_counter_ns()
        self.process = subprocess.Popen(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, cwd=cwd)

    def call(self, message):
        self.process.stdin.write((json.dumps(message) + "\n").encode())
        self.process.stdin.flush()
        while True:
            line = self.process.stdout.readline()
            if not line:
                raise RuntimeError("server ended")
            reply = json.loads(line)
            if reply.get("id") == message["id"]:
                return reply

    def notify(self, message):
        self.process.stdin.write((json.dumps(message) + "\n").encode())
        self.process.stdin.flush()

    def close(self):
        self.process.stdin.close()
        try:
            self.process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def bench_server(name, argv, cwd=None):
    initialized = []
    for _ in range(STARTS):
        server = LineServer(argv, cwd)
        server.call({"jsonrpc": "2.0", "id": 0, "method": "initialize",
                     "params": {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}}})
        initialized.append(time.perf_counter_ns() - server.start)
        server.close()
    server = LineServer(argv, cwd)
    server.call({"jsonrpc": "2.0", "id": 0, "method": "initialize",
                 "params": {"protocolVersion": "2025-06-18", "capabilities": {}, "clientInfo": {"name": "bench", "version": "1"}}})
    server.notify({"jsonrpc": "2.0", "method": "notifications/initialized"})
    calls = []
    for i in range(1, CALLS + 1):
        start = time.perf_counter_ns()
        reply = server.call({"jsonrpc": "2.0", "id": i, "method": "tools/list"})
        calls.append(time.perf_counter_ns() - start)
        assert "result" in reply, reply
    server.close()
    return median_ms(initialized), median_ms(calls), p99_ms(calls)


def main():
    if not CLI.exists() or not STAND_IN.exists():
        sys.exit(f"build first: scripts/build.sh release (missing {CLI} or {STAND_IN})")
    if not EVERYTHING.exists() and not SMOKE:
        subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"], cwd=ROOT / "bench/mcp", check=True)
    bench_tool()
    print(f"== MCP over stdio: spawn -> initialize answered (median of {STARTS}); tools/list x {CALLS}")
    servers = {"lumvexa-cli mcp": bench_server("lumvexa-cli", [str(CLI), "mcp", "--stdio"])}
    if EVERYTHING.exists():
        servers["server-everything"] = bench_server("server-everything", [str(EVERYTHING), "stdio"])
    for name, (init, median, p99) in servers.items():
        print(f"  {name:18} initialized {init:8.2f} ms   tools/list median {median:7.3f} ms   p99 {p99:7.3f} ms")
    ours = servers["lumvexa-cli mcp"]
    reference = servers.get("server-everything")
    if reference:
        print(f"  ratio (everything / lumvexa-cli): initialized {reference[0] / ours[0]:.1f}x, "
              f"tools/list median {reference[1] / ours[1]:.1f}x, p99 {reference[2] / ours[2]:.1f}x")
    else:
        print("  server-everything not installed (npm ci in bench/mcp): no reference figures")
    print(f"  goals: initialized <= {GOALS['initialized_ms']} ms: {'met' if ours[0] <= GOALS['initialized_ms'] else 'MISSED'}; "
          f"tools/list median <= {GOALS['tools_list_median_ms']} ms: {'met' if ours[1] <= GOALS['tools_list_median_ms'] else 'MISSED'}")


if __name__ == "__main__":
    main()
