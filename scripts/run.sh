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
  n=99
  while [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
  export DISPLAY=":$n"
  sleep 0.5
  echo "KZ runs on the virtual display $DISPLAY; look at it with:"
  echo "  ffmpeg -loglevel error -f x11grab -video_size 1280x1024 -i $DISPLAY -frames:v 1 -y shot.png"
fi

"$root/scripts/wine-run" "$root/build/windows/bin/KZ.exe" "$@"
