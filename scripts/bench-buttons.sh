#!/usr/bin/env bash
# The cost of one launch button until the event loop starts: the instructions
# of a start (callgrind, up to TApplication::Run) of 5 windows x 80 buttons
# against 5 x 40, divided by the 200 buttons between them; and the same for
# 40 x 200 against 5 x 40, to see that the cost grows linearly.
# PAINT=1 counts the painting instead: the instructions inside the widgets'
# paints (Qt's background included) from the start until the program is idle.
#   scripts/bench-buttons.sh [FIXTURE ...]   (default: 5x40 5x80 40x200)
# BUILD_DIR (default build/) is where the program was built; KEEP=DIR keeps the
# callgrind files there. Needs valgrind.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
[ -n "${LUMORRA_BUTTONS_DISPLAY:-}" ] || exec env LUMORRA_BUTTONS_DISPLAY=1 bash "$top/scripts/xdisplay.sh" "$0" "$@"
fixtures=("$@")
[ ${#fixtures[@]} -gt 0 ] || fixtures=(5x40 5x80 40x200)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=bench-common.sh
source "$top/scripts/bench-common.sh"
eval "$(sed -n '/^make_reg()/,/^}/p' "$top/scripts/bench-startup.sh")"

# Instructions of the main thread until the loop starts.
count() {
  local fx=$1 nw=${1%x*} nb=${1#*x} prefix="$work/prefix-$1"
  make_reg "$nw" "$nb" >"$work/fixture.reg"
  # shellcheck disable=SC2046
  env $(run_env "$work/sb") LUMORRA_PREFIX="$prefix" "$build/windows/REGEDIT.EXE" /S "$work/fixture.reg"
  mkdir -p "$prefix/drive_c/bench"
  echo notes >"$prefix/drive_c/bench/notes.txt"
  # The first start in a prefix registers the stand-in's file types: not counted.
  # shellcheck disable=SC2046
  env $(run_env "$work/sb") LUMORRA_PREFIX="$prefix" timeout 20 "$build/Lumorra/Lumorra.EXE" >/dev/null 2>&1 &
  local first=$!
  sleep 8
  kill -TERM "$first" 2>/dev/null || true
  wait "$first" 2>/dev/null || true
  rm -f "$work"/cg.*
  local mode=(--dump-before='TApplication::Run()') file=.1-01
  [ -z "${PAINT:-}" ] || mode=(--collect-atstart=no --toggle-collect='QWidgetRepaintManager::paintAndFlush()') file=-01
  # shellcheck disable=SC2046
  env $(run_env "$work/sb") LUMORRA_PREFIX="$prefix" valgrind --tool=callgrind --separate-threads=yes \
    "${mode[@]}" --callgrind-out-file="$work/cg.%p" \
    "$build/Lumorra/Lumorra.EXE" >/dev/null 2>&1 &
  local prog=$!
  if [ -z "${PAINT:-}" ]; then
    for _ in $(seq 1 600); do
      ls "$work"/cg.*.1-01 >/dev/null 2>&1 && break
      sleep 0.5
    done
    sleep 1
  else
    # Every window mapped, then no processor time used for 2 s on end.
    for _ in $(seq 1 600); do
      [ "$(xdotool search --onlyvisible --name '^Bench ' 2>/dev/null | wc -l)" -ge "$nw" ] && break
      sleep 0.5
    done
    local last=-1 now quiet=0
    while [ "$quiet" -lt 4 ]; do
      now=$(awk '{print $14 + $15}' "/proc/$prog/stat" 2>/dev/null || echo 0)
      if [ "$now" = "$last" ]; then quiet=$((quiet + 1)); else quiet=0; fi
      last=$now
      sleep 0.5
    done
  fi
  kill -TERM "$prog" 2>/dev/null || true
  wait "$prog" 2>/dev/null || true
  local main
  main=$(sed -n 's/^summary: \([0-9]*\).*/\1/p' "$work"/cg.*"$file" | head -1)
  if [ -n "${PAINT:-}" ]; then
    # The buttons' own paints: their instructions (inclusive) and their number.
    python3 - "$fx" "$work"/cg.*"$file" <<'PY'
import re, sys
names, calls, incl, target, pending = {}, 0, 0, None, False
for line in open(sys.argv[2]):
    m = re.match(r"c?fn=\((\d+)\)(?: (.*))?", line)
    if m:
        if m.group(2): names[m.group(1)] = m.group(2)
        if line.startswith("cfn="): target = names.get(m.group(1), "")
        continue
    if line.startswith("calls=") and target and target.endswith("TColorIconButton::Paint()"):
        calls += int(line.split()[0][6:])
        pending = True
        continue
    if pending:
        incl += int(line.split()[1])
        pending = False
print("%s: %d button paints, %.1f k instructions each (TColorIconButton::Paint, inclusive)" % (sys.argv[1], calls, incl / max(calls, 1) / 1000), file=sys.stderr)
PY
  fi
  if [ -n "${KEEP:-}" ]; then mkdir -p "$KEEP"; for f in "$work"/cg.*; do cp "$f" "$KEEP/$fx.${f##*/}"; done; fi
  echo "$fx $main"
  rm -rf "$prefix"
}

printf '%-8s %14s\n' fixture main_instr
declare -A main
for fx in "${fixtures[@]}"; do
  read -r _ m < <(count "$fx")
  main[$fx]=$m
  printf '%-8s %14s\n' "$fx" "$m"
done
base=${fixtures[0]}
bw=${base%x*} bb=${base#*x}
for fx in "${fixtures[@]:1}"; do
  nw=${fx%x*} nb=${fx#*x}
  n=$((nw * nb - bw * bb))
  [ "$n" -gt 0 ] || continue
  python3 -c 'import sys; m,b,n=map(int,sys.argv[1:4]); print("%s against %s: %d buttons, %.1f k instructions per button (main thread)" % (sys.argv[4], sys.argv[5], n, (m-b)/n/1000))' \
    "${main[$fx]}" "${main[$base]}" "$n" "$fx" "$base"
done
