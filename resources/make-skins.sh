#!/bin/bash
# Draws the built-in skins of KZ into the folder $1:
#   DefaultSkin.bmp  the bitmap skin (819 x 126, 24 bits): button columns,
#                    digit cells, meters, bar and menu cells, colour pixels;
#   DefNewSkin.kzs   the skin package: interface.xml and skin.bmp (715 x 286,
#                    24 bits) in a ZIP archive made with zip -9.
# Needs ImageMagick (convert) and zip.
set -euo pipefail
out=$1
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

KEY='#FF00FF'   # transparent colour of every skin drawing; used nowhere else
PANEL='#303846'
LCD='#0C1A14'
SEG='#7CE0A0'

# ---- symbols, drawn in a 21 x 21 cell at the origin in colour $2
sym() {
  local f="fill '$2' stroke none"
  local s="fill none stroke '$2' stroke-width 2"
  case $1 in
  open)     echo "$f polygon 4,11 10,4 16,11 rectangle 4,13 16,15" ;;
  stop)     echo "$f rectangle 6,6 14,14" ;;
  step)     echo "$f rectangle 5,5 7,15 polygon 9,5 16,10 9,15" ;;
  play)     echo "$f polygon 6,4 16,10 6,16" ;;
  speed)    echo "$f polygon 3,5 10,10 3,15 polygon 10,5 17,10 10,15" ;;
  full)     echo "$s rectangle 4,5 16,15" ;;
  orig)     echo "$s rectangle 4,5 16,15 $f rectangle 8,8 12,12" ;;
  prev)     echo "$f rectangle 4,5 6,15 polygon 16,5 8,10 16,15" ;;
  list)     echo "$f rectangle 4,5 16,6 rectangle 4,9 16,10 rectangle 4,13 16,14" ;;
  next)     echo "$f polygon 4,5 12,10 4,15 rectangle 14,5 16,15" ;;
  mute)     echo "$f polygon 3,8 7,8 12,4 12,16 7,12 3,12 $s line 14,7 18,13" ;;
  sound)    echo "$f polygon 3,8 7,8 12,4 12,16 7,12 3,12 $s line 15,7 15,13 line 18,5 18,15" ;;
  video)    echo "$s rectangle 3,5 17,15 $f circle 10,10 10,12" ;;
  shot)     echo "$f rectangle 3,7 17,16 rectangle 7,4 13,7 fill '$PANEL' circle 10,11 10,13" ;;
  subs)     echo "$s rectangle 3,4 17,16 $f rectangle 6,11 14,12 rectangle 6,13 11,14" ;;
  filters)  echo "$f circle 5,10 5,12 circle 15,5 15,7 circle 15,15 15,17 $s line 5,10 15,5 line 5,10 15,15" ;;
  info)     echo "$f rectangle 9,4 11,6 rectangle 9,8 11,16" ;;
  prefs)    echo "$s circle 10,10 10,14 $f rectangle 9,2 11,5 rectangle 9,15 11,18 rectangle 2,9 5,11 rectangle 15,9 18,11" ;;
  plplay)   echo "$f polygon 7,5 15,10 7,15" ;;
  repeat)   echo "$s circle 10,10 10,15 $f polygon 13,3 18,6 13,9" ;;
  add)      echo "$f rectangle 9,4 11,16 rectangle 4,9 16,11" ;;
  adddir)   echo "$f rectangle 3,6 12,15 rectangle 3,4 7,6 rectangle 14,9 15,15 rectangle 12,11 17,12" ;;
  remove)   echo "$f rectangle 4,9 16,11" ;;
  clear)    echo "$s line 5,5 15,15 line 15,5 5,15" ;;
  up)       echo "$f polygon 10,5 16,14 4,14" ;;
  down)     echo "$f polygon 4,6 16,6 10,15" ;;
  shuffle)  echo "$s line 3,6 17,14 line 3,14 17,6" ;;
  report)   echo "$s rectangle 5,3 15,17 $f rectangle 7,7 13,8 rectangle 7,11 13,12" ;;
  marks)    echo "$f polygon 6,3 14,3 14,17 10,13 6,17" ;;
  save)     echo "$f rectangle 4,4 16,16 fill '$PANEL' rectangle 7,5 13,9 rectangle 7,12 13,15" ;;
  about)    echo "$s circle 10,10 10,16 $f rectangle 9,6 11,8 rectangle 9,10 11,14" ;;
  ontop)    echo "$f polygon 6,3 14,3 12,10 8,10 rectangle 9,10 11,17" ;;
  min)      echo "$f rectangle 4,13 16,15" ;;
  max)      echo "$s rectangle 4,4 16,15" ;;
  exit)     echo "$s line 5,5 15,15 line 15,5 5,15" ;;
  *)        echo "$f circle 10,10 10,13" ;;
  esac
}

