#!/usr/bin/env bash
# Installs what is missing, builds, and starts Lumorra with the default prefix
# (~/.lumorra, or $LUMORRA_PREFIX). Without a display it starts a private one.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" run
bash "$top/scripts/build.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  echo "No display: starting Lumorra on a private Xvfb display with openbox."
  exec bash "$top/scripts/xdisplay.sh" "$top/build/Lumorra/Lumorra.EXE" "$@"
fi
exec "$top/build/Lumorra/Lumorra.EXE" "$@"
