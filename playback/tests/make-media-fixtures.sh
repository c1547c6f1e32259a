#!/usr/bin/env bash
# Makes small media files for the playback tests:
#   video.avi   2 s of uncompressed RGB24 colour bars, 160x120, 25 fps, no sound
#   seek.avi    5 s of the same, 64x48, 10 fps
#   mjpeg.avi   1 s of MJPEG video with PCM sound
#   theora.ogg  1 s of Theora video with Vorbis sound, 160x120
#   av.avi      3 s of MPEG-4 video, 160x120, 25 fps, with MP3 sound
#   tone.wav    1 s of a 440 Hz tone
#   tone.mp3    the same as MP3
#   damaged.avi an .avi whose data never arrived: all zeros (a RIFF header over
#               garbage is no better a test here: Wine's parser then hangs now
#               and again in RenderFile under load)
#   unknown.xyz text that is no media format
#   colour.avi  2 s of uncompressed RGB32 video in one colour, 0x3366CC, 64x48
#   twotrack.avi 2 s of two PCM audio tracks, no video
#   sound1.avi, sound2.avi  two parts of 2 s of RGB24 video, 64x48, 25 fps,
#               with MP3 sound in chunks of one frame each (no sample size)
#   tagged.mp3  tone.mp3 with ID3 artist and title
#   flat.avi    10 s of the colour of colour.avi
#   long.avi    60 s of colour bars, 32x24, 10 fps, no sound
#   noindex.avi picture and sound whose index lists only the sound chunks
#   unindexed.avi 80 s of 32x24 colour bars, 25 fps, without an index: a
#               parser scans the whole file for its frames
#   tone10.wav  10 s of a 440 Hz tone, 8 kHz mono
#   av10.avi    10 s of 32x24 colour bars, 10 fps, with the tone of tone10.wav
#
#   make-media-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

ff -f lavfi -i testsrc=size=160x120:rate=25:duration=2 -c:v rawvideo -pix_fmt bgr24 video.avi
ff -f lavfi -i testsrc=size=64x48:rate=10:duration=5 -c:v rawvideo -pix_fmt bgr24 seek.avi
ff -f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=1 \
  -c:v mjpeg -q:v 5 -c:a pcm_s16le -shortest mjpeg.avi
ff -f lavfi -i testsrc=size=160x120:rate=25:duration=1 -f lavfi -i sine=frequency=440:duration=1 \
  -c:v libtheora -q:v 5 -c:a libvorbis -shortest theora.ogg
ff -f lavfi -i testsrc=size=160x120:rate=25:duration=3 -f lavfi -i sine=frequency=440:duration=3 \
  -c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 64k -shortest av.avi
ff -f lavfi -i sine=frequency=440:duration=1:sample_rate=44100 -ac 2 tone.wav
ff -f lavfi -i sine=frequency=440:duration=1:sample_rate=44100 -ac 2 -c:a libmp3lame -b:a 128k tone.mp3
ff -f lavfi -i testsrc=size=64x48:rate=25:duration=2 -f lavfi -i sine=frequency=440:duration=2:sample_rate=44100 \
  -c:v rawvideo -pix_fmt bgr24 -c:a libmp3lame -b:a 128k -shortest sound1.avi
cp sound1.avi sound2.avi
head -c 4096 /dev/zero > damaged.avi
echo "this is not a media file" > unknown.xyz
python3 -c "import sys; sys.stdout.buffer.write(bytes([0xCC, 0x66, 0x33, 0xFF]) * (64 * 48 * 20))" |
  ff -f rawvideo -pix_fmt bgra -video_size 64x48 -framerate 10 -i - -c:v rawvideo -pix_fmt bgra colour.avi
ff -f lavfi -i sine=frequency=440:duration=2 -f lavfi -i sine=frequency=880:duration=2 -map 0 -map 1 \
  -c:a pcm_s16le twotrack.avi
ff -i tone.mp3 -c copy -metadata artist="The Artist" -metadata title="Morning Tune" -id3v2_version 3 tagged.mp3
python3 -c "import sys; sys.stdout.buffer.write(bytes([0xCC, 0x66, 0x33, 0xFF]) * (64 * 48 * 100))" |
  ff -f rawvideo -pix_fmt bgra -video_size 64x48 -framerate 10 -i - -c:v rawvideo -pix_fmt bgra flat.avi
ff -f lavfi -i testsrc=size=32x24:rate=10:duration=60 -c:v rawvideo -pix_fmt bgr24 long.avi
ff -f lavfi -i testsrc=size=64x48:rate=10:duration=2 -f lavfi -i sine=frequency=440:duration=2 \
  -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le -shortest withindex.avi
python3 - <<'PY'
import struct
d = open("withindex.avi", "rb").read()
at = d.rfind(b"idx1")
size = struct.unpack_from("<I", d, at + 4)[0]
sound = b"".join(d[at + 8 + k:at + 24 + k] for k in range(0, size, 16) if d[at + 10 + k:at + 12 + k] == b"wb")
out = bytearray(d[:at] + b"idx1" + struct.pack("<I", len(sound)) + sound)
struct.pack_into("<I", out, 4, len(out) - 8)
open("noindex.avi", "wb").write(out)
PY
rm withindex.avi
ff -f lavfi -i testsrc=size=32x24:rate=25:duration=80 -c:v rawvideo -pix_fmt bgr24 indexed.avi
python3 - <<'PY'
import struct
d = bytearray(open("indexed.avi", "rb").read())
at = d.rfind(b"idx1")
d = d[:at]
struct.pack_into("<I", d, 4, len(d) - 8)
# The main header's flags say there is no index.
avih = d.find(b"avih")
struct.pack_into("<I", d, avih + 8 + 12, struct.unpack_from("<I", d, avih + 8 + 12)[0] & ~0x30)
open("unindexed.avi", "wb").write(d)
PY
rm indexed.avi
ff -f lavfi -i sine=frequency=440:duration=10:sample_rate=8000 tone10.wav
ff -f lavfi -i testsrc=size=32x24:rate=10:duration=10 -i tone10.wav -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le \
  -shortest av10.avi

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