# One picture cell: background, frame and symbol; $1,$2 origin, $3 size,
# $4 symbol, $5 background, $6 symbol colour.
cell() {
  local x=$1 y=$2 n=$3 bg=$5 fg=$6
  echo "fill '$bg' stroke none rectangle $x,$y $((x + n - 1)),$((y + n - 1))"
  echo "fill none stroke '#5A6880' stroke-width 1 rectangle $x,$y $((x + n - 1)),$((y + n - 1))"
  echo "push graphic-context translate $x,$y scale $(awk "BEGIN{print $n/21}"),$(awk "BEGIN{print $n/21}")"
  sym "$4" "$fg"
  echo "pop graphic-context"
}

# Seven segments of a digit (a-g) in a w x h cell at (x, y).
SEGS=(abcdef bc abdeg abcdg bcfg acdfg acdefg abc abcdefg abcdfg)
digit() {
  local x=$1 y=$2 w=$3 h=$4 d=$5 c=$6
  local m=$((y + h / 2 - 1)) r=$((x + w - 2)) b=$((y + h - 2))
  local segs=${SEGS[$d]}
  [[ $segs == *a* ]] && echo "fill '$c' rectangle $((x + 1)),$((y + 1)) $((r - 1)),$((y + 2))"
  [[ $segs == *b* ]] && echo "fill '$c' rectangle $((r - 1)),$((y + 1)) $r,$m"
  [[ $segs == *c* ]] && echo "fill '$c' rectangle $((r - 1)),$m $r,$b"
  [[ $segs == *d* ]] && echo "fill '$c' rectangle $((x + 1)),$((b - 1)) $((r - 1)),$b"
  [[ $segs == *e* ]] && echo "fill '$c' rectangle $x,$m $((x + 1)),$b"
  [[ $segs == *f* ]] && echo "fill '$c' rectangle $x,$((y + 1)) $((x + 1)),$m"
  [[ $segs == *g* ]] && echo "fill '$c' rectangle $((x + 1)),$m $((r - 1)),$((m + 1))"
  return 0
}

