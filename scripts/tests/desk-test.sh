#!/usr/bin/env bash
# The desks of scripts/test.sh keep the tests from each other: a program
# that types into its own window on one desk receives every key while a
# program on another desk takes the foreground again and again; and a test
# that scripts/test.sh runs without a desk ends at once, saying why.
#
#   desk-test.sh desk_probe.exe wine_desktop.exe WINEPREFIX
# Under scripts/test.sh CTest gives it two desks; run by hand, it makes two
# of its own from WINEPREFIX (WINEPREFIX.h1 and .h2, one such test at a
# time) and ends them as it ends.
set -u
probe=$1 holder=$2
scripts=$(cd "$(dirname "$0")/.." && pwd)
out=$(mktemp)
activator= own=
cleanup() {
  if [ -n "$activator" ]; then kill "$activator" 2>/dev/null; wait "$activator" 2>/dev/null; fi
  if [ -n "$own" ]; then for desk in h1 h2; do desk_down "$TARVEL_WINEPREFIX" "$desk" 7>&-; done; fi
  rm -f "$out"
}
trap cleanup EXIT
failed=0

if [ -z "${CTEST_RESOURCE_GROUP_0_DESK:-}" ]; then
  export TARVEL_WINEPREFIX=${TARVEL_WINEPREFIX:-$3}
  . "$scripts/desk.sh"
  # Held by this script alone (fd 7 is closed for what it starts).
  exec 7>"$TARVEL_WINEPREFIX.hand.lock"
  flock 7
  # What it starts is ended by the next run of scripts/test.sh, or its
  # --stop, should this script be killed.
  run_mark "$(cd "$scripts/.." && pwd)"
  own=1
  "$scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 7>&-
  for desk in h1 h2; do
    desk_down "$TARVEL_WINEPREFIX" "$desk" 7>&-
    desk_make "$TARVEL_WINEPREFIX" "$desk" 7>&- || { echo "FAILED: the desk $desk could not be made" >&2; exit 1; }
    desk_up "$TARVEL_WINEPREFIX" "$desk" "$holder" 7>&-
  done
  desk_wait_up "$TARVEL_WINEPREFIX" h1 h2 || exit 1
  export CTEST_RESOURCE_GROUP_0=desk CTEST_RESOURCE_GROUP_0_DESK=id:h1
  export CTEST_RESOURCE_GROUP_1=desk CTEST_RESOURCE_GROUP_1_DESK=id:h2
fi

CTEST_RESOURCE_GROUP_0_DESK=$CTEST_RESOURCE_GROUP_1_DESK TARVEL_TIMEOUT=60 \
  "$scripts/wine-run" "$probe" activate 40 >"$out" 2>&1 7>&- &
activator=$!
for ((waited = 0; waited < 600; waited++)); do # 60 s
  grep -q '^activating' "$out" && break
  kill -0 "$activator" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q '^activating' "$out"; then
  echo "FAILED: the window that takes the foreground did not come up:" >&2
  cat "$out" >&2
  exit 1
fi
if ! typed=$(TARVEL_TIMEOUT=60 "$scripts/wine-run" "$probe" type 50 2>&1 7>&-); then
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
