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
  if [ -n "${desktop[1]:-}" ]; then eval "exec ${desktop[1]}>&-"; fi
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
# Then the desktop, held for the whole run: Wine starts it with the first
# program that needs it and ends it soon after the last one exits, and a
# program that starts while it comes up can find it half made (its
# message-only windows land on the desktop).
coproc desktop { TARVEL_TIMEOUT=86400 "$root/scripts/wine-run" "$root/build/windows/classlib/wine_desktop.exe"; }
ready=
read -r -t 120 ready <&"${desktop[0]}" || true
if [ "${ready%$'\r'}" != ready ]; then
  echo "test.sh: the Wine desktop did not come up" >&2
  status=1
fi
ctest --preset windows -j "$jobs" || status=1

exit $status
