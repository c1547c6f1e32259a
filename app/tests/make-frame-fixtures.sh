#!/usr/bin/env bash
# Makes the main window's file tests' film: red.avi, 2 s of uncompressed
# RGB32 video in pure red, 64x48, 10 fps, no sound (ffmpeg).
#
#   make-frame-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i color=c=red:s=64x48:r=10:d=2 \
  -c:v rawvideo -pix_fmt bgra "$out.tmp/red.avi"
rm -rf "$out"
mv "$out.tmp" "$out"
