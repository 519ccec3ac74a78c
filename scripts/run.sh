#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumvexa: on the current display, or under Xvfb when
# there is none. Arguments go to the application.
set -euo pipefail
# The application starts in the caller's folder, where the relative paths among the arguments lie.
repo=$(cd "$(dirname "$0")/.." && pwd)
(cd "$repo" && scripts/install-deps.sh && scripts/build.sh release -DCMAKE_BUILD_TYPE=Release)
export NO_AT_BRIDGE=1
if [ -n "${DISPLAY:-}" ]; then
  exec "$repo/build/release/app/lumvexa" "$@"
fi
echo "No display: starting Lumvexa under Xvfb."
exec xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp -noreset" dbus-run-session -- "$repo/build/release/app/lumvexa" "$@"
