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

# Each Windows test runs on a desk of its own (scripts/desk.sh): a copy of
# the build's prefix with its own Wine server and virtual display, one desk
# for each test that runs at once. CTest hands the desks out.
export TARVEL_WINEPREFIX=$root/build/windows/wine TARVEL_FIXED_ADDRESSES=1
. "$root/scripts/desk.sh"
desks=()
for n in $(seq "$((jobs > 2 ? jobs : 2))"); do desks+=("d$n"); done
desks_file=$root/build/windows/desks.json
busy=()
cleanup() {
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null || true; fi
  for desk in "${desks[@]}"; do desk_down "$TARVEL_WINEPREFIX" "$desk" || true; done
  stop_xvfb 2>/dev/null || true
}
trap cleanup EXIT
# The build's prefix made or brought up to date, then copied.
. "$root/scripts/xvfb.sh"
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then start_xvfb; fi
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
for desk in "${desks[@]}"; do
  desk_make "$TARVEL_WINEPREFIX" "$desk" || { echo "test.sh: desk $desk could not be made" >&2; exit 1; }
done
stop_xvfb
ups=()
for desk in "${desks[@]}"; do
  desk_up "$TARVEL_WINEPREFIX" "$desk" "$root/build/windows/classlib/wine_desktop.exe" &
  ups+=($!)
done
wait "${ups[@]}" || true
if ! desk_wait_up "$TARVEL_WINEPREFIX" "${desks[@]}"; then status=1; fi
desk_resources "$desks_file" "${desks[@]}"
if [ -z "$repeat" ]; then
  TARVEL_DESKS=$desks_file ctest --preset windows -j "$jobs" --resource-spec-file "$desks_file" || status=1
else
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' &
    busy+=($!)
  done
  log=$root/build/windows/stress.log
  TARVEL_DESKS=$desks_file ctest --preset windows -j "$jobs" --resource-spec-file "$desks_file" --repeat until-fail:"$repeat" --output-log "$log" || status=1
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
