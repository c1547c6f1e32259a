#!/usr/bin/env bash
# The test command's runs, in a checkout of their own whose setup and
# build steps are stand-ins: a second run beside one going on is refused,
# naming it; a run sent SIGTERM alone ends what it started; what a run
# killed with SIGKILL left running is ended by the next run before it
# builds, or by --stop, which also ends a run going on; and a program of a
# desk that is down never starts a display of its own.
set -u
scripts=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
checkout=$tmp/checkout
runs=()
cleanup() {
  for run in "${runs[@]}"; do kill -KILL "$run" 2>/dev/null; done
  if [ -d "$checkout" ]; then run_end "$checkout" all; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }
. "$scripts/desk.sh"

# The checkout: the real test command and desks, a setup that does
# nothing, and a cmake whose Windows build runs until it is ended, with a
# process of its own beside it (as a compiler beside ninja).
mkdir -p "$checkout/scripts" "$checkout/bin"
cp "$scripts/test.sh" "$scripts/desk.sh" "$scripts/xvfb.sh" "$checkout/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$checkout/scripts/setup.sh"
cat >"$checkout/bin/cmake" <<'CMAKE'
#!/bin/sh
echo "$*" >>"$CALLS"
case "$*" in
  *"--build --preset windows"*) sleep 300 & echo $! >"$CALLS.beside"; wait ;;
esac
CMAKE
cp "$checkout/bin/cmake" "$checkout/bin/ctest"
chmod +x "$checkout/scripts/"*.sh "$checkout/bin/cmake" "$checkout/bin/ctest"
export CALLS=$tmp/calls PATH=$checkout/bin:$PATH

# Starts a run; its id in $run.
start() {
  : >"$CALLS"
  rm -f "$CALLS.beside"
  "$checkout/scripts/test.sh" "$@" >"$tmp/out" 2>&1 &
  run=$!
  runs+=("$run")
}
# Waits until the run builds for Windows (a minute at most).
building() {
  for ((waited = 0; waited < 600; waited++)); do
    grep -q -- '--build --preset windows' "$CALLS" && [ -s "$CALLS.beside" ] && return 0
    sleep 0.1
  done
  return 1
}
# Whether the process runs (a zombie has ended).
alive() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
# Waits until the process has ended (ten seconds at most).
ended() {
  for ((waited = 0; waited < 100; waited++)); do
    alive "$1" || return 0
    sleep 0.1
  done
  return 1
}
left() { run_processes "$checkout" all | tr '\n' ' '; }

# A second run beside one going on.
start
building || fail "the run did not build: $(cat "$tmp/out")"
first=$run
# Refused at once: a run that went on would build until it is ended.
timeout 60 "$checkout/scripts/test.sh" >"$tmp/second" 2>&1
rc=$?
[ $rc = 1 ] || fail "a second run beside the first ended with $rc"
grep -q "another run of this checkout goes on (test.sh, process $first)" "$tmp/second" ||
  fail "the second run did not name the first: $(cat "$tmp/second")"

# SIGTERM to the run alone.
beside=$(cat "$CALLS.beside")
kill -TERM "$first"
ended "$first" || fail "the run sent SIGTERM goes on"
wait "$first"
rc=$?
[ $rc = 143 ] || fail "the run sent SIGTERM ended with $rc"
ended "$beside" || fail "the build's process runs on after SIGTERM to the run"
[ -z "$(left)" ] || fail "after SIGTERM to the run, its processes run on: $(left)"

# SIGKILL: its build runs on until the next run, which ends it first.
start
building || fail "the run did not build: $(cat "$tmp/out")"
beside=$(cat "$CALLS.beside")
kill -KILL "$run"
wait "$run" 2>/dev/null
sleep 1
alive "$beside" || fail "the build's process ended with the killed run (the test proves nothing)"
start
building || fail "the next run did not build: $(cat "$tmp/out")"
alive "$beside" && fail "the next run builds beside the process a killed run left"

# --stop ends the run going on and what a killed one left.
kill -KILL "$run"
wait "$run" 2>/dev/null
start
building || fail "the run did not build: $(cat "$tmp/out")"
"$checkout/scripts/test.sh" --stop >"$tmp/stop" 2>&1 || fail "--stop failed: $(cat "$tmp/stop")"
ended "$run" || fail "--stop left the run going on"
[ -z "$(left)" ] || fail "after --stop, processes of the runs run on: $(left)"

# A program of a desk that is down, with no display given: refused, and no
# display started for it.
base=$tmp/wine
mkdir -p "$base" "$base.d1" "$base.d1-home"
for p in "$base" "$base.d1"; do echo 3 >"$p/.tarvel-ready" && touch "$p/.tarvel-sound-entry"; done
touch "$base.d1/.tarvel-desk" "$tmp/registry"
out=$(env -u DISPLAY TARVEL_WINEPREFIX="$base" CTEST_RESOURCE_GROUP_0=desk CTEST_RESOURCE_GROUP_0_DESK=id:d1 \
  GST_REGISTRY="$tmp/registry" TARVEL_WINE=false "$scripts/wine-run" cmd /c exit 0 2>&1)
rc=$?
[ $rc = 1 ] || fail "a program of a desk that is down ended with $rc: $out"
[ "$out" = "wine-run: the desk d1 is down (its display is gone): the run that made it has ended" ] ||
  fail "a program of a desk that is down: $out"
[ ! -e "$base.d1.display" ] || fail "a display was started for a desk that is down"

[ $failed = 0 ] && echo passed
exit $failed
