#!/usr/bin/env bash
# Benchmark: reading folders of 1,000, 10,000 and 100,000 entries into a file
# menu's lines, against a plain directory read with stat of the same folders.
# Printed per size, as median [min-max] of RUNS repetitions (5 unless set): the
# floor, the model's read and the menu's build, each beside its ratio to the
# floor of the same run; the load average beside them.
# Usage: scripts/bench-filemenu.sh [build dir] [benchmark options]
# NO_BUILD=1 runs what is there without building it first.
# (installs libbenchmark-dev when missing, as root)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
shift || true
runs=${RUNS:-5}
if ! dpkg-query -W -f='${Status}' libbenchmark-dev 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libbenchmark-dev >/dev/null
  else
    echo "libbenchmark-dev is missing. Run as root: apt-get install -y libbenchmark-dev" >&2
    exit 1
  fi
fi
if [ -z "${NO_BUILD:-}" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j3 --target bench_filemenu
fi
export TMPDIR=$(mktemp -d)
trap 'rm -rf "$TMPDIR"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"$build/bench/bench_filemenu" --benchmark_repetitions="$runs" --benchmark_display_aggregates_only=true \
  --benchmark_out="$TMPDIR/figures.json" --benchmark_out_format=json "$@" >/dev/null
python3 - "$TMPDIR/figures.json" <<'PY'
import json, statistics, sys
times = {}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("run_type") == "iteration":
        kind, size = b["run_name"].split("/")[:2]
        times.setdefault((kind, int(size)), []).append(b["real_time"])
def cell(v):
    return "%.2f [%.2f-%.2f]" % (statistics.median(v), min(v), max(v))
print("%-8s %-24s %-30s %-30s" % ("entries", "floor_ms", "model_ms (x floor)", "menu_ms (x floor)"))
for size in sorted({s for _, s in times}):
    floor = times.get(("Floor", size))
    if not floor:
        continue
    row = ["%-8d" % size, "%-24s" % cell(floor)]
    for kind in ("Model", "Menu"):
        v = times.get((kind, size))
        row.append("%-30s" % ("%s (%.2fx)" % (cell(v), statistics.median(v) / statistics.median(floor)) if v else "-"))
    print(" ".join(row))
PY
echo "$runs repetitions each, medians [min-max]; load average $load_before before, $(cut -d' ' -f1-3 /proc/loadavg) after"
