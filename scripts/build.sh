#!/usr/bin/env bash
# Builds Lumvexa into build/<name> (default "release"); extra arguments go to cmake.
set -euo pipefail
cd "$(dirname "$0")/.."
name=${1:-release}
shift || true
launcher=()
# A compiler cache carries over between runs on the same machine (CI included).
# Paths below the checkout are hashed relative to it, so other checkouts hit the cache too; so is a
# build with debugging information, which would otherwise hash the folder it is built in.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD} CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-true}
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S . -B "build/$name" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "build/$name"
