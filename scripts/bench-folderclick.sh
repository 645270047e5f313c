#!/usr/bin/env bash
# Folder-button benchmark (its own command, not part of the tests): on a private
# Xvfb display with openbox, the program is started with one launch window
# whose button opens a folder of N entries (100,000 unless given), and the
# button is clicked through X. Printed, as median [min-max] of RUNS starts (5
# unless set): the click to the file menu mapped, to its lines painted, and the
# longest the program took to answer an X ping on the way (its event loop's
# longest stop). The load average is printed beside them.
#   scripts/bench-folderclick.sh [N ...]
# BUILD_DIR (default build/) is where the program was built; NO_BUILD=1 runs
# what is there without building it first; PROGRAM=FILE starts another build's
# Lumorra.EXE (for instance main's) with this build's helpers.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
runs=${RUNS:-5}
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)

[ -n "${NO_BUILD:-}" ] || cmake --build "$build" -j3 --target Lumorra win_REGEDIT bench_folderclick >/dev/null

work=$(mktemp -d)
xvfb= wm=
cleanup() {
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
for _ in $(seq 1 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

click="$build/bench/bench_folderclick"
program=${PROGRAM:-$build/Lumorra/Lumorra.EXE}
regedit="$build/windows/REGEDIT.EXE"
sb="$work/sb"
run_env() {
  rm -rf "$sb"
  mkdir -p "$sb/home" "$sb/data" "$sb/run"
  chmod 700 "$sb/run"
  echo "HOME=$sb/home XDG_DATA_HOME=$sb/data XDG_CONFIG_HOME=$sb/home/.config XDG_CACHE_HOME=$sb/home/.cache"
  echo "XDG_RUNTIME_DIR=$sb/run DBUS_SESSION_BUS_ADDRESS=unix:path=$sb/nobus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$sb/nobus"
}

# One window of one button on C:\big.
cat >"$work/fixture.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\DravelinQZ\Options]
"LW_OneVisibleWindow"="No"
"ShowHintForToday"="No"
"SaveSettings"="No"
"ShowInstallDialog"="No"
"ShowDisplayWarning"="No"

[HKEY_CURRENT_USER\DravelinQZ\Windows\Primary]
"Caption"="Bench Folder"
"Left"="10"
"Top"="10"
"Width"="250"
"Height"="120"
"AutoOpen"="Yes"

[HKEY_CURRENT_USER\DravelinQZ\Windows\Primary\Launch Buttons]
"Count"="1"

[HKEY_CURRENT_USER\DravelinQZ\Windows\Primary\Launch Buttons\00]
"Left"="0"
"Top"="0"
"Width"="80"
"Height"="36"
"CaptionPos"="1"
"Command"="C:\\big"
"Caption"="Big"
REG
sed -i 's/$/\r/' "$work/fixture.reg"

stats() { python3 -c '
import sys, statistics
v = [float(x) for x in sys.argv[1:] if x not in ("", "-") and float(x) >= 0]
print("%.1f [%.1f-%.1f]" % (statistics.median(v), min(v), max(v)) if v else "-")' "$@"; }
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$2"; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }

printf '%-9s %-22s %-22s %-22s\n' entries map_ms painted_ms stall_ms
for n in "${sizes[@]}"; do
  prefix="$work/prefix"
  rm -rf "$prefix"
  # shellcheck disable=SC2046
  env $(run_env) LUMORRA_PREFIX="$prefix" "$regedit" /S "$work/fixture.reg"
  mkdir -p "$prefix/drive_c/big"
  python3 - "$prefix/drive_c/big" "$n" <<'PY'
import os, sys
d, n = sys.argv[1], int(sys.argv[2])
exts = [".txt", ".doc", ".exe", ".bmp", ".ini", ".dll", ".lnk2", ".htm"]
for i in range(n):
    with open(os.path.join(d, "entry%d%s" % (i, exts[i % 8])), "w") as f:
        f.write("x")
PY
  # A first start, not timed: what a first start in a prefix does once.
  # shellcheck disable=SC2046
  env $(run_env) LUMORRA_PREFIX="$prefix" "$click" --title "Bench Folder" --at 25,52 --settle 3 \
    -- "$program" >/dev/null 2>&1 || true
  load_before=$(loadavg)
  M= P= S=
  for r in $(seq 1 "$runs"); do
    # shellcheck disable=SC2046
    out=$(env $(run_env) LUMORRA_PREFIX="$prefix" "$click" --title "Bench Folder" --at 25,52 --settle 3 \
      -- "$program" 2>&1 || true)
    [ -n "${VERBOSE:-}" ] && echo "run $r: $out" >&2
    M+=" $(field map_ms "$out")" P+=" $(field painted_ms "$out")" S+=" $(field stall_ms "$out")"
  done
  # shellcheck disable=SC2086
  printf '%-9s %-22s %-22s %-22s\n' "$n" "$(stats $M)" "$(stats $P)" "$(stats $S)"
  echo "$n entries: $runs runs, medians [min-max]; load average $load_before before, $(loadavg) after"
done
