#!/usr/bin/env bash
# scripts/wine-run: a program of the user's (Linux's address randomisation
# kept) whose start Wine gave up because the randomisation put Wine's heap
# on the page of its shared user data is started again, once, saying so; a
# program that fails otherwise is not; the tests' programs
# (TARVEL_FIXED_ADDRESSES) start without the randomisation.
set -u
scripts=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAILED: $*" >&2; failed=1; }

# Wine's loader, noting each start and its address randomisation; with
# FAIL_FIRST its first start ends as Wine's does then.
cat >"$tmp/wine" <<LOADER
#!/bin/sh
cat /proc/self/personality >>"$tmp/starts"
if [ -n "\${FAIL_FIRST:-}" ] && [ "\$(wc -l <"$tmp/starts")" = 1 ]; then
  echo "wine: failed to map the shared user data: c0000018" >&2
  exit 1
fi
exec /usr/lib/wine/wine64 "\$@"
LOADER
chmod +x "$tmp/wine"
randomised() { (($(printf '%d' "0x$1") & 0x0040000)) && echo no || echo yes; }
user() { env -u TARVEL_FIXED_ADDRESSES TARVEL_WINE="$tmp/wine" "$scripts/wine-run" "$@"; }

# Started again after the failed start.
: >"$tmp/starts"
out=$(FAIL_FIRST=1 user cmd /c echo started 2>&1)
rc=$?
mapfile -t starts <"$tmp/starts"
[ $rc = 0 ] || fail "the program started again ended with $rc: $out"
grep -q '^started' <<<"$out" || fail "the program did not run: $out"
grep -q 'starting it again' <<<"$out" || fail "the second start was not said: $out"
[ ${#starts[@]} = 2 ] || fail "${#starts[@]} starts, not 2"
[ "$(randomised "${starts[1]:-40000}")" = yes ] || fail "the user's program started without address randomisation"

# A program that fails by itself runs once.
: >"$tmp/starts"
out=$(user cmd /c exit 3 2>&1)
rc=$?
mapfile -t starts <"$tmp/starts"
[ $rc = 3 ] || fail "a program that ended with 3: $rc ($out)"
[ ${#starts[@]} = 1 ] || fail "a program that failed by itself started ${#starts[@]} times"
if grep -q 'starting it again' <<<"$out"; then fail "a program that failed by itself was started again: $out"; fi

# The tests' programs start without it.
: >"$tmp/starts"
TARVEL_FIXED_ADDRESSES=1 TARVEL_WINE="$tmp/wine" "$scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1
mapfile -t starts <"$tmp/starts"
[ "$(randomised "${starts[0]:-0}")" = no ] || fail "a test's program started with address randomisation"

[ $failed = 0 ] && echo passed
exit $failed
