#!/usr/bin/env bash
# Checks that C++ files are laid out as .clang-format says: the files given, or every C++ file of
# the repository. Prints what would change and fails when anything would.
set -euo pipefail
cd "$(dirname "$0")/.."
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
fi
clang-format --dry-run --Werror "${files[@]}"
