#!/usr/bin/env bash
# The test wrapper names how a test program ended: a crash with its code,
# test and function; an abort; an end before googletest's closing line; a
# hang with every thread's stack; and passes a program that passes, at its
# end, even when a process it started still holds its output handles; a
# line of Wine's own in the middle of googletest's closing lines turns
# neither a pass nor a failure into the other.
#
#   wine-test-test.sh crash_probe.exe
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
probe=$1
failed=0

# probe, limit, expected exit (0 or "fail"), then patterns the output must
# hold ("!pattern": must not hold)
check() {
  local how=$1 limit=$2 expect=$3 out rc
  shift 3
  out=$(TARVEL_PROBE=$how "$root/scripts/wine-test" "$limit" "$probe" 2>&1)
  rc=$?
  if { [ "$expect" = 0 ] && [ $rc -ne 0 ]; } || { [ "$expect" = fail ] && [ $rc -eq 0 ]; }; then
    echo "FAIL ($how): exit code $rc"
    failed=1
  fi
  for pattern in "$@"; do
    case "$pattern" in
      !*)
        if grep -qE -- "${pattern#!}" <<<"$out"; then
          echo "FAIL ($how): a line matches: ${pattern#!}"
          failed=1
        fi
        ;;
      *)
        if ! grep -qE -- "$pattern" <<<"$out"; then
          echo "FAIL ($how): no line matches: $pattern"
          failed=1
        fi
        ;;
    esac
  done
  if [ $failed -ne 0 ]; then printf '%s\n' "--- output ($how):" "$out"; fi
}

check pass 60 0 '^\[  PASSED  \] 1 test'
check crash 60 fail 'unhandled exception 0xc0000005 .* while CrashProbe\.EndsAsAsked ran' \
  'write of address 0x0' 'WriteThroughNull' "before googletest's closing line, while CrashProbe\.EndsAsAsked ran"
check abort 60 fail 'aborted .* while CrashProbe\.EndsAsAsked ran' "ended with code 3 after [0-9]+ ms before googletest's closing line"
check exit 60 fail "crash_probe ended with code 0 after [0-9]+ ms before googletest's closing line, while CrashProbe\.EndsAsAsked ran"
check hang 15 fail 'still runs after 10 s, while CrashProbe\.EndsAsAsked runs' 'WaitForEver' \
  "did not end within 10 s before googletest's closing line"
started=$(date +%s)
check linger 60 0 '^\[  PASSED  \] 1 test'
if [ $(($(date +%s) - started)) -ge 15 ]; then
  echo "FAIL (linger): the wrapper waited for the process the program left running"
  failed=1
fi

# Wine's line lands inside the closing lines as the program writes them.
bare=$(TARVEL_PROBE=interleave WINEDEBUG=err+all TARVEL_FIXED_ADDRESSES=1 "$root/scripts/wine-run" "$probe" 2>&1)
if ! grep -qE '^\[==========\] [0-9a-f]{4}:err:' <<<"$bare"; then
  printf '%s\n' "FAIL (interleave): no line of Wine's in googletest's closing line:" "$bare"
  failed=1
fi
check interleave 60 0 '^\[==========\] 1 test from 1 test suite ran\.' '^\[  PASSED  \] 1 test\.'
check interleave-fail 60 fail '^\[==========\] 1 test from 1 test suite ran\.' \
  '^\[  FAILED  \] CrashProbe\.EndsAsAsked' "!before googletest's closing line"

# Killed as it ends, as Wine's server kills a program that is slow to leave
# once its last thread has ended: a pass stays a pass, a failure a failure.
killer=$(mktemp)
trap 'rm -f "$killer"' EXIT
printf '#!/bin/sh\n/usr/lib/wine/wine64 "$@"\nkill -KILL $$\n' >"$killer"
chmod +x "$killer"
TARVEL_WINE=$killer check pass 60 0 '^\[  PASSED  \] 1 test' 'passed; it was killed \(SIGKILL\) as it ended'
TARVEL_WINE=$killer check interleave-fail 60 fail '^\[  FAILED  \] CrashProbe\.EndsAsAsked' 'killed \(SIGKILL\) after googletest'"'"'s closing line'
exit $failed
