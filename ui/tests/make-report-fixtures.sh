#!/usr/bin/env bash
# Makes the report tests' files: three 2-second MP3s (lame) whose names and
# ID3v2 tags (id3v2) hold markup, ampersands and template fields.
#
#   make-report-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

sox -n -r 44100 -c 2 -b 16 tone.wav synth 2 sine 440
lame --quiet -b 128 tone.wav "Rock & Roll %FullPath%.mp3"
lame --quiet -b 128 tone.wav "plain.mp3"
lame --quiet -b 128 tone.wav "%EntryEnd% 'quoted'.mp3"
id3v2 -2 -t "</TD><script>alert(1)</script>" -a "A & B \"q\"" "Rock & Roll %FullPath%.mp3"
id3v2 -2 -t "%Size% %EntryStart%" -a "x<y>z" "%EntryEnd% 'quoted'.mp3"
rm tone.wav

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
