#!/usr/bin/env bash
# Start-up benchmark (its own command, not part of the tests): on a private Xvfb
# display with openbox, for registries of 1 x 5, 5 x 40 and 20 x 100 (launch
# windows x buttons, every window open), the time from exec to the first launch
# window mapped and to all of them, and the memory 5 s later (PSS, and the
# private part, which the sharing of libraries with other programs does not
# change); each the median of RUNS starts (5 unless set), beside the smallest
# Qt window measured in the same runs, with the ratios.
#   scripts/bench-startup.sh [FIXTURE ...]    FIXTURE: WINDOWSxBUTTONS, e.g. 5x40
# BUILD_DIR (default build/) is where the program was built; NO_BUILD=1 runs
# what is there without building it first. COMPARE=DIR (another build's Lumorra/
# folder) starts that program too, in turn with this one (each of the two
# first in every other run), in the same runs.
# Figures are medians with [min-max]; the load average is printed beside them.
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench-common.sh
source "$(dirname "$0")/bench-common.sh"
fixtures=("$@")
[ ${#fixtures[@]} -gt 0 ] || fixtures=(1x5 5x40 20x100)

[ -n "${NO_BUILD:-}" ] || cmake --build "$build" -j3 --target Lumorra win_REGEDIT bench_qtwindow bench_mapwatch >/dev/null

start_display

cp -a "$build/Lumorra" "$work/Lumorra"
watch="$build/bench/bench_mapwatch"
qtwin="$build/bench/bench_qtwindow"
regedit="$build/windows/REGEDIT.EXE"

# The registry of a fixture, in REGEDIT4 form: W windows of B buttons with four
# distinct targets, every window opening at start and shown.
make_reg() {
  python3 - "$1" "$2" <<'PY'
import sys
w, b = int(sys.argv[1]), int(sys.argv[2])
base = "HKEY_CURRENT_USER\\DravelinQZ"
out = ["REGEDIT4", "", "[%s\\Options]" % base,
       '"LW_OneVisibleWindow"="No"', '"ShowHintForToday"="No"', '"SaveSettings"="No"',
       '"ShowInstallDialog"="No"', '"ShowDisplayWarning"="No"', ""]
targets = [("\\\\NOTEPAD.EXE", "Notepad"), ("\\\\CALC.EXE", "Calculator"),
           ("\\\\", "Windows"), ("C:\\\\bench\\\\notes.txt", "Notes")]
cols = 5
for i in range(w):
    name = "Primary" if i == 0 else "Bench%02d" % i
    key = "%s\\Windows\\%s" % (base, name)
    width, height = 250, 200
    left, top = 10 + (i % cols) * width, 10 + (i // cols) * height
    out += ["[%s]" % key, '"Caption"="Bench %02d"' % i, '"Left"="%d"' % left, '"Top"="%d"' % top,
            '"Width"="%d"' % width, '"Height"="%d"' % height, '"AutoOpen"="Yes"', ""]
    out += ["[%s\\Launch Buttons]" % key, '"Count"="%d"' % b, ""]
    for j in range(b):
        cmd, cap = targets[j % len(targets)]
        out += ["[%s\\Launch Buttons\\%s]" % (key, "%02d" % j if j < 10 else str(j)),
                '"Left"="%d"' % ((j % 3) * 80), '"Top"="%d"' % ((j // 3) * 36), '"Width"="80"', '"Height"="36"',
                '"CaptionPos"="1"', '"Command"="%s"' % cmd, '"Caption"="%s %d"' % (cap, j), ""]
sys.stdout.write("\r\n".join(out) + "\r\n")
PY
}

median() { python3 -c 'import sys,statistics; v=[float(x) for x in sys.argv[1:] if x not in ("", "-") and float(x)>=0]; print("%.1f" % statistics.median(v) if v else "-")' "$@"; }
ratio() { python3 -c 'import sys; a,b=sys.argv[1:]; print("%.2f" % (float(a)/float(b)) if a!="-" and b!="-" and float(b)>0 else "-")' "$1" "$2"; }

# The programs started in turn in each run: the minimal Qt window, this build,
# and COMPARE (another build's Lumorra/ folder, e.g. main's) when given.
progs=(Lumorra)
if [ -n "${COMPARE:-}" ]; then
  cp -a "$COMPARE" "$work/Compare"
  progs+=(Compare)
fi

w=26
printf '%-8s %-18s %-'$w's %-'$w's %-'$w's %-'$w's\n' fixture program "splash_ms" "first_ms" "all_ms" "pss_kb"
for fx in "${fixtures[@]}"; do
  nw=${fx%x*} nb=${fx#*x}
  pristine="$work/prefix-$fx"
  sb="$work/sb"
  make_reg "$nw" "$nb" >"$work/fixture.reg"
  # shellcheck disable=SC2046
  env $(run_env "$sb") LUMORRA_PREFIX="$pristine" "$regedit" /S "$work/fixture.reg"
  mkdir -p "$pristine/drive_c/bench"
  echo "notes" >"$pristine/drive_c/bench/notes.txt"
  # A first start in the prefix, not timed: what a first start does once (the
  # stand-in's file types) is then done, as at every later start.
  for p in "${progs[@]}"; do
    rm -rf "$work/prefix-$p"
    cp -a "$pristine" "$work/prefix-$p"
    # shellcheck disable=SC2046
    env $(run_env "$sb") LUMORRA_PREFIX="$work/prefix-$p" "$watch" --title "Bench " --count "$nw" --settle 0 \
      -- "$work/$p/Lumorra.EXE" >/dev/null 2>&1 || true
  done
  load_before=$(loadavg)
  declare -A S=() F=() A=() P=()
  for r in $(seq 1 "$runs"); do
    out=$(env $(run_env "$sb") "$watch" --title "Bench Qt Window" --count 1 -- "$qtwin")
    S[qt]+=" $(field first_map_ms "$out")" F[qt]+=" $(field first_ms "$out")" P[qt]+=" $(field pss_kb "$out")"
    # In turn which program starts first: the first after the minimal window
    # came out later whichever it was.
    order=("${progs[@]}")
    if [ $((r % 2)) -eq 0 ] && [ ${#progs[@]} -gt 1 ]; then order=("${progs[1]}" "${progs[0]}"); fi
    for p in "${order[@]}"; do
      rm -rf "$work/prefix-run"
      cp -a "$work/prefix-$p" "$work/prefix-run"
      out=$(env $(run_env "$sb") LUMORRA_PREFIX="$work/prefix-run" "$watch" --title "Bench " --count "$nw" \
        -- "$work/$p/Lumorra.EXE" || true)
      [ "$(field mapped "$out")" = "$nw" ] || echo "run $r of $fx ($p): $out" >&2
      S[$p]+=" $(field first_map_ms "$out")" F[$p]+=" $(field first_ms "$out")" A[$p]+=" $(field all_ms "$out")"
      P[$p]+=" $(field pss_kb "$out")"
    done
  done
  # shellcheck disable=SC2086
  {
    q_f=$(median ${F[qt]}) q_p=$(median ${P[qt]})
    printf '%-8s %-18s %-'$w's %-'$w's %-'$w's %-'$w's\n' "$fx" "minimal Qt window" "$(stats ${S[qt]})" \
      "$(stats ${F[qt]})" "$(stats ${F[qt]})" "$(stats ${P[qt]})"
    for p in "${progs[@]}"; do
      name=$p
      [ "$p" = Lumorra ] && name="Lumorra (this)"
      [ "$p" = Compare ] && name="Lumorra (compare)"
      printf '%-8s %-18s %-'$w's %-'$w's %-'$w's %-'$w's\n' "$fx" "$name" "$(stats ${S[$p]})" "$(stats ${F[$p]})" \
        "$(stats ${A[$p]})" "$(stats ${P[$p]})"
      printf '%-8s %-18s %-'$w's %-'$w's %-'$w's %-'$w's\n' "$fx" "  ratio" "$(ratio "$(median ${S[$p]})" "$q_f")" \
        "$(ratio "$(median ${F[$p]})" "$q_f")" "$(ratio "$(median ${A[$p]})" "$q_f")" \
        "$(ratio "$(median ${P[$p]})" "$q_p")"
    done
  }
  echo "$fx: $runs runs each, medians [min-max], ratios of medians to the minimal Qt window's map; load average $load_before before, $(loadavg) after"
  unset S F A P
  rm -rf "$pristine" "$work/prefix-run" "$work"/prefix-Lumorra "$work"/prefix-Compare
done
