#!/usr/bin/env bash
# Makes subtitle files in the four formats and ffmpeg's reading of each as
# SubRip, for the reader's cross-check:
#   film.srt, film.ass   written by ffmpeg from one SubRip source
#   film.sub             MicroDVD (ffmpeg does not write it), by hand
#   viewer.sub           SubViewer 2.0 (likewise), by hand
#   <name>.ref.srt       ffmpeg's reading of each (MicroDVD at 25 fps)
#
#   make-subtitle-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp"
cd "$out.tmp"

ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }

printf '1\r\n00:00:01,000 --> 00:00:02,480\r\nHello, world\r\n\r\n2\r\n00:00:03,000 --> 00:00:04,240\r\nTwo\r\nlines\r\n\r\n3\r\n01:02:03,040 --> 01:02:04,000\r\nLate one\r\n\r\n' > source.srt
ff -i source.srt film.srt
ff -i source.srt film.ass
printf '{25}{62}Hello, world\r\n{75}{106}Two|lines\r\n{93076}{93100}Late one\r\n' > film.sub
printf '[INFORMATION]\r\n[TITLE]Fixture\r\n[AUTHOR]Tarvel\r\n[END INFORMATION]\r\n[SUBTITLE]\r\n[COLF]&HFFFFFF,[STYLE]no,[SIZE]18,[FONT]Arial\r\n00:00:01.00,00:00:02.48\r\nHello, world\r\n\r\n00:00:03.00,00:00:04.24\r\nTwo[br]lines\r\n\r\n01:02:03.04,01:02:04.00\r\nLate one\r\n\r\n' > viewer.sub

ff -i film.srt film.srt.ref.srt
ff -i film.ass film.ass.ref.srt
ff -f microdvd -subfps 25 -i film.sub film.sub.ref.srt
ff -f subviewer -i viewer.sub viewer.sub.ref.srt

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
