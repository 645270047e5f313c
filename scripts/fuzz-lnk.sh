#!/usr/bin/env bash
# Runs the shortcut (.LNK) reader under libFuzzer for a while; not part of CI.
# Usage: fuzz-lnk.sh [SECONDS]   (default 300 for each of the two targets:
# fuzz_lnk, the file format; fuzz_lnk_object, the link object over files)
# Needs clang and its fuzzer runtime: apt-get install clang libclang-rt-14-dev
# Builds into build-fuzz/; findings go to build-fuzz/lnk-crashes/ (run the
# fuzzer on one of them to see it again: build-fuzz/fuzz/fuzz_lnk FILE).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
secs=${1:-300}
build="$top/build-fuzz"
if ! command -v clang++ >/dev/null; then
  echo "clang++ is missing. Run as root: apt-get install -y clang libclang-rt-14-dev" >&2
  exit 1
fi
cmake -S "$top" -B "$build" -DLUMORRA_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target fuzz_lnk fuzz_lnk_object make_lnk_seeds -j"$(nproc)"
corpus="$build/lnk-corpus"
crashes="$build/lnk-crashes"
mkdir -p "$corpus" "$crashes"
"$build/fuzz/make_lnk_seeds" "$corpus"
# Shortcuts made by Windows, when the shared test data is there (never copied into the project).
shared="$top/../shared/testdata/lnk"
if [ -d "$shared" ]; then
  for f in "$shared"/*.lnk; do [ -e "$f" ] && cp -f "$f" "$corpus/" && chmod u+w "$corpus/$(basename "$f")"; done
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
for target in fuzz_lnk fuzz_lnk_object; do
  "$build/fuzz/$target" -max_total_time="$secs" -max_len=16384 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$crashes/$target-" -print_final_stats=1 "$corpus"
done
