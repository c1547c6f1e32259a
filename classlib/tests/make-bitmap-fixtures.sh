#!/bin/bash
# Windows bitmaps of one small picture in the layouts the reader takes, made
# by ImageMagick into $1, beside the picture as a plain PPM to compare with.
set -euo pipefail
out=$1
mkdir -p "$out"
cd "$out"
# Four colours (palettes of 4 bits) and a row of 20 (8 bits).
convert -size 5x3 xc:'#102030' -fill '#C0A080' -draw "point 1,0 point 4,2" -fill '#FFFFFF' -draw "point 0,2" \
  -fill '#20E040' -draw "point 2,1" -depth 8 four.ppm
convert -size 2x20 gradient:'#000000-#F0E0D0' -rotate 90 -colors 20 -depth 8 twenty.ppm
convert four.ppm -type TrueColor BMP3:four-24.bmp
convert four.ppm BMP2:four-24-os2.bmp
convert four.ppm -type Palette -compress None BMP3:four-4.bmp
convert four.ppm -type TrueColorAlpha BMP:four-32-fields.bmp
convert four.ppm -define bmp:subtype=RGB565 BMP:four-16-fields.bmp
convert twenty.ppm -type Palette -compress None BMP3:twenty-8.bmp
convert -size 8x2 xc:black -fill white -draw "point 1,0 point 7,1" -depth 8 two.ppm
convert two.ppm -monochrome BMP3:two-1.bmp
touch stamp
