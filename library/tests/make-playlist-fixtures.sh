#!/usr/bin/env bash
# Makes the playlist tests' files:
#   a.wav, b.wav     1 s tones (sox)
#   seg/l.m3u        the list of ffmpeg's segment muxer over seg/seg0.wav ...
#   album.flac       3 s with a cue sheet of three tracks (flac)
#   album.cue        that sheet as metaflac exports it (no TITLE lines)
#   tree/            a.wav, readme.txt, sub/b.mp3, sub/deeper/list.lst (naming
#                    c.ogg) and sub/deeper/up, a link back to tree
#
#   make-playlist-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp/seg"
cd "$out.tmp"

sox -n -r 44100 -c 2 -b 16 a.wav synth 1 sine 440
sox -n -r 44100 -c 2 -b 16 b.wav synth 1 sine 660
ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i sine=frequency=440:duration=3 \
  -f segment -segment_time 1 -segment_list seg/l.m3u -segment_list_type m3u8 seg/seg%d.wav
sox -n -r 44100 -c 2 -b 16 album.wav synth 3 sine 550
printf 'FILE "album.wav" WAVE\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    INDEX 01 00:01:00\n  TRACK 03 AUDIO\n    INDEX 01 00:02:00\n' > in.cue
flac -s --cuesheet=in.cue album.wav -o album.flac
metaflac --export-cuesheet-to=album.cue album.flac
rm album.wav in.cue
mkdir -p tree/sub/deeper
cp a.wav tree/a.wav
echo notes > tree/readme.txt
cp b.wav tree/sub/b.mp3
printf 'c.ogg\r\n' > tree/sub/deeper/list.lst
ln -s ../.. tree/sub/deeper/up

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
