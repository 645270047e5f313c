#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests on Qt's
# offscreen platform, then the desktop tests on a private X display.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" test
bash "$top/scripts/build.sh"
cd "$top/build"
rc=0
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" -LE desktop || rc=1
if ctest -N -L desktop | grep -q "Test *#"; then
  bash "$top/scripts/xdisplay.sh" ctest --output-on-failure -L desktop || rc=1
fi
exit $rc
