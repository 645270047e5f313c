#!/usr/bin/env bash
# The registry's benchmark (Google Benchmark), outside CI: reading a button's
# values, writing them back unchanged, the save of 20 windows of 100 buttons,
# exporting them with REGEDIT.EXE, and the size of registry.db after ten saves.
# Usage: bench-registry.sh [BUILD_DIR] [benchmark options ...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build}
[ $# -gt 0 ] && shift
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libbenchmark-dev >/dev/null
  else
    echo "libbenchmark-dev is missing. Run as root: apt-get install -y libbenchmark-dev" >&2
    exit 1
  fi
fi
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" >/dev/null
cmake --build "$build" -j"${JOBS:-3}" --target bench_registry win_REGEDIT >/dev/null
exec "$build/bench/bench_registry" "$@"
