#!/usr/bin/env bash
# Sets up the machine, builds both configurations and runs every test:
# natively with sanitizers, then the Windows build under Wine.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

status=0
ctest --preset native -j "$jobs" || status=1

# One virtual display and one persistent wineserver for the whole Wine run.
export TARVEL_WINEPREFIX=$root/build/windows/wine
. "$root/scripts/xvfb.sh"
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then start_xvfb; fi
cleanup() {
  WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
# Creates the prefix if needed, then keeps one server up between tests.
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
export WINEPREFIX=$TARVEL_WINEPREFIX WINEARCH=win64
/usr/lib/wine/wineserver -w
/usr/lib/wine/wineserver -p || true
# Start the prefix's services once before the tests start in parallel: many
# first processes at once on a cold server can hang one of them.
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
# The prefix's desktop process, started apart from the tests: a test that
# started it would hand it its output pipe, and CTest would wait for that test
# until the desktop ends with the last window of the run.
TARVEL_TIMEOUT=86400 "$root/scripts/wine-run" explorer.exe /desktop </dev/null >/dev/null 2>&1 &
ctest --preset windows -j "$jobs" || status=1

exit $status
