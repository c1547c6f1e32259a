#!/usr/bin/env bash
# Makes the archives the ZIP reader tests read back: one tree of files zipped
# stored and at Deflate levels 1, 6 and 9, and a small archive to damage.
#   make-zip-fixtures.sh <output folder>
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/tree"
cd "$out/tree"

printf '<?xml version="1.0"?>\n<skin name="Test">\n  <image id="logo" file="images/logo.bin"/>\n</skin>\n' > interface.xml
: > empty.txt
mkdir -p images sub/deeper emptydir many
head -c 100000 /dev/urandom > images/logo.bin                # incompressible
seq 1 40000 | sed 's/$/ the quick brown fox jumps/' > images/Big.txt  # several windows
echo "deep down" > sub/deeper/note.txt
for i in $(seq -w 1 300); do printf "member $i %.0s" 1 2 3 4 5 > "many/m$i.txt"; done

for level in 0 1 6 9; do
  zip -q -r -X "-$level" "$out/level$level.zip" .
done
head -c 3000 images/Big.txt > "$out/part.txt"
zip -q -X -9 "$out/small.zip" interface.xml sub/deeper/note.txt empty.txt many/m001.txt
(cd "$out" && zip -q -X -9 small.zip part.txt)
# One incompressible member of 250 000 bytes: enough data to state 200 MiB
# within the expansion bound.
head -c 250000 /dev/urandom > "$out/noise.bin"
(cd "$out" && zip -q -X -9 large.zip noise.bin && rm noise.bin)
touch "$out/stamp"
