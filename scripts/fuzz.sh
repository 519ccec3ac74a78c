#!/usr/bin/env bash
# Runs libFuzzer targets under AddressSanitizer and UndefinedBehaviorSanitizer, then merges what
# they found into the committed corpus (minimised). Usage: scripts/fuzz.sh SECONDS [TARGET...]
# With no target, every fuzz_* program runs, one after another.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:?seconds}
shift
CC=clang CXX=clang++ scripts/build.sh fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMVEXA_SANITIZE=ON -DLUMVEXA_FUZZ=ON -DLUMVEXA_WITH_UI=OFF
targets=("$@")
if ((${#targets[@]} == 0)); then
  mapfile -t targets < <(find build/fuzz/tests -maxdepth 1 -name 'fuzz_*' -type f -executable -printf '%f\n' | sed 's/^fuzz_//' | sort)
fi
for target in "${targets[@]}"; do
  corpus=tests/fuzz/corpus/$target
  work=build/fuzz/corpus/$target
  mkdir -p "$corpus" "$work"
  echo "== $target: ${seconds}s"
  build/fuzz/tests/fuzz_"$target" -max_total_time="$seconds" -print_final_stats=1 "$work" "$corpus"
  merged=$(mktemp -d)
  build/fuzz/tests/fuzz_"$target" -merge=1 "$merged" "$corpus" "$work" >/dev/null 2>&1
  rm -rf "$corpus" && mv "$merged" "$corpus"
done
