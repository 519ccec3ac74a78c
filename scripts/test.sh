#!/usr/bin/env bash
# Builds Lumvexa and runs every test: C++ unit tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer), the interface's tests, the fuzz corpora, and the end-to-end tests
# under Xvfb and a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's header says when, in the run, it began.
step() { echo "== $* (at $((SECONDS / 60)) min $((SECONDS % 60)) s)"; }
step "installing what is missing"
scripts/install-deps.sh

jobs=$(nproc)
# Waits of the interface and end-to-end tests end at deadlines that grow on a small or busy machine:
# 60 s per core-load of one, at least 120 s on two cores or fewer, unless LUMVEXA_E2E_TIMEOUT is given.
if [[ -z ${LUMVEXA_E2E_TIMEOUT:-} ]]; then
  read -r load _ </proc/loadavg
  LUMVEXA_E2E_TIMEOUT=$(awk -v load="$load" -v cores="$jobs" \
    'BEGIN { t = 60 * (1 + load / cores); if (cores <= 2 && t < 120) t = 120; if (t > 600) t = 600; printf "%d", t }')
fi
export LUMVEXA_E2E_TIMEOUT
echo "== wait deadline of the tests: ${LUMVEXA_E2E_TIMEOUT} s ($jobs cores)"
step "release build"
scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
step "sanitizer build"
scripts/build.sh sanitize -DCMAKE_BUILD_TYPE=Debug -DLUMVEXA_SANITIZE=ON -DLUMVEXA_WITH_UI=OFF

export GDK_BACKEND=x11 NO_AT_BRIDGE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp

step "source format"
scripts/check-format.sh

step "interface checks and tests"
(cd ui && npm run --silent check && npx vitest run)

# A test that hangs fails after five wait deadlines instead of holding the run.
step "unit tests (sanitizers)"
ctest --test-dir build/sanitize -L unit --output-on-failure -j "$jobs" --timeout $((5 * LUMVEXA_E2E_TIMEOUT))

# A test that fails runs once more, and a second failure fails the run; the tests that needed a
# second run are named at the end. An end-to-end test may take five of its wait deadlines in all.
# The host tests share this display; each end-to-end test file starts an Xvfb of its own.
step "unit, host and end-to-end tests"
log=build/release/test-run.log
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- \
  ctest --test-dir build/release --output-on-failure -j "$jobs" --timeout $((5 * LUMVEXA_E2E_TIMEOUT)) \
  --repeat until-pass:2 | tee "$log"
retried=$(grep -oP 'Test +#[0-9]+: \K\S+(?= \.*\*\*\*(Failed|Timeout|Exception))' "$log" | sort -u || true)
if [[ -n $retried ]]; then
  echo "== passed on their second run:" $retried
fi
step "done"
