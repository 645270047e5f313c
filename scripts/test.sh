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
# Desktop tests run once: a test that needs a second try is a fault.
# The list is read whole: grep -q would end the pipe early, and under pipefail
# ctest's broken pipe would skip the desktop tests without a word.
desktop_tests=$(ctest -N -L desktop | grep -c "Test *#" || true)
if [ "$desktop_tests" -gt 0 ]; then
  bash "$top/scripts/xdisplay.sh" ctest --output-on-failure -L desktop || rc=1
fi
# A launch button deleted from its own menu, under AddressSanitizer: one test
# built apart, without the programs.
asan="$top/build-asan"
cmake -S "$top" -B "$asan" -DCMAKE_BUILD_TYPE=Debug -DLUMORRA_TEST_PROGRAMS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=address -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address" >/dev/null
cmake --build "$asan" -j"$(nproc)" --target test_popupmenus
(cd "$asan" && ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 QT_QPA_PLATFORM=offscreen \
  ./tests/test_popupmenus --gtest_filter='PopupMenus.DeleteButton*:PopupMenus.ButtonGone*') || rc=1
# Bad stored values, under UndefinedBehaviorSanitizer: the program and the
# registry editor built apart with it, and the one table that starts them.
ubsan="$top/build-ubsan"
cmake -S "$top" -B "$ubsan" -DCMAKE_BUILD_TYPE=Debug -DLUMORRA_TEST_PROGRAMS=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=undefined -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=undefined" -DCMAKE_MODULE_LINKER_FLAGS="-fsanitize=undefined" >/dev/null
cmake --build "$ubsan" -j"$(nproc)" --target Lumorra win_REGEDIT test_badstoredvalues
(cd "$ubsan" && UBSAN_OPTIONS=print_stacktrace=1 QT_QPA_PLATFORM=offscreen ./tests/test_badstoredvalues) || rc=1
exit $rc
