#!/usr/bin/env bash
# Makes the ZIP skins of the front-end tests: "test.ZIP" with every element
# kind in distinct solid colours, and hostile skins.
#   make-front-skin.sh <output folder>
set -euo pipefail
out=$(realpath -m "$1")
rm -rf "$out"
mkdir -p "$out/src"
cd "$out/src"

# A strip of frames w x h, one pixel apart, each filled with its colour.
strip() {
  local file=$1 w=$2 h=$3
  shift 3
  local n=$# args=() i=0
  for c in "$@"; do
    local x=$((i * (w + 1)))
    args+=(-fill "$c" -draw "rectangle $x,0 $((x + w - 1)),$((h - 1))")
    i=$((i + 1))
  done
  convert -size $((n * (w + 1) - 1))x"$h" xc:black "${args[@]}" BMP3:"$file"
}

# Background 400 x 300 with 6 x 6 magenta corners.
convert -size 400x300 xc:'#303030' -fill '#FF00FF' \
  -draw 'rectangle 0,0 5,5' -draw 'rectangle 394,0 399,5' \
  -draw 'rectangle 0,294 5,299' -draw 'rectangle 394,294 399,299' BMP3:bg.bmp
strip btn.bmp 40 20 '#00C000' '#00FF00' '#006000' '#808080'
strip bar.bmp 10 20 '#FF8000' '#FFC000'
strip tab.bmp 30 20 '#6060FF' '#9090FF' '#FFFF00'
strip tabn.bmp 30 20 '#A000A0' '#D000D0'
strip tabs.bmp 30 20 '#00A0A0'
strip cell.bmp 80 14 '#203020' '#406040'
strip icon.bmp 12 12 '#A0A0A0' '#E0E0E0' '#FF2020'
strip ani.bmp 10 10 '#102030' '#405060'

cat > interface.xml <<'XML'
<?xml version="1.0"?>
<skin>
  <COLOR id="Panel" RGB="#8040C0"/>
  <FONT id="sys" Type="System" Family="Tahoma" Size="8"/>
  <IMAGE id="bg" file="bg.bmp"><Area id="main" Size="400,300" Mask="Color,Fuchsia"/></IMAGE>
  <IMAGE id="btn" file="btn.bmp"><Area id="f" Size="40,20" Repeat="4,1"/></IMAGE>
  <IMAGE id="bar" file="bar.bmp"><Area id="thumb" Size="10,20" Repeat="2,1"/></IMAGE>
  <IMAGE id="tab" file="tab.bmp"><Area id="t" Size="30,20" Repeat="3,1" Resize="Split"/></IMAGE>
  <IMAGE id="tabn" file="tabn.bmp"><Area id="t" Size="30,20" Repeat="2,1" Resize="Split"/></IMAGE>
  <IMAGE id="tabs" file="tabs.bmp"><Area id="t" Size="30,20" Resize="Split"/></IMAGE>
  <IMAGE id="cell" file="cell.bmp"><Area id="c" Size="80,14" Repeat="2,1"/></IMAGE>
  <IMAGE id="icon" file="icon.bmp"><Area id="i" Size="12,12" Repeat="3,1"/></IMAGE>
  <IMAGE id="ani" file="ani.bmp"><Area id="a" Size="10,10" Repeat="2,1"/></IMAGE>
  <MENU id="mainmenu">
    <item link="Menu.File">
      <item Link="Menu.Test.Item"/><sep/>
      <item Link="Menu.More"><item Link="Menu.Deeper"/></item>
    </item>
    <item link="Menu.Help"><item Link="Menu.About"/></item>
  </MENU>
  <MACROS id="macros" do1="App.Exit"/>
  <ICONS id="icons" src="icon.i"><ICON link="Menu.Test.Item" Ofs="2"/></ICONS>
  <TGROUP id="twin" Size="50,30" BGColor="#806040">
    <BUTTON id="tb" Pos="5,5" Size="40,20" BG="btn.f" Link="Twin.Press"/>
  </TGROUP>
  <WINDOW id="Main" Size="400,300" Resizer="4" MinSize="200,150" BG="bg.main" Popup="mainmenu">
    <MENUBAR id="menu" Pos="8,6" Size="200,18" Menu="mainmenu" BGColor="#C0C0C0"/>
    <BUTTON id="exit" Pos="350,6" BG="btn.f" Link="App.Exit" Hint="Exit"/>
    <TEXT id="title" Pos="8,26" Size="200,16" Link="App.Title" FGColor="#FFFFFF" BGColor="#000080" Font="sys"/>
    <CHECKBOX id="check" Pos="220,28" Size="80,30" BG="btn.f" Link="Check.Me" Text="Check this option please"/>
    <RADIOLIST id="radio" Pos="310,30" Size="80,42" CellBG="cell.c" Icons="icon.i" Link="Radio" BGColor="#102010"/>
    <CAPTION id="cap" Pos="8,46" Size="100,14" BGColor="#112233,#445566"/>
    <SLIDER id="slider" Pos="8,64" Size="110,20" Bar="bar.thumb" BGColor="#204020"/>
    <TIMESLIDER id="time" Pos="130,64" Size="170,24" Bar="bar.thumb" BGColor="#202040"/>
    <LINK id="link" Pos="8,90" Size="120,14" URL="calc.exe" BGColor="#C0C0C0"/>
    <EDIT id="edit" Pos="140,90" Size="100,18" Link="Edit.Text" text="hello"/>
    <ANIMATION id="ani" Name="Spin" Sequence="ani.a" Pos="250,90" Size="10,10"/>
    <DIAGRAM id="diag" Pos="270,90" Size="60,30" Link="CPU" BGColor="#000000"/>
    <GROUPBOX id="gb" Pos="8,112" Size="120,36" Link="Group.Caption" BGColor="#505050"/>
    <WIDGET id="odd" Pos="340,110" Size="30,30" BGColor="Panel"/>
    <TABS id="tabs" Pos="8,152" Size="200,20" Tabs="tab.t" Link="Pages" BGColor="#303060"/>
    <TABS2 id="tabs2" Pos="8,174" Size="200,20" TabN="tabn.t" TabS="tabs.t" Link="Pages" BGColor="#303060"/>
    <PAGES id="pages" Pos="8,196" Size="200,80" Link="Pages" Page="0">
      <PANEL id="p1" BGColor="#C00000"/>
      <PANEL id="p2" BGColor="#00C0C0"/>
      <PANEL id="p3" BGColor="#C0C000"/>
    </PAGES>
    <LISTBOX id="list" Pos="216,196" Size="100,60" Link="Pages" BGColor="#000040"/>
    <GROUP id="g1" group="twin" Pos="330,196" Size="50,30"/>
    <GROUP id="g2" group="twin" Pos="330,236" Size="50,30"/>
    <PANEL id="foot" Pos="216,262" Size="100,30" BGColor="#607080">
      <RESIZER id="grip" Align="TOP" Size="0,4" BGColor="#FFFFFF"/>
    </PANEL>
  </WINDOW>
  <WINDOW id="Other" Size="100,100"/>
