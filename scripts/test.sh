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
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 60 89); do
    [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    sleep 0.5
    if kill -0 "$xvfb_pid" 2>/dev/null; then export DISPLAY=":$n"; break; fi
    xvfb_pid=
  done
fi
cleanup() {
  WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
# Creates the prefix if needed, then keeps the server up between tests.
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
WINEPREFIX=$TARVEL_WINEPREFIX WINEARCH=win64 /usr/lib/wine/wineserver -p
ctest --preset windows -j "$jobs" || status=1

exit $status
