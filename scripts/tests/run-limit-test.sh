#!/usr/bin/env bash
# The run command leaves KZ.exe running as long as the user keeps it open:
# no time limit (`timeout`) stands between the command and KZ.exe, whatever
# the tests' limit is; KZ.exe keeps Linux's address randomisation, which the
# tests turn off; and it runs in a prefix made as a user's is, without the
# tests' settings: a crash is reported (Wine's debugger), its windows are
# managed by the desktop's window manager.
#
#   run-limit-test.sh WINEPREFIX
# The run command's prefix is one of the test's own beside WINEPREFIX
# (WINEPREFIX-run-test), made as the run command makes the user's: a
# user's KZ.exe running meanwhile would take the test's command line.
set -euo pipefail
export TARVEL_WINEPREFIX=${TARVEL_WINEPREFIX:-$1}
user_prefix=$1-run-test
root=$(cd "$(dirname "$0")/../.." && pwd)
kz=$root/build/windows/bin/KZ.exe
if [ ! -f "$kz" ]; then
  echo "skipped: the run command starts $kz, which this tree has not built"
  exit 77
fi
tmp=$(mktemp -d)
pid= program=
# KZ.exe started by the run command, when there is one.
started() {
  local p q
  for p in $(pgrep -f -i 'KZ\.exe' 2>/dev/null); do
    case "$(cat "/proc/$p/comm" 2>/dev/null)" in timeout | bash | wine-run | "") continue ;; esac
    q=$p
    while [ -n "$q" ] && [ "$q" -gt 1 ]; do
      if [ "$q" = "$pid" ]; then echo "$p"; return; fi
      q=$(awk '/^PPid:/ {print $2}' "/proc/$q/status" 2>/dev/null) || break
    done
  done
}
cleanup() {
  # KZ.exe alone: the prefix's own processes serve the other tests.
  if [ -n "$pid" ]; then
    program=${program:-$(started)}
    if [ -n "$program" ]; then kill -KILL "$program" 2>/dev/null || true; fi
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  WINEPREFIX=$user_prefix /usr/lib/wine/wineserver -k 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# The tree is built: the run command's build step has nothing to do.
mkdir "$tmp/bin"
printf '#!/bin/sh\nexit 0\n' >"$tmp/bin/cmake"
chmod +x "$tmp/bin/cmake"
# The prefix up, and its display, as every program of this prefix shares one.
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
. "$root/scripts/desk.sh"
prefix=$(desk_prefix "$TARVEL_WINEPREFIX")
if [ -z "${DISPLAY:-}" ] || [ "$prefix" != "$TARVEL_WINEPREFIX" ]; then
  kept=$(display_kept "$prefix")
  export DISPLAY=${kept%% *}
fi

# The run command's prefix made first (seconds, a minute on a busy
# machine), so that the wait below is KZ.exe's start alone.
TARVEL_USER_PREFIX=1 TARVEL_WINEPREFIX=$user_prefix "$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
failed=0
if grep -qF 'cmd.exe /c exit 1' "$user_prefix/system.reg"; then
  echo "FAILED: a crash in the run command's prefix ends the program silently (the tests' AeDebug)" >&2
  failed=1
fi
if grep -qF '"Managed"="N"' "$user_prefix/user.reg"; then
  echo "FAILED: the run command's prefix leaves the windows unmanaged (the tests' Managed=N)" >&2
  failed=1
fi

# As the user starts it: the tests' fixed addresses are not theirs.
env -u TARVEL_FIXED_ADDRESSES TARVEL_TIMEOUT=30 TARVEL_USER_WINEPREFIX="$user_prefix" PATH=$tmp/bin:$PATH \
  "$root/scripts/run.sh" >"$tmp/out" 2>&1 </dev/null &
pid=$!
for ((waited = 0; waited < 600; waited++)); do # 60 s
  program=$(started)
  [ -z "$program" ] || break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$program" ]; then
  echo "FAILED: the run command did not start KZ.exe:" >&2
  cat "$tmp/out" >&2
  exit 1
fi
chain=
p=$program
while [ "$p" != "$pid" ]; do
  p=$(awk '/^PPid:/ {print $2}' "/proc/$p/status")
  chain+=" $(cat "/proc/$p/comm")"
done
if ! tr '\0' '\n' <"/proc/$program/environ" | grep -qxF "WINEPREFIX=$user_prefix"; then
  echo "FAILED: KZ.exe runs in $(tr '\0' '\n' <"/proc/$program/environ" | grep '^WINEPREFIX='), not in the run command's prefix" >&2
  failed=1
fi
if [[ " $chain " == *" timeout "* ]]; then
  echo "FAILED: KZ.exe runs under a time limit (its parents:$chain)" >&2
  failed=1
fi
if (($(printf '%d' "0x$(cat "/proc/$program/personality")") & 0x0040000)); then
  echo "FAILED: KZ.exe runs without address randomisation" >&2
  failed=1
fi
[ $failed = 0 ] && echo "passed"
exit $failed
