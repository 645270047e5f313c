#!/usr/bin/env bash
# Runs the translation of names between Linux and Windows under libFuzzer for
# a while; not part of CI.
# Usage: fuzz-paths.sh [SECONDS]   (default 300)
# Needs clang and its fuzzer runtime: apt-get install clang libclang-rt-14-dev
# Builds into build-fuzz/; findings go to build-fuzz/paths-crashes/ (run the
# fuzzer on one of them to see it again: build-fuzz/fuzz/fuzz_paths FILE).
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
cmake --build "$build" --target fuzz_paths -j"${JOBS:-$(nproc)}"
corpus="$build/paths-corpus"
crashes="$build/paths-crashes"
mkdir -p "$corpus" "$crashes"
# Seeds: names that read as paths, carried characters, bytes that are no UTF-8.
printf '..\\victim' >"$corpus/dotdot"
printf 'sub\\victim/a"b.txt' >"$corpus/quote"
printf 'tab\there/line\nbreak/trail. /trail ' >"$corpus/controls"
printf 'bad\xff\xc3/\xed\xa0\x80/\xef\x80\x81\xef\x81\x9c' >"$corpus/bytes"
# A prefix of its own, gone afterwards.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export LUMORRA_PREFIX="$scratch/prefix"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
"$build/fuzz/fuzz_paths" -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/fuzz_paths-" -print_final_stats=1 "$corpus"
