#!/usr/bin/env bash
# Makes the media information's own test files with ffmpeg and records what
# mediainfo and ffprobe say of them and of the tag readers' files:
#   mediainfo.txt  file|duration ms|sample rate|channels|bit rate   (audio)
#   ffprobe.txt    file|duration s|title|artist
# seeds/ holds truncated and bit-flipped copies for the fuzz entry's replay.
#
#   make-mediainfo-fixtures.sh OUTPUT_DIR TAG_FIXTURES_DIR
set -euo pipefail

out=$1
tags=$(cd "$2" && pwd)
rm -rf "$out.tmp"
mkdir -p "$out.tmp/seeds"
cd "$out.tmp"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

# AVI: RGB24 video and PCM sound with INFO texts.
ff -f lavfi -i testsrc=size=32x24:rate=10:duration=1 -f lavfi -i "sine=duration=1:sample_rate=22050" \
  -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le \
  -metadata title="Clip Title" -metadata artist="Clip Artist" -metadata copyright="(c) Clip" clip.avi
# Matroska: no reader of its own, so the names come from the file name.
ff -f lavfi -i testsrc=size=32x24:rate=25:duration=1 -f lavfi -i "sine=duration=1" \
  -c:v mpeg4 -c:a libvorbis "Some Artist - Some Song.mkv"
# IMA ADPCM WAVE (format tag 0x11).
ff -f lavfi -i "sine=duration=1:sample_rate=22050" -c:a adpcm_ima_wav adpcm.wav
# H.264 and AAC in MP4: no reader of its own; the probes see the decoders' types.
ff -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -f lavfi -i "sine=duration=2" \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 64k film.mp4

for f in clip.avi "Some Artist - Some Song.mkv" adpcm.wav; do
  printf '%s|%s\n' "$f" "$(mediainfo --ParseSpeed=1 \
    --Inform='Audio;%Duration%|%SamplingRate%|%Channel(s)%|%BitRate%\n' "$f" | head -n 1)"
done > mediainfo.txt

probe() { ffprobe -v error -show_entries "$1" -of default=nw=1:nk=1 "$2" | head -n 1; }
for f in "$tags"/* ./*; do
  [ -f "$f" ] || continue
  name=$(basename "$f")
  case $name in *.txt) continue ;; esac
  printf '%s|%s|%s|%s\n' "$name" "$(probe format=duration "$f")" \
    "$(probe format_tags=title:stream_tags=title "$f")" "$(probe format_tags=artist:stream_tags=artist "$f")"
done > ffprobe.txt

# Damaged copies: cut after the first 100 bytes, and with bytes 8 to 63 and
# every 97th byte inverted.
python3 - "$tags" . <<'PY'
import os, sys
for folder in sys.argv[1:]:
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        if name.endswith('.txt') or not os.path.isfile(path):
            continue
        data = bytearray(open(path, 'rb').read())
        stem = name.replace(' ', '_')
        open(os.path.join('seeds', 'cut_' + stem), 'wb').write(data[:100])
        for i in list(range(8, min(64, len(data)))) + list(range(0, len(data), 97)):
            data[i] ^= 0xFF
        open(os.path.join('seeds', 'flip_' + stem), 'wb').write(data)
PY

rm -rf "$out"
mv "$out.tmp" "$out"
