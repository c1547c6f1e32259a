#!/usr/bin/env bash
# Sets up the machine, builds KZ.exe and starts it under Wine with the given
# arguments. Uses the current X display, or starts a virtual one.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

"$root/scripts/setup.sh"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$(nproc)"

if [ -z "${DISPLAY:-}" ]; then
  . "$root/scripts/xvfb.sh"
  start_xvfb
  trap stop_xvfb EXIT
  echo "KZ runs on the virtual display $DISPLAY; look at it with:"
  echo "  ffmpeg -loglevel error -f x11grab -video_size 1280x1024 -i $DISPLAY -frames:v 1 -y shot.png"
fi

"$root/scripts/wine-run" "$root/build/windows/bin/KZ.exe" "$@"
