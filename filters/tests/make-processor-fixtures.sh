#!/usr/bin/env bash
# Makes the media files of the processor tests:
#   yuy2.avi          1 s of uncompressed YUY2 colour bars, 64x48, 10 fps
#   yuy2.yuv          its frames, raw
#   turned.yuv        its frames turned by 180° (hflip, vflip)
#   rgb.avi           the same pictures as RGB24
#   small.yuv         one YUY2 frame of colour bars at 32x24, raw
#   small-turned.yuv  that frame turned by 180°
#   rgb32.raw         the frames of yuy2.yuv as 32-bit RGB (B, G, R, 0), top
#                     row first
#   bars-mpeg4.avi, bars-h264.mp4, bars-raw.avi
#                     1 s of SMPTE colour bars, 160x120, 10 fps, as users have
#                     them: MPEG-4 in AVI, H.264 in MP4, uncompressed RGB24
#   tone-<f>.wav      1 s of a 1 kHz tone at -20 dB, 44.1 kHz stereo, in the
#                     formats u8, s16, s24, s32 and f32
#   eq-<f>.wav        each after an equalizer of +12 dB at 1 kHz, Q 3
#   noise22.wav       1 s of white noise at 22,050 Hz, mono 16-bit
#   quiet.wav         6 s of a quiet 440 Hz tone, 8 kHz mono 16-bit
#   track-440.wav, track-1000.wav
#                     10 s of a 440 Hz and a 1,000 Hz tone, 44.1 kHz stereo
#                     16-bit: two tracks, each through a parser of its own
#   formats.avi       1 s of 16-bit audio twice: 440 Hz stereo at 44.1 kHz,
#                     then 1,000 Hz in 5.1 at 48 kHz
#   formats-51.raw    the data of its second stream
#
#   make-processor-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

ff -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v rawvideo -pix_fmt yuyv422 yuy2.avi
ff -i yuy2.avi -f rawvideo -pix_fmt yuyv422 yuy2.yuv
ff -i yuy2.avi -vf hflip,vflip -f rawvideo -pix_fmt yuyv422 turned.yuv
ff -f lavfi -i testsrc=size=64x48:rate=10:duration=1 -c:v rawvideo -pix_fmt bgr24 rgb.avi
ff -f lavfi -i testsrc=size=32x24:rate=10 -frames:v 1 -f rawvideo -pix_fmt yuyv422 small.yuv
ff -f rawvideo -pix_fmt yuyv422 -video_size 32x24 -i small.yuv -vf hflip,vflip -f rawvideo -pix_fmt yuyv422 \
  small-turned.yuv
ff -f rawvideo -pix_fmt yuyv422 -video_size 64x48 -i yuy2.yuv -f rawvideo -pix_fmt bgr0 rgb32.raw
ff -f lavfi -i smptebars=size=160x120:rate=10:duration=1 -c:v mpeg4 -q:v 3 bars-mpeg4.avi
ff -f lavfi -i smptebars=size=160x120:rate=10:duration=1 -c:v libx264 -pix_fmt yuv420p bars-h264.mp4
ff -f lavfi -i smptebars=size=160x120:rate=10:duration=1 -c:v rawvideo -pix_fmt bgr24 bars-raw.avi

for f in u8:"-e unsigned-integer -b 8" s16:"-e signed-integer -b 16" s24:"-e signed-integer -b 24" \
         s32:"-e signed-integer -b 32" f32:"-e floating-point -b 32"; do
  name=${f%%:*}
  # shellcheck disable=SC2086
  sox -D -n -r 44100 -c 2 ${f#*:} "tone-$name.wav" synth 1 sine 1000 vol 0.1
  sox -D "tone-$name.wav" "eq-$name.wav" equalizer 1000 3q 12
done
sox -D -n -r 22050 -c 1 -b 16 noise22.wav synth 1 whitenoise vol 0.5
sox -D -n -r 8000 -c 1 -b 16 quiet.wav synth 6 sine 440 vol 0.01
sox -D -n -r 44100 -c 2 -b 16 track-440.wav synth 10 sine 440 vol 0.5
sox -D -n -r 44100 -c 2 -b 16 track-1000.wav synth 10 sine 1000 vol 0.5
ff -f lavfi -i sine=frequency=440:duration=1:sample_rate=44100 \
   -f lavfi -i sine=frequency=1000:duration=1:sample_rate=48000 \
   -map 0 -map 1 -c:a pcm_s16le -ac:0 2 -ac:1 6 formats.avi
ff -i formats.avi -map 0:1 -c copy -f s16le formats-51.raw

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
