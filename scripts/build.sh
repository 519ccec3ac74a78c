#!/usr/bin/env bash
# Builds Lumvexa into build/<name> (default "release"); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-release}
shift || true
cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
cmake --build "build/$name"
