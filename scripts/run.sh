#!/usr/bin/env bash
# Sets up the machine, builds KZ.exe and Lumaveil and starts KZ.exe under
# Wine with the given arguments; those that name files or folders reach it
# as Windows paths. Uses the current X display, or starts a virtual one.
# KZ.exe runs in a Wine prefix of its own, made as a user's is
# (build/windows/wine-user, TARVEL_USER_WINEPREFIX): a crash is reported,
# the desktop's window manager manages its windows; the tests' prefix and
# its settings stay with the tests.
set -euo pipefail
caller=$(pwd)
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)" --target KZ lumaveil

if [ -z "${DISPLAY:-}" ]; then
  . "$root/scripts/xvfb.sh"
  start_xvfb
  trap stop_xvfb EXIT
  echo "KZ runs on the virtual display $DISPLAY; look at it with:"
  echo "  ffmpeg -loglevel error -f x11grab -video_size 1280x1024 -i $DISPLAY -frames:v 1 -y shot.png"
fi

export TARVEL_WINEPREFIX=${TARVEL_USER_WINEPREFIX:-$root/build/windows/wine-user} TARVEL_USER_PREFIX=1
args=()
mapfile -d '' args < <(cd "$caller" && "$root/scripts/winpaths" "$@")
wait $! # a failed conversion ends here
# KZ runs as long as the user keeps it open.
TARVEL_TIMEOUT=0 "$root/scripts/wine-run" "$root/build/windows/bin/KZ.exe" "${args[@]}"
