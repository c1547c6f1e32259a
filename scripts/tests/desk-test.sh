#!/usr/bin/env bash
# The desks of scripts/test.sh keep the tests from each other: a program
# that types into its own window on one desk receives every key while a
# program on another desk takes the foreground again and again; and a test
# that scripts/test.sh runs without a desk ends at once, saying why.
#
#   desk-test.sh desk_probe.exe    (CTest gives it two desks)
set -u
probe=$1
scripts=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp)
activator=
cleanup() {
  if [ -n "$activator" ]; then kill "$activator" 2>/dev/null; wait "$activator" 2>/dev/null; fi
  rm -f "$out"
}
trap cleanup EXIT
failed=0

if [ -n "${CTEST_RESOURCE_GROUP_1_DESK:-}" ]; then
  CTEST_RESOURCE_GROUP_0_DESK=$CTEST_RESOURCE_GROUP_1_DESK TARVEL_TIMEOUT=60 \
    "$scripts/wine-run" "$probe" activate 40 >"$out" 2>&1 &
else # a single desk, or none: both programs on one
  TARVEL_TIMEOUT=60 "$scripts/wine-run" "$probe" activate 40 >"$out" 2>&1 &
fi
activator=$!
for ((waited = 0; waited < 300; waited++)); do # 30 s
  grep -q '^activating' "$out" && break
  kill -0 "$activator" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^activating' "$out"; then
  echo "FAILED: the window that takes the foreground did not come up:" >&2
  cat "$out" >&2
  exit 1
fi
if ! typed=$(TARVEL_TIMEOUT=60 "$scripts/wine-run" "$probe" type 50 2>&1); then
  echo "FAILED: keys typed on one desk went to another's window: $typed" >&2
  failed=1
fi

if [ -n "${TARVEL_DESKS:-}" ]; then
  if nodesk=$(env -u CTEST_RESOURCE_GROUP_0 -u CTEST_RESOURCE_GROUP_0_DESK "$scripts/wine-run" cmd /c exit 0 2>&1) ||
    ! grep -q "has no desk" <<<"$nodesk"; then
    echo "FAILED: a test without a desk ran: $nodesk" >&2
    failed=1
  fi
fi
[ $failed = 0 ] && echo passed
exit $failed
