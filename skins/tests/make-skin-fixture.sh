#!/usr/bin/env bash
# Makes a ZIP skin for the skin window tests: a magenta-keyed background, a
# 4 x 2 button grid, a marker font, a nine-part frame and hostile members.
#   make-skin-fixture.sh <output folder>
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/skin"
cd "$out/skin"

# Background 300 x 200, grey, with 6 x 6 magenta corners.
convert -size 300x200 xc:'#808080' -fill '#FF00FF' \
  -draw 'rectangle 0,0 5,5' -draw 'rectangle 294,0 299,5' \
  -draw 'rectangle 0,194 5,199' -draw 'rectangle 294,194 299,199' BMP3:bg.bmp
# Buttons: 4 x 2 frames of 10 x 10, one pixel apart, frame i filled with #0000(i+1)0.
args=()
for r in 0 1; do
  for c in 0 1 2 3; do
    i=$((r * 4 + c)); x=$((c * 11)); y=$((r * 11))
    args+=(-fill "$(printf '#0000%02X' $((i * 16 + 16)))" -draw "rectangle $x,$y $((x + 9)),$((y + 9))")
  done
done
convert -size 43x21 xc:black "${args[@]}" BMP:buttons.bmp
# Marker font: glyphs 3 pixels wide, a red marker after each on the last row.
convert -size 12x7 xc:white -fill '#FF0000' -draw 'point 3,6' -draw 'point 7,6' -draw 'point 11,6' \
  -fill black -draw 'rectangle 0,0 2,4' BMP3:font.bmp
# Nine-part frame 20 x 20: centre row and column blue, the rest green.
convert -size 20x20 xc:'#00FF00' -fill '#0000FF' -draw 'rectangle 10,0 10,19' -draw 'rectangle 0,10 19,10' BMP3:frame.bmp
# A header that claims a picture of 2^31 x 2^31 pixels.
printf 'BM\x46\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00\x28\x00\x00\x00\xff\xff\xff\x7f\xff\xff\xff\x7f\x01\x00\x18\x00\x00\x00\x00\x00\x10\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00' > absurd.bmp

deep=""; close=""
for i in $(seq 1 5000); do deep="$deep<i Link=\"x\">"; close="$close</i>"; done
cat > interface.xml <<XML
<?xml version="1.0"?>
<skin>
  <COLOR id="Back" RGB="#336699"/>
  <IMAGE id="bg" file="bg.bmp"><Area id="main" Size="300,200" Mask="Color,Fuchsia"/></IMAGE>
  <IMAGE id="btn" file="buttons.bmp"><Area id="grid" Size="10,10" Repeat="4,2"/>
    <Area id="keyed" Size="10,10" colorkey="#000010"/></IMAGE>
  <IMAGE id="font" file="font.bmp"/>
  <IMAGE id="frame" file="frame.bmp"><Area id="nine" Size="20,20" Resize="Split"/></IMAGE>
  <IMAGE id="absurd" file="absurd.bmp"><Area id="a" Repeat="100000,100000"/></IMAGE>
  <IMAGE id="climb" file="../x.bmp"><Area id="a" Pos="-5,-5" Size="-3,-3" Center="99,99" Resize="Split"/></IMAGE>
  <IMAGE id="huge" file="bg.bmp"><Area id="a" Size="0,0" Repeat="100000,100000"/></IMAGE>
  <FONT id="digits" Symbols="012" Pattern="font"/>
  <MENU id="ctx" BGColor="Back"><item Link="App.Open"/><sep/><item Link="App.Close"/></MENU>
  <MENU id="deep">$deep$close</MENU>
</skin>
XML
zip -q -X -9 "$out/skin.zip" interface.xml bg.bmp buttons.bmp font.bmp frame.bmp absurd.bmp
touch "$out/stamp"
