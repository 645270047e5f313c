#!/usr/bin/env bash
# Writes launcher/Lumorra.order: the functions of ours that a start runs (five
# launch windows of forty buttons on a private Xvfb display with openbox, under
# callgrind), which the link puts side by side so that a start maps a small part
# of the program's code. A name that no longer exists is skipped by the link; run
# this again after large changes. Needs valgrind and a build in build/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
# On a display of its own with a window manager.
[ -n "${LUMORRA_ORDER_DISPLAY:-}" ] || exec env LUMORRA_ORDER_DISPLAY=1 bash "$top/scripts/xdisplay.sh" "$0" "$@"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The bench's fixture and sandbox.
eval "$(sed -n '/^run_env()/,/^}/p; /^make_reg()/,/^}/p' "$top/scripts/bench-startup.sh")"
make_reg 5 40 >"$work/fixture.reg"
# shellcheck disable=SC2046
env $(run_env "$work/sb") LUMORRA_PREFIX="$work/prefix" "$build/windows/REGEDIT.EXE" /S "$work/fixture.reg"
mkdir -p "$work/prefix/drive_c/bench"
echo notes >"$work/prefix/drive_c/bench/notes.txt"
sleep 2.5
# shellcheck disable=SC2046
env $(run_env "$work/sb") LUMORRA_PREFIX="$work/prefix" valgrind --tool=callgrind --demangle=no \
  --callgrind-out-file="$work/cg.out" "$build/Lumorra/Lumorra.EXE" 2>/dev/null &
prog=$!
sleep "${SECONDS_RUN:-30}"
kill -TERM "$prog" 2>/dev/null || true
wait "$prog" 2>/dev/null || true
python3 - "$work/cg.out" "$top/launcher/Lumorra.order" <<'PY'
import re, sys
obs, fns, cur, names = {}, {}, None, set()
for line in open(sys.argv[1], errors="replace"):
    line = line.rstrip("\n")
    m = re.match(r"^c?ob=\((\d+)\)(?: (.*))?$", line)
    if m:
        if m.group(2): obs[m.group(1)] = m.group(2)
        if line.startswith("ob="): cur = obs.get(m.group(1), "")
        continue
    m = re.match(r"^c?fn=\((\d+)\)(?: (.*))?$", line)
    if m:
        if m.group(2): fns[m.group(1)] = m.group(2)
        if line.startswith("fn=") and cur.endswith("Lumorra.EXE"):
            name = fns[m.group(1)].split("'")[0]
            if re.match(r"^[A-Za-z_][A-Za-z0-9_.]*$", name): names.add(name)
open(sys.argv[2], "w").write("".join(n + "\n" for n in sorted(names)))
print("%d functions" % len(names))
PY
