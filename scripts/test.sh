#!/usr/bin/env bash
# Builds Lumvexa and runs every test: C++ unit tests (also under AddressSanitizer and
# UndefinedBehaviorSanitizer), the interface's tests, the fuzz corpora, and the end-to-end tests
# under Xvfb and a private session bus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

jobs=$(nproc)
scripts/build.sh release -DCMAKE_BUILD_TYPE=Release
scripts/build.sh sanitize -DCMAKE_BUILD_TYPE=Debug -DLUMVEXA_SANITIZE=ON -DLUMVEXA_WITH_UI=OFF

export GDK_BACKEND=x11 NO_AT_BRIDGE=1
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

echo "== source format"
scripts/check-format.sh

echo "== interface checks and tests"
(cd ui && npm run --silent check && npx vitest run)

echo "== unit tests (sanitizers)"
ctest --test-dir build/sanitize -L unit --output-on-failure -j "$jobs"

# Windows of tests running side by side share one display: a test that fails there runs once
# more, and a second failure fails the run.
echo "== unit, host and end-to-end tests"
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" dbus-run-session -- \
  ctest --test-dir build/release --output-on-failure -j "$jobs" --repeat until-pass:2
