#!/usr/bin/env bash
# Makes the media of the tool-window tests:
#   rgbpcm.avi  2 s of uncompressed RGB24 colour bars, 160x120, with PCM sound
#
#   make-tool-fixtures.sh OUTPUT_DIR
set -euo pipefail
out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=160x120:rate=25:duration=2 \
  -f lavfi -i sine=frequency=440:duration=2:sample_rate=44100 -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le \
  -shortest "$out.tmp/rgbpcm.avi"
rm -rf "$out"
mv "$out.tmp" "$out"
