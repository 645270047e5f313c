#!/usr/bin/env bash
# Idle benchmark (its own command, not part of the tests): on a private Xvfb
# display with openbox, the program with a registry of WINDOWSxBUTTONS (every
# window open, the task menu bar and a clock without seconds on the first one)
# and the smallest Qt window run side by side; once the splash has gone and
# nothing changes, each one's context switches (all threads, from /proc), CPU
# time and X traffic (requests, replies waited for, events delivered: counted
# by the server's RECORD extension) are counted over SECONDS (60 unless set).
# Medians of RUNS (5 unless set) with min and max, the load average beside them.
#   scripts/bench-idle.sh [FIXTURE]    FIXTURE: WINDOWSxBUTTONS, 5x40 unless given
# BUILD_DIR (default build/) is where the program was built; NO_BUILD=1 runs
# what is there without building it first. VERBOSE=1 prints each run with the
# context switches of each thread and the most frequent requests.
# Installs libxcb-record0-dev when missing (as root).
set -euo pipefail
# shellcheck source-path=SCRIPTDIR source=bench-common.sh
source "$(dirname "$0")/bench-common.sh"
seconds=${SECONDS_IDLE:-60}
fx=${1:-5x40}
nw=${fx%x*} nb=${fx#*x}

if ! dpkg-query -W -f='${Status}' libxcb-record0-dev 2>/dev/null | grep -q "install ok installed"; then
  if [ "$(id -u)" -eq 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq libxcb-record0-dev >/dev/null
  else
    echo "libxcb-record0-dev is missing. Run as root: apt-get install -y libxcb-record0-dev" >&2
    exit 1
  fi
fi
if [ -z "${NO_BUILD:-}" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build" -j3 --target Lumorra win_REGEDIT bench_qtwindow bench_xrecord >/dev/null
fi

start_display
# The pointer rests where no window is.
xdotool mousemove 1279 1023

cp -a "$build/Lumorra" "$work/Lumorra"
qtwin="$build/bench/bench_qtwindow"
record="$build/bench/bench_xrecord"
regedit="$build/windows/REGEDIT.EXE"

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
    if i == 0:
        out += ['"ShowTaskMenu"="Yes"', ""]
        out += ["[%s\\Clock]" % key, '"Create"="Yes"', '"ShowSeconds"="No"', ""]
    out += ["[%s\\Launch Buttons]" % key, '"Count"="%d"' % b, ""]
    for j in range(b):
        cmd, cap = targets[j % len(targets)]
        out += ["[%s\\Launch Buttons\\%s]" % (key, "%02d" % j if j < 10 else str(j)),
                '"Left"="%d"' % ((j % 3) * 80), '"Top"="%d"' % (40 + (j // 3) * 36), '"Width"="80"',
                '"Height"="36"', '"CaptionPos"="1"', '"Command"="%s"' % cmd, '"Caption"="%s %d"' % (cap, j), ""]
sys.stdout.write("\r\n".join(out) + "\r\n")
PY
}

# Voluntary and involuntary switches of every thread: the sum, the voluntary
# ones (the thread slept and was woken), then "tid:name=count ...".
switches() {
  local pid=$1 sum=0 vol=0 list="" t n v w
  for t in /proc/"$pid"/task/*; do
    [ -r "$t/status" ] || continue
    n=$(tr ' ' '_' <"$t/comm" 2>/dev/null || echo "?")
    v=$(awk '/ctxt_switches/ {s += $2} END {print s + 0}' "$t/status" 2>/dev/null || echo 0)
    w=$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status" 2>/dev/null || echo 0)
    sum=$((sum + v))
    vol=$((vol + ${w:-0}))
    list+="${t##*/}:$n=$v "
  done
  echo "$sum $vol $list"
}
second() { local a=($1); echo "${a[1]}"; }
# Time on a processor of every thread, in microseconds (the scheduler's own
# count, finer than the clock ticks of /proc/PID/stat).
cpu_us() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{s += $1} END {print int(s / 1000)}'; }
# Per-thread differences between two lists of "tid:name=count" (threads that
# ended meanwhile are marked).
thread_diff() {
  python3 - "$1" "$2" <<'PY'
import sys
def parse(s):
    d = {}
    for it in s.split()[2:]:
        k, v = it.rsplit("=", 1)
        d[k] = int(v)
    return d
a, b = parse(sys.argv[1]), parse(sys.argv[2])
out = []
for k in sorted(set(a) | set(b), key=lambda k: -(b.get(k, 0) - a.get(k, 0))):
    if k not in b:
        out.append("%s(ended)" % k.split(":", 1)[1])
    elif b[k] - a.get(k, 0):
        out.append("%s=%d" % (k.split(":", 1)[1], b[k] - a.get(k, 0)))
print(" ".join(out) or "none")
PY
}
columns() { python3 -c '
import sys, statistics
v = [float(x) for x in sys.argv[1:]]
print("%8.1f %8.1f %8.1f" % (statistics.median(v), min(v), max(v)) if v else "       -        -        -")' "$@"; }

pristine="$work/prefix"
make_reg "$nw" "$nb" >"$work/fixture.reg"
# shellcheck disable=SC2046
env $(run_env "$work/sb") LUMORRA_PREFIX="$pristine" "$regedit" /S "$work/fixture.reg"
mkdir -p "$pristine/drive_c/bench"
echo "notes" >"$pristine/drive_c/bench/notes.txt"

declare -a l_cs=() l_vol=() l_cpu=() l_req=() l_rep=() l_ev=() q_cs=() q_vol=() q_cpu=() q_req=() q_rep=() q_ev=()
for r in $(seq 1 "$runs"); do
  rm -rf "$work/prefix-run"
  cp -a "$pristine" "$work/prefix-run"
  # shellcheck disable=SC2046
  env $(run_env "$work/sbq") "$qtwin" >/dev/null 2>&1 &
  qpid=$!
  # shellcheck disable=SC2046
  env $(run_env "$work/sbl") LUMORRA_PREFIX="$work/prefix-run" "$work/Lumorra/Lumorra.EXE" >"$work/lumorra.log" 2>&1 &
  lpid=$!
  pids=("$qpid" "$lpid")
  # Every launch window mapped, then the splash gone.
  ok=
  for _ in $(seq 1 600); do
    nvis=$(xdotool search --all --onlyvisible --pid "$lpid" --name '^Bench ' 2>/dev/null | wc -l || true)
    if [ "$nvis" -ge "$nw" ] && ! xdotool search --all --onlyvisible --pid "$lpid" --name '^Lumorra$' >/dev/null 2>&1 &&
      xdotool search --all --onlyvisible --pid "$qpid" --name '^Bench Qt Window$' >/dev/null 2>&1; then
      ok=1
      break
    fi
    sleep 0.1
  done
  [ -n "$ok" ] || { echo "run $r: the windows did not come up: $(cat "$work/lumorra.log")" >&2; exit 1; }
  # Whatever the start left queued is over.
  sleep 2
  "$record" --pid "$lpid" --seconds "$seconds" >"$work/rec-l" &
  rl=$!
  "$record" --pid "$qpid" --seconds "$seconds" >"$work/rec-q" &
  rq=$!
  l0=$(switches "$lpid") q0=$(switches "$qpid") lc0=$(cpu_us "$lpid") qc0=$(cpu_us "$qpid")
  wait "$rl" "$rq"
  l1=$(switches "$lpid") q1=$(switches "$qpid") lc1=$(cpu_us "$lpid") qc1=$(cpu_us "$qpid")
  load=$(cut -d' ' -f1-3 /proc/loadavg)
  kill "$lpid" "$qpid" 2>/dev/null || true
  wait "$lpid" "$qpid" 2>/dev/null || true
  pids=()
  lr=$(cat "$work/rec-l") qr=$(cat "$work/rec-q")
  l_cs+=($((${l1%% *} - ${l0%% *}))) q_cs+=($((${q1%% *} - ${q0%% *})))
  l_vol+=($(($(second "$l1") - $(second "$l0")))) q_vol+=($(($(second "$q1") - $(second "$q0"))))
  l_cpu+=("$(python3 -c "print(($lc1 - $lc0) / 1000)")") q_cpu+=("$(python3 -c "print(($qc1 - $qc0) / 1000)")")
  l_req+=("$(field requests "$lr")") l_rep+=("$(field replies "$lr")") l_ev+=("$(field events "$lr")")
  q_req+=("$(field requests "$qr")") q_rep+=("$(field replies "$qr")") q_ev+=("$(field events "$qr")")
  if [ -n "${VERBOSE:-}" ]; then
    echo "run $r (load $load)"
    echo "  Lumorra: switches ${l_cs[-1]} (voluntary ${l_vol[-1]}) cpu ${l_cpu[-1]} ms; $lr"
    echo "    threads: $(thread_diff "$l0" "$l1")"
    echo "  minimal Qt window: switches ${q_cs[-1]} (voluntary ${q_vol[-1]}) cpu ${q_cpu[-1]} ms; $qr"
    echo "    threads: $(thread_diff "$q0" "$q1")"
  fi
done

echo "idle ${seconds} s, $fx, $runs runs, load average now $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-20s %-18s %8s %8s %8s\n' program figure median min max
# A program's rows: NAME, then the prefix of its figures' arrays.
rows() {
  local -n cs=$2_cs vol=$2_vol cpu=$2_cpu req=$2_req rep=$2_rep ev=$2_ev
  printf '%-20s %-18s %s\n' "$1" "context switches" "$(columns "${cs[@]}")"
  printf '%-20s %-18s %s\n' "$1" "  of them woken" "$(columns "${vol[@]}")"
  printf '%-20s %-18s %s\n' "$1" "cpu ms" "$(columns "${cpu[@]}")"
  printf '%-20s %-18s %s\n' "$1" "X requests" "$(columns "${req[@]}")"
  printf '%-20s %-18s %s\n' "$1" "X round trips" "$(columns "${rep[@]}")"
  printf '%-20s %-18s %s\n' "$1" "X events" "$(columns "${ev[@]}")"
}
rows "Lumorra" l
rows "minimal Qt window" q
