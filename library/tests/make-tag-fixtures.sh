#!/usr/bin/env bash
# Makes the tag readers' test files with real encoders and tag writers, and
# records what mediainfo reports for each in mediainfo.txt:
#   file|duration ms|sample rate|channels|bit rate
#
#   make-tag-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
sine() { echo "sine=frequency=440:duration=1.5:sample_rate=$1"; }

# Sources: 1.5 s of a tone.
ff -f lavfi -i "$(sine 44100)" -ac 2 -fflags +bitexact src44.wav
ff -f lavfi -i "$(sine 44100)" -ac 1 -fflags +bitexact mono44.wav

# MPEG audio.
lame --quiet -b 128 src44.wav cbr128.mp3
lame --quiet -V 4 src44.wav vbr_xing.mp3
lame --quiet -V 4 -t src44.wav vbr_plain.mp3
lame --quiet -m m -V 6 mono44.wav mono_xing.mp3
lame --quiet --resample 22.05 -b 64 src44.wav mpeg2.mp3
lame --quiet --resample 11.025 -b 32 src44.wav mpeg25.mp3
ff -i src44.wav -ar 48000 -c:a mp2 -b:a 192k layer2.mp2
cp cbr128.mp3 id3v1.mp3
id3v2 -1 -t "Short Title" -a "Some Artist" id3v1.mp3
cp cbr128.mp3 id3v23.mp3
id3v2 -2 -t "Title23" -a "Artist23" -A "Album23" id3v23.mp3
ff -i cbr128.mp3 -c copy -id3v2_version 3 -metadata title="Café Über" -metadata artist="Ärtist" id3v23_utf16.mp3
ff -i cbr128.mp3 -c copy -id3v2_version 4 -metadata title="Café Über" -metadata artist="Plain" id3v24_utf8.mp3
# Version 2.4 frame sizes are syncsafe: a 302-byte album frame before the title.
ff -i cbr128.mp3 -c copy -id3v2_version 4 -metadata album="$(printf 'x%.0s' $(seq 300))" \
  -metadata title="After Album" -metadata artist="Syncsafe" id3v24_long.mp3
# UTF-16 with the mark FF FE; "ÿ" is the unit 0x00FF.
ff -i cbr128.mp3 -c copy -id3v2_version 3 -metadata title="Naïve ÿ" id3v23_yuml.mp3
# A new tag put in front of an old one; the old one is padded past the
# frame-search window, and a Xing header follows it.
lame --quiet -V 4 --tt "Inner" --pad-id3v2-size 4000 src44.wav inner.tmp
: > outer.tmp
id3v2 -2 -t "Outer" outer.tmp
cat outer.tmp inner.tmp > two_id3v2.mp3
rm -f inner.tmp outer.tmp

# Ogg Vorbis: comment names in lower case (as oggenc writes them).
oggenc -Q -q 2 -t "Ogg Title" -a "Ogg Ärtist" src44.wav -o stereo.ogg
oggenc -Q -q 2 -c "PERFORMER=Only Performer" -c "title=mono" mono44.wav -o mono_performer.ogg
oggenc -Q -q 0 -c "ARTIST=$(printf 'x%.0s' $(seq 300))" mono44.wav -o long_comment.ogg
# A comment packet of 70 000 bytes runs over two pages; the title follows.
oggenc -Q -q 0 -c "DESCRIPTION=$(head -c 70000 /dev/zero | tr '\0' d)" -t "Late Title" -a "Late Artist" \
  mono44.wav -o two_page_comments.ogg
# A comment of 300 KB (as a picture in a comment makes) before the names.
oggenc -Q -q 0 mono44.wav -o plain.tmp
{ printf 'DESCRIPTION='; head -c 300000 /dev/zero | tr '\0' d; printf '\nTITLE=After Big\nARTIST=Big Artist\n'; } > comments.tmp
vorbiscomment -w -c comments.tmp plain.tmp huge_comment.ogg
rm -f plain.tmp comments.tmp

# FLAC.
flac -s -f -T "TITLE=First" -T "TITLE=Second" -T "ARTIST=Flac Ärtist" src44.wav -o tags.flac
ff -f lavfi -i color=red:s=8x8 -frames:v 1 cover.png
flac -s -f src44.wav -o picture_first.flac
metaflac --remove --block-type=VORBIS_COMMENT picture_first.flac
metaflac --import-picture-from=cover.png picture_first.flac
metaflac --set-tag="TITLE=After Picture" picture_first.flac
cp tags.flac id3_album.flac
id3v2 -A "Only Album" id3_album.flac

# Musepack (stream version 8).
mpcenc --silent --overwrite src44.wav sv8.mpc

# AAC (ADTS) and AC-3.
ff -i src44.wav -c:a aac -b:a 96k adts.aac
cp adts.aac adts_id3.aac
id3v2 -2 -A "Only Album" adts_id3.aac
ff -f lavfi -i "$(sine 44100)" -af "pan=7.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0|c6=c0|c7=c0" \
  -c:a aac -b:a 256k surround71.aac
ff -i src44.wav -ar 48000 -c:a ac3 -b:a 192k stereo48.ac3
ff -i src44.wav -c:a ac3 -b:a 384k stereo44.ac3
ff -f lavfi -i "$(sine 48000)" -af "pan=5.1|c0=c0|c1=c0|c2=c0|c3=c0|c4=c0|c5=c0" -c:a ac3 -b:a 384k surround51.ac3

# WAVE: with a LIST INFO chunk before the data, canonical, 8-bit mono, float.
ff -i src44.wav -metadata title="Wave Title" -metadata artist="Wave Artist" info.wav
ff -i src44.wav -fflags +bitexact canonical.wav
ff -f lavfi -i "$(sine 22050)" -c:a pcm_u8 -fflags +bitexact mono8.wav
ff -i src44.wav -c:a pcm_f32le -fflags +bitexact float.wav
# A JUNK chunk before "fmt " (room for an RF64 header); compressed formats
# whose blocks hold many samples.
ff -i src44.wav -rf64 auto -fflags +bitexact junk_first.wav
ff -i src44.wav -c:a adpcm_ima_wav -fflags +bitexact ima_adpcm.wav
ff -i src44.wav -c:a adpcm_ms -fflags +bitexact ms_adpcm.wav

# AVI with INFO texts (the artist's text has an odd length).
ff -f lavfi -i testsrc=size=16x16:rate=10:duration=1 -f lavfi -i "sine=duration=1" \
  -c:v rawvideo -pix_fmt bgr24 -c:a pcm_s16le \
  -metadata title="Avi Title" -metadata artist="Avi Artist" -metadata copyright="(c) Tarvel" \
  -metadata comment="Odd" info.avi

rm -f src44.wav mono44.wav cover.png
for f in *; do
  [ "$f" = mediainfo.txt ] && continue
  printf '%s|%s\n' "$f" "$(mediainfo --ParseSpeed=1 \
    --Inform='Audio;%Duration%|%SamplingRate%|%Channel(s)%|%BitRate%\n' "$f" | head -n 1)"
done > mediainfo.txt

rm -rf "$out"
mv "$out.tmp" "$out"
