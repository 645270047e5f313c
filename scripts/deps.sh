#!/usr/bin/env bash
# Installs the Debian packages that Lumorra needs and that are missing.
# Usage: deps.sh build|run|test (each set includes the ones before it).
set -euo pipefail
want=${1:-run}
build_pkgs="g++ cmake make pkgconf qt6-base-dev libsqlite3-dev libgtest-dev libxcb1-dev libxcb-ewmh-dev libxcb-keysyms1-dev libglib2.0-dev libcups2-dev"
run_pkgs="fonts-dejavu-core fonts-liberation2 adwaita-icon-theme shared-mime-info xvfb openbox x11-utils"
test_pkgs="xdotool xterm sqlite3 imagemagick liblnk-utils dbus-daemon python3-dbusmock tint2 cups-daemon cups-client desktop-file-utils"
pkgs="$build_pkgs"
case "$want" in
  run) pkgs="$pkgs $run_pkgs" ;;
  test) pkgs="$pkgs $run_pkgs $test_pkgs" ;;
esac
missing=()
for p in $pkgs; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}" >/dev/null
else
  echo "These packages are missing. Run as root:"
  echo "  apt-get install -y ${missing[*]}"
  exit 1
fi