# A digit of three by five pixels at (x, y): one row of three bits per line.
TINY=(7,5,5,5,7 2,6,2,2,7 7,1,7,4,7 7,1,3,1,7 5,5,7,1,1 7,4,7,1,7 7,4,7,5,7 7,1,1,2,2 7,5,7,5,7 7,5,7,1,7)
tiny() {
  local x=$1 y=$2 c=$4 row=0 bits
  for bits in ${TINY[$3]//,/ }; do
    for col in 0 1 2; do
      (( bits & (4 >> col) )) && echo "fill '$c' point $((x + col)),$((y + row))"
    done
    row=$((row + 1))
  done
  return 0
}

# ================= the bitmap skin
SYMBOLS=(open stop step play speed full orig prev list next mute sound video shot subs filters info prefs
         plplay repeat add adddir remove clear up down shuffle report marks save about ontop min max exit)
# Strip x of each column, in creation order (one 21-pixel column is skipped
# after the fourteenth), and the button's size.
mvg=$work/default.mvg
{
  # Everything not drawn is the key colour.
  echo "fill '$KEY' rectangle 0,0 818,125"
  strip=0
  # Row looks: normal, hover, unusable, down, down with hover, down unusable.
  BG=('#3A4456' '#4E5C74' '#2A303A' '#24406A' '#30548A' '#22303F')
  FG=('#D8E0EC' '#FFFFFF' '#667080' '#F0C060' '#FFE090' '#806840')
  for i in $(seq 0 34); do
    size=21; [ "$i" -ge 30 ] && size=15
    [ "$i" -eq 14 ] && strip=$((strip + 21))
    for row in 0 1 2 3 4 5; do cell "$strip" $((row * size)) "$size" "${SYMBOLS[$i]}" "${BG[$row]}" "${FG[$row]}"; done
    strip=$((strip + size))
  done
  # Digit cells of the position display at (726, 0): digit d at 727 + 8d,
  # 7 x 17; ":" at 807, "/" at 810, "\" at 815.
  echo "fill '$LCD' rectangle 726,0 818,36"
  for d in 0 1 2 3 4 5 6 7 8 9; do digit $((727 + 8 * d)) 1 7 17 "$d" "$SEG"; done
  echo "fill '$SEG' rectangle 807,5 808,6 rectangle 807,12 808,13"
  echo "fill '$SEG' polygon 813,2 813,4 810,16 810,14"
  echo "fill '$SEG' polygon 815,2 815,4 818,16 818,14"
  # Clock digits at (726, 18): digit d at 727 + 9d, 8 x 17; ":" at 817.
  for d in 0 1 2 3 4 5 6 7 8 9; do digit $((727 + 9 * d)) 19 8 17 "$d" "$SEG"; done
  echo "fill '$SEG' rectangle 817,23 818,24 rectangle 817,30 818,31"
  # Volume bar (727, 37) 60 x 17 and its thumb (788, 37) 5 x 17.
  echo "fill '#1E2430' polygon 727,52 786,38 786,52"
  echo "fill '#7CA8E0' polygon 729,51 784,39 784,51"
  echo "fill '#E8ECF4' rectangle 788,37 792,53 fill '#8090A8' rectangle 789,38 791,52"
  # Clock background (727, 55) 53 x 21 and position background (652, 105) 106 x 21.
  echo "fill '$LCD' stroke '#506070' stroke-width 1 rectangle 727,55 779,75 rectangle 652,105 757,125 stroke none"
  # Processor meter (727, 77) 9 x 21, filled at (737, 77).
  echo "fill '$LCD' stroke '#506070' rectangle 727,77 735,97 stroke none"
  echo "fill '#F0C060' stroke '#506070' rectangle 737,77 745,97 stroke none"
  # Seek bar: thumb halo (747, 77) 17 x 17, thumb (765, 77) and mark (765, 87) 9 x 9.
  echo "fill '#445066' circle 755,85 755,93"
  echo "fill '#E8ECF4' circle 769,81 769,85"
  echo "fill '#F0C060' polygon 765,87 773,87 769,95"
  # Play grid bookmark (652, 91) 11 x 11.
  echo "fill '#F0C060' polygon 653,91 661,91 661,101 657,98 653,101"
  # Menu: check (803, 41) and the eight category pictures, 16 x 16.
  echo "fill none stroke '#203040' stroke-width 2 polyline 806,49 810,53 816,44 stroke none"
  n=0
  for p in 786,58 786,75 786,92 786,109 803,58 803,75 803,92 803,109; do
    x=${p%,*}; y=${p#*,}
    colours=('#4A78B0' '#50A070' '#B08040' '#7060B0' '#3890A0' '#A05070' '#609040' '#807060')
    echo "fill '${colours[$n]}' rectangle $((x + 1)),$((y + 1)) $((x + 14)),$((y + 14))"
    echo "push graphic-context translate $x,$y scale 0.76,0.76"
    sym "$(echo open play next full list video sound prefs | cut -d' ' -f$((n + 1)))" '#FFFFFF'
    echo "pop graphic-context"
    n=$((n + 1))
  done
  # Colour pixels.
  echo "fill '$PANEL' rectangle 759,99 785,125"
  px() { echo "fill '$3' point $1,$2"; }
  px 761 114 "$PANEL"      # control panel
  px 761 107 '#101418'     # video panel
  px 773 109 '#1C2230'     # play grid background
  px 771 104 '#C8D0E0'     # play grid text
  px 762 104 '#F0C060'     # current entry
  px 761 103 '#4A78B0'     # border, active
  px 770 103 '#707880'     # border, inactive
  px 762 117 '#A0B0C8'     # seek scale
  px 763 118 '#506070'     # seek track
  px 773 107 '#3A5070'     # grid selection
  px 777 113 '#F4F6FA'     # menu background
  px 775 113 '#D0D8E4'     # menu picture column
  px 778 114 '#202830'     # menu text
  px 775 119 '#4A78B0'     # menu selection frame
  px 776 120 '#B8CCE8'     # menu selection
  px 777 121 '#101820'     # menu selected text
  px 778 118 '#8890A0'     # menu disabled text
  px 771 121 "$KEY"        # the transparent colour
} > "$mvg"
convert -size 819x126 xc:"$KEY" +antialias -draw "$(cat "$mvg")" -type TrueColor "BMP3:$out/DefaultSkin.bmp"

# ================= the skin package
# Button grids: two columns (off, on) of three rows (normal, hover,
# pressed), 19 x 19 cells one pixel apart, on a pitch of 40 x 60 from (2, 104).
PKG_BUTTONS=(
  "CP SuperPlay play" "CP FrameStep step" "CP SpeedPlay speed" "CP OpenFiles open" "CP Prev prev" "CP PlayList list"
  "CP Next next" "CP Mute mute" "CP AudioProps sound" "CP VideoProps video" "CP ScreenShot shot" "CP SubProps subs"
  "CP Filters filters" "CP FileInfo info" "CP Prefs prefs" "CP FullScreen full" "CP Original orig"
  "Cap About about" "Cap StayOnTop ontop" "Cap Minimize min" "Cap FullScreen max" "Cap Exit exit"
  "PL Play plplay" "PL AddFiles add" "PL Remove remove" "PL MoveUp up" "PL Shuffle shuffle" "PL ShowMarks marks"
  "PL Repeat repeat" "PL AddDir adddir" "PL Clear clear" "PL MoveDown down" "PL Report report" "PL Save save")
declare -A AREAS
pmvg=$work/package.mvg
{
  echo "fill '#1A1F28' rectangle 0,0 714,285"
  # CP.bg (0, 0) 300 x 100, split at (235, 50): a raised face with a groove
  # for the seek bar; its pixel (1, 2) is the splitter colour, (1, 20) the
  # grid selection.
  echo "fill '#2C3442' rectangle 0,0 299,99"
  echo "fill '#3C4658' rectangle 0,0 299,1 rectangle 0,0 1,99"
  echo "fill '#202630' rectangle 0,98 299,99 rectangle 298,0 299,99"
  echo "fill '#242A36' rectangle 4,42 295,69"
  echo "fill '#4A5A78' point 1,2 fill '#3A5070' point 1,20"
  # Buttons.
  BG=('#34405A' '#465676' '#22406E'); BGON=('#2E5A46' '#3C7058' '#24503C')
  FG=('#D8E0EC' '#FFFFFF' '#F0C060'); FGON=('#B8F0C8' '#FFFFFF' '#F0C060')
  i=0
  for b in "${PKG_BUTTONS[@]}"; do
    set -- $b
    x=$((2 + 40 * (i % 12))); y=$((104 + 60 * (i / 12)))
    AREAS[$1.$2]="$x,$y 39,59"
    for row in 0 1 2; do
      cell "$x" $((y + 20 * row)) 19 "$3" "${BG[$row]}" "${FG[$row]}"
      cell $((x + 20)) $((y + 20 * row)) 19 "$3" "${BGON[$row]}" "${FGON[$row]}"
    done
    i=$((i + 1))
  done
  # Caption background (300, 0) 60 x 21, split at (14, 10).
  echo "fill '#34486A' rectangle 300,0 359,20 fill '#4A6290' rectangle 300,0 359,1 fill '#22304A' rectangle 300,19 359,20"
  # Caption text background (300, 23) 170 x 21 doubles as the position panel.
  echo "fill '$LCD' stroke '#506070' stroke-width 1 rectangle 300,23 469,43 stroke none"
  # Seek bar: background and fill 60 x 21, thumb 9 x 9, ticks.
  echo "fill '#242A36' rectangle 362,0 421,20 fill '#3C4658' rectangle 362,14 421,16"
  echo "fill '#242A36' rectangle 424,0 483,20 fill '#7CA8E0' rectangle 424,14 483,16"
  echo "fill '#E8ECF4' rectangle 486,0 494,8"
  echo "fill '#8090A8' rectangle 497,0 497,2 fill '#C0C8D8' rectangle 500,0 500,4"
  echo "fill '#F0C060' polygon 486,11 496,11 496,21 491,18 486,21"
  # Fonts: Digits (300, 46) 100 x 17 and SeekDgts (414, 46) 45 x 6; glyphs
  # above, alternating runs on the bottom row.
  echo "fill '$LCD' rectangle 300,46 399,62"
  x=300; n=0
  for g in " " 0 1 2 3 4 5 6 7 8 9 ">" ":" "<"; do
    case $g in " ") w=4 ;; ">"|"<") w=6 ;; ":") w=4 ;; *) w=8 ;; esac
    case $g in
    [0-9]) digit "$x" 46 "$w" 16 "$g" "$SEG" ;;
    ">") echo "fill '$SEG' polygon $x,50 $((x + 4)),54 $x,58" ;;
    "<") echo "fill '$SEG' polygon $((x + 4)),50 $x,54 $((x + 4)),58" ;;
    ":") echo "fill '$SEG' rectangle $((x + 1)),50 $((x + 2)),51 rectangle $((x + 1)),56 $((x + 2)),57" ;;
    esac
    c='#E0E4EC'; [ $((n % 2)) -eq 1 ] && c='#8890A0'
    echo "fill '$c' rectangle $x,62 $((x + w - 1)),62"
    x=$((x + w)); n=$((n + 1))
  done
  x=414; n=0
  echo "fill '#242A36' rectangle 414,46 458,50"
  for g in " " 0 1 2 3 4 5 6 7 8 9 ":"; do
    case $g in " ") w=3 ;; ":") w=2 ;; *) w=4 ;; esac
    case $g in
    [0-9]) tiny "$x" 46 "$g" '#C0C8D8' ;;
    ":") echo "fill '#C0C8D8' point $x,47 point $x,49" ;;
    esac
    c='#E0E4EC'; [ $((n % 2)) -eq 1 ] && c='#8890A0'
    echo "fill '$c' rectangle $x,51 $((x + w - 1)),51"
    x=$((x + w)); n=$((n + 1))
  done
  # Volume: background and fill 55 x 10, thumb 5 x 10.
  echo "fill '#242A36' rectangle 414,54 468,63 fill '#3C4658' rectangle 414,58 468,59"
  echo "fill '#7CA8E0' rectangle 300,66 354,75"
  echo "fill '#E8ECF4' rectangle 472,54 476,63"
  # Menu: background 20 x 20, check 16 x 16, pictures 34 x 85 in 17-pixel cells.
  echo "fill '#D0D8E4' rectangle 358,66 377,85"
  echo "fill '#F4F6FA' rectangle 380,66 395,81 fill none stroke '#203040' stroke-width 2 polyline 383,74 387,78 393,69 stroke none"
  echo "fill '#00FF00' rectangle 570,173 603,257"
  n=0
  for s in open play next full list video subs sound open prefs; do
    cx=$((570 + 17 * (n / 5))); cy=$((173 + 17 * (n % 5)))
    echo "push graphic-context translate $cx,$cy scale 0.76,0.76"; sym "$s" '#2A4060'; echo "pop graphic-context"
    n=$((n + 1))
  done
  # Colour swatches (398, 66).
  echo "fill '#303846' rectangle 398,66 407,75 fill '#F0C060' rectangle 408,66 417,75"
  # Splash (508, 0) 207 x 173.
  echo "fill '#101820' rectangle 508,0 714,172"
  echo "fill '#1E3048' circle 611,80 611,20"
  echo "fill '#2E4A70' circle 611,80 611,35"
  echo "fill '#F0C060' polygon 592,55 640,80 592,105"
  echo "fill '#4A78B0' rectangle 540,140 682,146"
  # Border (508, 173) 29 x 52, split at (14, 40): caption band and frame.
  echo "fill '#22304A' rectangle 508,173 536,224 fill '#34486A' rectangle 508,173 536,195"
  echo "fill '#101418' rectangle 512,196 532,219"
  # Playlist panel (539, 173) 29 x 46, split at (7, 23).
  echo "fill '#2C3442' rectangle 539,173 567,218 fill '#3C4658' rectangle 539,173 567,174"
  # About face (606, 173) 100 x 60, split at (50, 30), and its logo (606, 234)
  # 48 x 48: the splash's rings and triangle.
  echo "fill '#1E2838' rectangle 606,173 705,232 fill '#4A78B0' rectangle 606,173 705,176"
  echo "fill '#1E2838' rectangle 606,234 653,281"
  echo "fill '#2E4A70' circle 629,257 629,235"
  echo "fill '#1E3048' circle 629,257 629,243"
  echo "fill '#F0C060' polygon 622,248 640,257 622,266"
} > "$pmvg"
convert -size 715x286 xc:'#1A1F28' +antialias -draw "$(cat "$pmvg")" -type TrueColor "BMP3:$work/skin.bmp"

