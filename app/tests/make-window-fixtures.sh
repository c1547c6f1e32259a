#!/usr/bin/env bash
# Makes the main window tests' files:
#   pattern.avi  2 s of an uncompressed RGB24 test pattern, 320x240, 10 fps, no sound
#   skin.bmp     a bitmap skin with one colour per picture-button row (rows
#                of 21 pixels across the button strip), its transparent key
#                at (771,121) and the caption colours at (761,103) and (770,103)
#   film.srt     a subtitle file
#
#   make-window-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc=size=320x240:rate=10:duration=2 \
  -c:v rawvideo -pix_fmt bgr24 pattern.avi
rows=()
for r in 0 1 2 3 4 5; do
  rows+=(-fill "rgb($((20 + 40 * r)),$((200 - 30 * r)),100)" -draw "rectangle 0,$((21 * r)) 725,$((21 * r + 20))")
done
convert -size 800x130 xc:'rgb(16,32,48)' "${rows[@]}" \
  -fill 'rgb(255,0,0)' -draw 'point 761,103' -fill 'rgb(0,0,255)' -draw 'point 770,103' \
  -fill 'rgb(255,0,255)' -draw 'point 771,121' -type TrueColor BMP3:skin.bmp
printf '1\r\n00:00:00,000 --> 00:00:01,000\r\nHello\r\n' > film.srt

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
