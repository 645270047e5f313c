#!/usr/bin/env bash
# Runs a test N times in a row while every core is kept busy beside it, and
# stops at the first failure. Usage: busy-repeat.sh N COMMAND [ARGS...]
# (a desktop test under scripts/xdisplay.sh, e.g.
#  scripts/busy-repeat.sh 20 scripts/xdisplay.sh build/tests/desktop_taskmenu)
set -uo pipefail
runs=$1
shift
pids=()
stop() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait "${pids[@]}" 2>/dev/null
}
trap stop EXIT
for _ in $(seq 1 "$(nproc)"); do
  (while :; do :; done) &
  pids+=($!)
done
for i in $(seq 1 "$runs"); do
  if ! "$@" >"${TMPDIR:-/tmp}/busy-repeat-$$.log" 2>&1; then
    echo "run $i of $runs failed:"
    tail -60 "${TMPDIR:-/tmp}/busy-repeat-$$.log"
    rm -f "${TMPDIR:-/tmp}/busy-repeat-$$.log"
    exit 1
  fi
  echo "run $i of $runs passed"
done
rm -f "${TMPDIR:-/tmp}/busy-repeat-$$.log"
echo "$runs passed, 0 failed"
