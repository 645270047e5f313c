#!/usr/bin/env bash
# Installs what is missing, builds the program and the stand-in's programs (not
# the tests), and starts Lumorra with the default prefix (~/.lumorra, or
# $LUMORRA_PREFIX). Without a display it starts a private one and says which.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" run
bash "$top/scripts/build.sh" programs
exe="$top/build/Lumorra/Lumorra.EXE"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  # xdisplay.sh picks a free display number; it is known only inside.
  exec bash "$top/scripts/xdisplay.sh" bash -c \
    'echo "No display: Lumorra runs on the private Xvfb display $DISPLAY (openbox as window manager)."
     echo "Other programs reach it with DISPLAY=$DISPLAY; it ends when Lumorra ends."
     exec "$0" "$@"' "$exe" "$@"
fi
echo "Lumorra runs on display ${DISPLAY:-${WAYLAND_DISPLAY:-offscreen}}."
exec "$exe" "$@"
