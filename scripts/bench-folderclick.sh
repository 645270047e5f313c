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
# shellcheck source-path=SCRIPTDIR source=bench-common.sh
source "$(dirname "$0")/bench-common.sh"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(100000)

[ -n "${NO_BUILD:-}" ] || cmake --build "$build" -j3 --target Lumorra win_REGEDIT bench_folderclick >/dev/null

start_display

click="$build/bench/bench_folderclick"
program=${PROGRAM:-$build/Lumorra/Lumorra.EXE}
regedit="$build/windows/REGEDIT.EXE"
sb="$work/sb"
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

printf '%-9s %-22s %-22s %-22s\n' entries map_ms painted_ms stall_ms
for n in "${sizes[@]}"; do
  prefix="$work/prefix"
  rm -rf "$prefix"
  # shellcheck disable=SC2046
  env $(run_env "$sb") LUMORRA_PREFIX="$prefix" "$regedit" /S "$work/fixture.reg"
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
  env $(run_env "$sb") LUMORRA_PREFIX="$prefix" "$click" --title "Bench Folder" --at 25,52 --settle 3 \
    -- "$program" >/dev/null 2>&1 || true
  load_before=$(loadavg)
  M= P= S=
  for r in $(seq 1 "$runs"); do
    # shellcheck disable=SC2046
    out=$(env $(run_env "$sb") LUMORRA_PREFIX="$prefix" "$click" --title "Bench Folder" --at 25,52 --settle 3 \
      -- "$program" 2>&1 || true)
    [ -n "${VERBOSE:-}" ] && echo "run $r: $out" >&2
    M+=" $(field map_ms "$out")" P+=" $(field painted_ms "$out")" S+=" $(field stall_ms "$out")"
  done
  # shellcheck disable=SC2086
  printf '%-9s %-22s %-22s %-22s\n' "$n" "$(stats $M)" "$(stats $P)" "$(stats $S)"
  echo "$n entries: $runs runs, medians [min-max]; load average $load_before before, $(loadavg) after"
done