</skin>
XML
zip -q -X "$out/test.ZIP" interface.xml ./*.bmp

# Hostile skins.
zip -q -X "$out/noxml.zip" bg.bmp
cat > interface.xml <<'XML'
<?xml version="1.0"?>
<skin><WINDOW id="Other" Size="100,100"/></skin>
XML
zip -q -X "$out/nomain.zip" interface.xml
deep=""; close=""
for i in $(seq 1 5000); do deep="$deep<PANEL Size=\"0,0\">"; close="$close</PANEL>"; done
wide() { # a TGROUP of ten GROUPs of the next level down
  local g="" i
  for i in 0 1 2 3 4 5 6 7 8 9; do g="$g<GROUP group=\"$2\" Size=\"2,2\"/>"; done
  echo "<TGROUP id=\"$1\">$g</TGROUP>"
}
cat > interface.xml <<XML
<?xml version="1.0"?>
<skin>
  <IMAGE id="tab" file="tab.bmp"><Area id="t" Size="30,20" Repeat="3,1" Resize="Split"/></IMAGE>
  <TGROUP id="loop"><PANEL id="inner"/><GROUP id="again" group="loop"/></TGROUP>
  $(wide w4 w3) $(wide w3 w2) $(wide w2 w1)
  <TGROUP id="w1"><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/><PANEL Size="2,2"/></TGROUP>
  <WINDOW id="Main" Size="300,200" BGColor="#204060">
    <GROUP id="self" group="loop" Pos="5,5" Size="20,20"/>
    <SLIDER id="thin" Pos="30,5" Size="3,20" Link="Thin"/>
    <PAGES id="pages" Pos="40,5" Size="50,50" Link="P99" Page="99"><PANEL id="a"/><PANEL id="b"/></PAGES>
    <TABS id="tabs" Pos="100,5" Size="100,20" Link="P99" Tabs="tab.t" BGColor="#000000"/>
    <PANEL id="deep" Pos="5,60" Size="50,50">$deep$close</PANEL>
    <GROUP id="wide" group="w4" Pos="60,60" Size="200,100"/>
  </WINDOW>
</skin>
XML
zip -q -X "$out/hostile.zip" interface.xml tab.bmp
rm -rf "$out/src"
touch "$out/stamp"