area() { echo "    <AREA id=\"$1\" pos=\"$2\" size=\"$3\"/>"; }
buttons_of() {
  for key in "${!AREAS[@]}"; do
    [[ $key == "$1".* ]] || continue
    set -- "$1" ${AREAS[$key]}
    area "${key#*.}" "$2" "$3"
  done | sort
}
btn() { echo "$1<CONTROL type=\"GfxBtn\" pos=\"$2\" size=\"19,19\" img=\"$3\" link=\"$4\"/>"; }
{
  echo '<?xml version="1.0" encoding="windows-1252"?>'
  echo '<SKIN>'
  echo '  <AUTHOR name="Tarvel"/>'
  echo '  <WNDDEF id="Main" min="380,200"/>'
  echo '  <IMAGE id="CP" file="skin.bmp">'
  area bg 0,0 300,100; area PosBG 300,23 170,21; area LCD 302,25 10,10; area SeekBG 362,0 60,21; area SeekFill 424,0 60,21
  area Thumb 486,0 9,9; area LoTick 497,0 1,3; area HiTick 500,0 1,5; area Digits 300,46 100,17
  area SeekDgts 414,46 45,6; area VolBG 414,54 55,10; area VolFill 300,66 55,10; area VolThumb 472,54 5,10
  buttons_of CP
  echo '  </IMAGE>'
  echo '  <IMAGE id="Cap" file="skin.bmp">'
  area bg 300,0 60,21; area TextBG 300,23 170,21; area Border 508,173 29,52
  buttons_of Cap
  echo '  </IMAGE>'
  echo '  <IMAGE id="Logo" file="skin.bmp">'
  area Splash 508,0 207,173
  echo '  </IMAGE>'
  echo '  <IMAGE id="About" file="skin.bmp">'
  area bg 606,173 100,60; area Plain 616,190 20,20; area Logo 606,234 48,48
  echo '  </IMAGE>'
  echo '  <IMAGE id="Menu" file="skin.bmp">'
  area bg 358,66 20,20; area pics 570,173 34,85; area Checked 380,66 16,16; area Bookmark 486,11 11,11
  echo '  </IMAGE>'
  echo '  <IMAGE id="Color" file="skin.bmp">'
  area Panel 398,66 10,10; area Accent 408,66 10,10
  echo '  </IMAGE>'
  echo '  <IMAGE id="PL" file="skin.bmp">'
  area bg 539,173 29,46
  buttons_of PL
  echo '  </IMAGE>'
  echo '  <FONT id="Digits" img="CP.Digits" chars=" 0123456789&gt;:&lt;"/>'
  echo '  <FONT id="SeekDgts" img="CP.SeekDgts" chars=" 0123456789:"/>'
  # The about window's face: the logo, the product and its version.
  echo '  <CTLDEF id="WndAbout" type="Panel" size="255,111" bg="About.bg" bgsplit="50,30">'
  echo '    <CONTROL type="Panel" pos="12,14" size="48,48" bg="About.Logo"/>'
  echo '    <CONTROL type="Text" pos="68,22" size="-12,16" text="{VERSION}" bg="About.Plain" bgsplit="10,10"/>'
  btn '    ' 10,85 Cap.About About.DevLink
  echo '  </CTLDEF>'
  echo '  <CTLDEF id="WndBorder" type="Panel" size="29,52" bg="Cap.Border" bgsplit="14,40"/>'
  echo '  <CTLDEF id="PListPanel" type="Panel" size="29,46" bg="PL.bg" bgsplit="7,23">'
  x=3
  for pair in "Play Repeat" "AddFiles AddDir" "Remove Clear" "MoveUp MoveDown" "Shuffle Report" "ShowMarks Save"; do
    set -- $pair
    btn '    ' "$x,3" "PL.$1" "PList.$1"
    btn '    ' "$x,24" "PL.$2" "PList.$2"
    x=$((x + 21))
  done
  echo '  </CTLDEF>'
  echo '  <CTLDEF id="Caption" type="Panel" size="400,21" bg="Cap.bg" bgsplit="14,10">'
  echo '    <CONTROL type="Text" pos="39,4" size="-60,16" text="{TITLE}" bg="Cap.bg" bgsplit="14,10"/>'
  btn '    ' 2,1 Cap.About App.About
  btn '    ' 21,1 Cap.StayOnTop App.StayOnTop
  btn '    ' -60,1 Cap.Minimize App.Minimize
  btn '    ' -40,1 Cap.FullScreen Window.FullScreen
  btn '    ' -20,1 Cap.Exit App.Exit
  echo '  </CTLDEF>'
  echo '  <CTLDEF id="CtlPanel" type="Panel" size="400,100" bg="CP.bg" bgsplit="235,50">'
  echo '    <CONTROL type="Panel" pos="96,4" size="170,21" bg="CP.PosBG" bgsplit="85,10">'
  echo '      <CONTROL type="Text" pos="4,3" size="120,15" font="Digits" text="{POS} &gt; {DUR} " bg="CP.LCD" bgsplit="5,5"/>'
  btn '      ' 127,1 CP.FullScreen Window.FullScreen
  btn '      ' 148,1 CP.Original Window.Original
  echo '    </CONTROL>'
  echo '    <CONTROL type="Text" pos="-75,77" size="68,15" text="{TIME}" bg="CP.PosBG" bgsplit="85,10"/>'
  btn '    ' 7,4 CP.SuperPlay App.SuperPlay
  btn '    ' 28,4 CP.FrameStep Player.FrameStep
  btn '    ' 49,4 CP.SpeedPlay Player.SpeedPlay
  btn '    ' 70,4 CP.OpenFiles PlayList.OpenFiles
  btn '    ' -73,4 CP.Prev PlayList.Prev
  btn '    ' -52,4 CP.PlayList Window.PlayList
  btn '    ' -31,4 CP.Next PlayList.Next
  btn '    ' 7,74 CP.Mute Audio.Mute
  btn '    ' 100,74 CP.AudioProps Window.AudioProps
  btn '    ' 121,74 CP.VideoProps Window.VideoProps
  btn '    ' 142,74 CP.ScreenShot Player.ScreenShot
  btn '    ' 163,74 CP.SubProps Window.SubProps
  btn '    ' 184,74 CP.Filters Window.Filters
  btn '    ' 205,74 CP.FileInfo Window.FileInfo
  btn '    ' 226,74 CP.Prefs App.Prefs
  echo '    <CONTROL type="Seeker" pos="7,45" size="-7,21" bg="CP.SeekBG" bgfill="CP.SeekFill" bgsplit="30,10" thumb="CP.Thumb" lotick="CP.LoTick" hitick="CP.HiTick" font="SeekDgts"/>'
  echo '    <CONTROL type="Slider" pos="40,78" size="55,10" bg="CP.VolBG" bgfill="CP.VolFill" bgsplit="27,5" thumb="CP.VolThumb"/>'
  echo '  </CTLDEF>'
  echo '</SKIN>'
} > "$work/interface.xml"
rm -f "$out/DefNewSkin.kzs"
(cd "$work" && zip -9 -X -q "$out/DefNewSkin.kzs" interface.xml skin.bmp)
