#!/usr/bin/env bash
# Makes the skins run test's files:
#   pkg/         a skin package folder (interface.xml, skin.bmp) of known
#                colours: background #2060A0; button cells normal #20C020,
#                hover #C0C020, pressed #20C0C0 (second column #A020A0);
#                a right-pinned caption button, a button linked to App.Exit,
#                a control of an unknown type with the id x, a seek bar
#   pkg.kzs      the same package as a ZIP file
#   noxml.kzs, png.kzs, hugearea.kzs, deep.kzs, slider10.kzs  hostile packages
#   plain.bmp    a bitmap skin all #3070B0 but its key pixel (771,121)
#   tone.wav     1 s of sound, with Cover.jpg (#C08040) beside it
#
#   make-skin-run-fixtures.sh OUTPUT_DIR
set -euo pipefail

out=$1
rm -rf "$out.tmp"
mkdir -p "$out.tmp/pkg"
cd "$out.tmp"

cell() { echo "rectangle $1,$2 $(($1 + 18)),$(($2 + 18))"; }
convert -size 200x100 xc:'#2060A0' \
  -fill '#20C020' -draw "$(cell 0 20)" -fill '#C0C020' -draw "$(cell 0 40)" -fill '#20C0C0' -draw "$(cell 0 60)" \
  -fill '#A020A0' -draw "$(cell 20 20)" -draw "$(cell 20 40)" -draw "$(cell 20 60)" \
  -type TrueColor BMP3:pkg/skin.bmp

package() {
  cat <<EOF
<SKIN>
  <IMAGE id="CP" file="skin.bmp"><AREA id="bg" pos="0,0" size="40,20"/><AREA id="Btn" pos="0,20" size="39,59"/>$1</IMAGE>
  <CTLDEF id="Caption" type="Panel" size="400,21" bg="CP.bg" bgsplit="5,5">
    <CONTROL type="GfxBtn" pos="-20,1" size="19,19" img="CP.Btn" link="Test.Nothing"/>
  </CTLDEF>
  <CTLDEF id="CtlPanel" type="Panel" size="400,60" bg="CP.bg" bgsplit="5,5">
    <CONTROL type="GfxBtn" pos="10,10" size="19,19" img="CP.Btn" link="App.Exit"/>
    <CONTROL type="Knob" id="x" pos="40,10" size="60,19"/>
    <CONTROL type="Seeker" pos="7,35" size="-7,21" bg="CP.bg" bgsplit="5,5"/>
    $2
  </CTLDEF>
  <CTLDEF id="PListPanel" type="Panel" size="29,46" bg="CP.bg"/>
</SKIN>
EOF
}
package "" "" > pkg/interface.xml
zip -9 -X -q -j pkg.kzs pkg/interface.xml pkg/skin.bmp

hostile() {
  local name=$1
  rm -rf h && mkdir h
  cp pkg/skin.bmp h/skin.bmp
  package "$2" "$3" > h/interface.xml
  (cd h && zip -9 -X -q "../$name" "${@:4}")
}
hostile noxml.kzs "" "" skin.bmp
hostile hugearea.kzs '<AREA id="Huge" pos="100000,100000" size="100000,100000"/>' \
  '<CONTROL type="Panel" pos="0,0" size="50,50" bg="CP.Huge" bgsplit="100000,100000"/>' interface.xml skin.bmp
deep=$(for i in $(seq 5000); do printf '<CONTROL type="Panel">'; done; for i in $(seq 5000); do printf '</CONTROL>'; done)
hostile deep.kzs "" "$deep" interface.xml skin.bmp
hostile slider10.kzs "" '<CONTROL type="Slider" pos="120,10" size="10,10" bg="CP.bg"/>' interface.xml skin.bmp
convert -size 8x8 xc:'#2060A0' png:h/skin.bmp
(cd h && zip -9 -X -q ../png.kzs interface.xml skin.bmp)
rm -rf h

convert -size 819x126 xc:'#3070B0' -fill '#FF00FF' -draw 'point 771,121' -type TrueColor BMP3:plain.bmp
sox -n -r 22050 -c 1 -b 16 tone.wav synth 1 sine 440 gain -20
convert -size 64x48 xc:'#C08040' -quality 95 Cover.jpg

cd ..
rm -rf "$out"
mv "$out.tmp" "$out"
touch "$out/stamp"
