#!/usr/bin/env bash
# Makes the playlist windows' and context menu's test files:
#   one.wav, two.wav, three.wav   1, 2 and 3 s of a tone (sox)
#   menuskin.bmp                  a skin image with the menu's colours at
#                                 their pixels: background (777,113) blue,
#                                 picture column (775,113) yellow, text
#                                 (778,114) white, transparent key (771,121)
#                                 magenta, and a green check picture at (803,41)
#
#   make-list-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

for pair in one:1 two:2 three:3; do
  sox -n -r 8000 -c 1 -b 16 "${pair%%:*}.wav" synth "${pair##*:}" sine 440
done
convert -size 830x130 xc:'rgb(16,32,48)' \
  -fill 'rgb(20,40,200)' -draw 'point 777,113' \
  -fill 'rgb(230,210,20)' -draw 'point 775,113' \
  -fill 'rgb(255,255,255)' -draw 'point 778,114' \
  -fill 'rgb(255,0,255)' -draw 'point 771,121' \
  -fill 'rgb(0,200,0)' -draw 'rectangle 803,41 818,56' \
  -type TrueColor BMP3:menuskin.bmp

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
