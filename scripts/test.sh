#!/usr/bin/env bash
# Sets up the machine, builds both configurations and runs every test:
# natively with sanitizers, then the Windows build under Wine.
#
#   test.sh               every test once
#   test.sh --repeat N    stress mode: only the Windows tests, each up to N
#                         times in a row while one busy process per core runs
#                         beside them; lists every test that failed once
#   test.sh --stop        ends the run of this checkout that goes on, and
#                         whatever runs and tests run by hand left running
#                         (tests, Wine servers, virtual displays)
#
# One run at a time in a checkout: a second one is refused. However a run
# ends (its end, a signal to it alone, SIGKILL), nothing it started runs on
# once the next run or --stop has begun.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

repeat= stop=
while [ $# -gt 0 ]; do
  case "$1" in
    --repeat) repeat=${2:?--repeat needs a count}; shift 2 ;;
    --repeat=*) repeat=${1#--repeat=}; shift ;;
    --stop) stop=1; shift ;;
    *) echo "test.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
case "$repeat" in ''|[1-9]|[1-9][0-9]|[1-9][0-9][0-9]) ;; *) echo "test.sh: --repeat takes a count from 1 to 999" >&2; exit 2 ;; esac

. "$root/scripts/desk.sh"
base=$root/build/windows/wine
mkdir -p "$root/build"
# Held by this script alone (fd 9, closed for every program it starts): it
# goes with the script, however the script ends.
lock=$root/build/test-run.lock
exec 9>>"$lock"

if [ -n "$stop" ]; then
  if ! flock -n 9; then
    running=$(cat "$lock")
    echo "test.sh: ending the run going on (test.sh, process $running)"
    kill -TERM "$running" 2>/dev/null || true
    if ! flock -w 60 9; then
      echo "test.sh: the run going on did not end within a minute; ending it" >&2
      kill -KILL "$running" 2>/dev/null || true
      flock 9
    fi
  fi
  run_end "$root" all || true
  for desk in $(desk_names "$base"); do desk_down "$base" "$desk"; done
  # The prefix of the tests run by hand, and the display they share.
  prefix_down "$base"
  echo "test.sh: no test, Wine server or display of this checkout's tests runs"
  exit 0
fi

if ! flock -n 9; then
  echo "test.sh: another run of this checkout goes on (test.sh, process $(cat "$lock")); two would share its" \
    "build and its desks: wait for it to end, or end it with scripts/test.sh --stop" >&2
  exit 1
fi
echo $$ >"$lock"
# What this run starts carries its mark; a run that was killed left its
# programs running: they end first.
run_end "$root" ended || true
run_mark "$root"

# Every long step runs in a session of its own, and a signal to this script
# ends that session and all the run started before the script ends.
step=
busy=()
desks=()
desks_file=$root/build/windows/desks.json
cleanup() {
  trap - EXIT TERM INT HUP
  if [ -n "$step" ]; then kill -KILL -- "-$step" 2>/dev/null || true; fi
  if [ ${#busy[@]} -gt 0 ]; then kill "${busy[@]}" 2>/dev/null || true; fi
  for desk in "${desks[@]}"; do desk_down "$base" "$desk" || true; done
  run_end "$root" "$TARVEL_RUN_OWNER" || true
  stop_xvfb 2>/dev/null || true
}
trap cleanup EXIT
ended_by() {
  echo "test.sh: ended by SIG$1; its tests, Wine servers and displays end with it" >&2
  if [ -n "$step" ]; then
    # Five seconds to end when asked (a build deletes what it was writing).
    kill -TERM -- "-$step" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$step" 2>/dev/null || break
      sleep 0.1
    done
  fi
  cleanup
  exit "$2"
}
trap 'ended_by TERM 143' TERM
trap 'ended_by INT 130' INT
trap 'ended_by HUP 129' HUP
# Runs the command as a step; its exit status.
run_step() {
  setsid "$@" 9>&- &
  step=$!
  local status=0
  wait "$step" || status=$?
  step=
  return $status
}

# In the foreground: it may ask for a password (sudo).
"$root/scripts/setup.sh" 9>&-

jobs=$(nproc)
cmake --preset native >/dev/null 9>&-
run_step cmake --build --preset native -j "$jobs"
cmake --preset windows >/dev/null 9>&-
run_step cmake --build --preset windows -j "$jobs"

status=0
if [ -z "$repeat" ]; then run_step ctest --preset native -j "$jobs" || status=1; fi

# Each Windows test runs on a desk of its own (scripts/desk.sh): a copy of
# the build's prefix with its own Wine server and virtual display, one desk
# for each test that runs at once. CTest hands the desks out.
export TARVEL_WINEPREFIX=$base TARVEL_FIXED_ADDRESSES=1
for n in $(seq "$(desk_count)"); do desks+=("d$n"); done
# Desks of an earlier run on a machine that held more.
for desk in $(desk_names "$base"); do
  if [[ " ${desks[*]} " != *" $desk "* ]] && [[ "$desk" == d[0-9]* ]]; then
    desk_down "$base" "$desk"
    desk_remove "$base" "$desk"
  fi
done
for desk in "${desks[@]}"; do desk_down "$base" "$desk"; done
# The build's prefix made or brought up to date, then copied.
. "$root/scripts/xvfb.sh"
xvfb_pid=
if [ -z "${DISPLAY:-}" ]; then start_xvfb 9>&-; fi
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 9>&- || true
for desk in "${desks[@]}"; do
  desk_make "$base" "$desk" || { echo "test.sh: desk $desk could not be made" >&2; exit 1; }
done
stop_xvfb
ups=()
for desk in "${desks[@]}"; do
  desk_up "$base" "$desk" "$root/build/windows/classlib/wine_desktop.exe" 9>&- &
  ups+=($!)
done
wait "${ups[@]}" || true
if ! desk_wait_up "$base" "${desks[@]}"; then status=1; fi
desk_resources "$desks_file" "${desks[@]}"
echo "test.sh: ${#desks[@]} desks (cores: $(nproc), memory available: $(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo) MB)"
if [ -z "$repeat" ]; then
  run_step env TARVEL_DESKS="$desks_file" ctest --preset windows -j "${#desks[@]}" --resource-spec-file "$desks_file" || status=1
else
  for _ in $(seq "$(nproc)"); do
    bash -c 'while :; do :; done' 9>&- &
    busy+=($!)
  done
  log=$root/build/windows/stress.log
  run_step env TARVEL_DESKS="$desks_file" ctest --preset windows -j "${#desks[@]}" --resource-spec-file "$desks_file" \
    --repeat until-fail:"$repeat" --output-log "$log" || status=1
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
