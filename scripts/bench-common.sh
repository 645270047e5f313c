# shellcheck shell=bash disable=SC2034
# Sourced by the benchmark scripts: where the build is, a private display, a
# sandbox for each start, and the figures' helpers.
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD_DIR:-$top/build}
runs=${RUNS:-5}

# A work folder ($work) and a private Xvfb display with openbox, all gone when
# the script ends, with the programs the script keeps in pids.
start_display() {
  work=$(mktemp -d)
  xvfb= wm= pids=()
  trap stop_display EXIT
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
}
stop_display() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  [ -n "$wm" ] && kill "$wm" 2>/dev/null
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}

# A sandbox of its own for each start: home, runtime folder, no reachable bus.
run_env() {
  local sb=$1
  rm -rf "$sb"
  mkdir -p "$sb/home" "$sb/data" "$sb/run"
  chmod 700 "$sb/run"
  echo "HOME=$sb/home XDG_DATA_HOME=$sb/data XDG_CONFIG_HOME=$sb/home/.config XDG_CACHE_HOME=$sb/home/.cache"
  echo "XDG_RUNTIME_DIR=$sb/run DBUS_SESSION_BUS_ADDRESS=unix:path=$sb/nobus DBUS_SYSTEM_BUS_ADDRESS=unix:path=$sb/nobus"
}

# A column's figures as "median [min-max]".
stats() { python3 -c '
import sys, statistics
v = [float(x) for x in sys.argv[1:] if x not in ("", "-") and float(x) >= 0]
print("%.1f [%.1f-%.1f]" % (statistics.median(v), min(v), max(v)) if v else "-")' "$@"; }
# NAME=VALUE of a helper's line.
field() { sed -n "s/.*$1=\([-0-9.]*\).*/\1/p" <<<"$2"; }
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
