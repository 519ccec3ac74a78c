#!/usr/bin/env bash
# Installs what building, running and testing Lumvexa needs on Debian 12. Idempotent; run as root.
# With --bench, also the reference tools the benchmarks in bench/ run beside Lumvexa, and stress-ng,
# which keeps the processors busy to check the tests under load.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  # build
  cmake ninja-build g++ pkg-config python3 ccache
  libwebkit2gtk-4.1-dev libkeybinder-3.0-dev libayatana-appindicator3-dev libxi-dev
  libvips-dev nlohmann-json3-dev libcurl4-openssl-dev libssl-dev libidn2-dev
  libgtest-dev libgmock-dev
  # run without a display; a font for the interface's Chinese texts; web links open through xdg-open
  xvfb xauth fonts-noto-cjk xdg-utils
  # tests
  dbus xdotool xclip x11-utils imagemagick webkit2gtk-driver python3-pil libvips-tools openssl openbox time
  libimage-exiftool-perl weston xwayland
  # real photographs for end-to-end tests and benchmarks (tests/e2e/photos.py)
  forensics-samples-files
  clang libclang-rt-14-dev clang-format
)
if [ "${1:-}" = --bench ]; then
  packages+=(graphicsmagick libvips-tools imagemagick eog stress-ng)
fi
missing=()
# This machine kind ships Node.js 20 with npm; Debian's own packages are the fallback.
command -v npm >/dev/null || missing+=(nodejs npm)
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The interface's own packages, pinned by its lock file.
if [ ! -d ui/node_modules ] || [ ui/package-lock.json -nt ui/node_modules/.package-lock.json ]; then
  (cd ui && npm ci --no-audit --no-fund --loglevel=error)
fi

# The MCP client tests' packages (tests/mcp), pinned by their lock file.
if [ ! -d tests/mcp/node_modules ] || [ tests/mcp/package-lock.json -nt tests/mcp/node_modules/.package-lock.json ]; then
  (cd tests/mcp && npm ci --no-audit --no-fund --loglevel=error)
fi
