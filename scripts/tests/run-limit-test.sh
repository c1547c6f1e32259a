#!/usr/bin/env bash
# The run command leaves KZ.exe running as long as the user keeps it open:
# no time limit (`timeout`) stands between the command and KZ.exe, whatever
# the tests' limit is; and KZ.exe keeps Linux's address randomisation,
# which the tests turn off.
#
#   run-limit-test.sh WINEPREFIX
set -euo pipefail
export TARVEL_WINEPREFIX=${TARVEL_WINEPREFIX:-$1}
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
  read -r DISPLAY _ <"$prefix.display"
  export DISPLAY
fi

# As the user starts it: the tests' fixed addresses are not theirs.
env -u TARVEL_FIXED_ADDRESSES TARVEL_TIMEOUT=30 PATH=$tmp/bin:$PATH "$root/scripts/run.sh" >"$tmp/out" 2>&1 </dev/null &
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
failed=0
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
