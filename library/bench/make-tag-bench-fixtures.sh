#!/usr/bin/env bash
# Makes the files the tag readers' benchmark reads beside TagLib: MP3 at a
# constant and a variable bit rate with ID3v2 and ID3v1 tags, FLAC and Ogg
# Vorbis with their comments, each 20 s of a tone.
#
#   make-tag-bench-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i "sine=frequency=440:duration=20:sample_rate=44100" \
  -ac 2 -fflags +bitexact src.wav

lame --quiet -b 128 src.wav cbr.mp3
lame --quiet -V 4 src.wav vbr.mp3
# Without -1 or -2 the tag writer puts both an ID3v2 and an ID3v1 tag.
id3v2 -t "Bench Title" -a "Bench Artist" -A "Bench Album" -y 2020 -T 3 cbr.mp3 vbr.mp3
flac -s -f -T "TITLE=Bench Title" -T "ARTIST=Bench Artist" -T "ALBUM=Bench Album" src.wav -o tags.flac
oggenc -Q -q 2 -t "Bench Title" -a "Bench Artist" -l "Bench Album" src.wav -o tags.ogg

rm -f src.wav
rm -rf "$out"
mv "$out.tmp" "$out"
