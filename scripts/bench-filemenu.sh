#!/usr/bin/env bash
# Benchmark: reading folders of 1,000, 10,000 and 100,000 entries into a file
# menu's lines, against a plain directory read with stat of the same folders.
# Usage: scripts/bench-filemenu.sh [build dir]   (installs libbenchmark-dev when missing, as root)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libbenchmark-dev >/dev/null
  else
    echo "libbenchmark-dev is missing. Run as root: apt-get install -y libbenchmark-dev" >&2
    exit 1
  fi
fi
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j3 --target bench_filemenu
export TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT
"$build/bench/bench_filemenu" --benchmark_repetitions=3 --benchmark_report_aggregates_only=true "$@"
