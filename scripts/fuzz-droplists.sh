#!/usr/bin/env bash
# Runs the reader and writer of dropped-file lists (text/uri-list and the
# clipboard's x-special/gnome-copied-files) under libFuzzer; not part of CI.
# Usage: fuzz-droplists.sh [SECONDS]   (default 300)
# Needs clang and its fuzzer runtime: apt-get install clang libclang-rt-14-dev
# Builds into build-fuzz/; findings go to build-fuzz/droplist-crashes/ (run the
# fuzzer on one of them to see it again: build-fuzz/fuzz/fuzz_droplists FILE).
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
cmake --build "$build" --target fuzz_droplists -j"$(nproc)"
corpus="$build/droplist-corpus"
crashes="$build/droplist-crashes"
mkdir -p "$corpus" "$crashes"
# Lists as file managers write them, to start from.
printf 'file:///home/user/a%%20b.txt\r\nfile://localhost/tmp/x%%22y\r\n# a comment\r\nhttps://example.org/\r\n' \
  >"$corpus/seed-urilist"
printf 'cut\nfile:///tmp/one\nfile:///tmp/new%%0Aline' >"$corpus/seed-gnome"
printf 'copy\nfile:/tmp/kde-form\nfile://otherhost/tmp/x\n' >"$corpus/seed-hosts"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
"$build/fuzz/fuzz_droplists" -max_total_time="$secs" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/fuzz_droplists-" -print_final_stats=1 "$corpus"
