#!/usr/bin/env bash
# Sets up the machine, builds both configurations and runs every test:
# natively with sanitizers, then the Windows build under Wine.
#
#   test.sh               every test once
#   test.sh --repeat N    stress mode: only the Windows tests, each up to N
#                         times in a row while one busy process per core runs
#                         beside them; lists every test that failed once
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

repeat=
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=${2:?--repeat needs a count}; shift 2 ;;
    --repeat=*) repeat=${1#--repeat=}; shift ;;
    *) echo "test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$repeat" in ''|[1-9]|[1-9][0-9]|[1-9][0-9][0-9]) ;; *) echo "test.sh: --repeat takes a count from 1 to 999" >&2; exit 2 ;; esac

"$root/scripts/setup.sh"

jobs=$(nproc)
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"

status=0
if [ -z "$repeat" ]; then ctest --preset native -j "$jobs" || status=1; fi

# One virtual display and one persistent wineserver for the whole Wine run.
export TARVEL_WINEPREFIX=$root/build/windows/wine
. "$root/scripts/xvfb.sh"
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then start_xvfb; fi
busy=()
cleanup() {
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null || true; fi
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
if [ -z "$repeat" ]; then
  ctest --preset windows -j "$jobs" || status=1
else
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
  log=$root/build/windows/stress.log
  ctest --preset windows -j "$jobs" --repeat until-fail:"$repeat" --output-log "$log" || status=1
  kill "${busy[@]}" 2>/dev/null || true
  busy=()
  if [ $status -ne 0 ]; then
    echo
    echo "test.sh: failed at least once in $repeat runs (each with its output in $log):"
    sed -n '/The following tests FAILED/,$p' "$log" | tail -n +2 | grep -E '^\s+[0-9]+ - ' || true
  else
    echo "test.sh: every Windows test passed $repeat times under load"
  fi
fi

exit $status
