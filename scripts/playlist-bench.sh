#!/usr/bin/env bash
# Times per entry of large playlists under Wine: lists of 1,000 and 10,000
# entries (half of them tagged files that exist, half missing files) loaded,
# saved as at exit, ended and started again, with the ratio between the two
# sizes (1 means each step grows linearly). Prints figures.
#
#   scripts/playlist-bench.sh
#
# Run by hand after `cmake --build --preset windows`; the prefix is the
# build's (build/windows/wine).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/windows

# Benchmarks, as the tests, run without address randomisation (scripts/wine-run).
export TARVEL_WINEPREFIX=$bin/wine TARVEL_FIXED_ADDRESSES=1
work=$(mktemp -d)
cleanup() {
  rm -rf "$work"
  WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
}
trap cleanup EXIT

# A warm, persistent wine server.
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -p || true

cp "$bin/library/tagfixtures/id3v23.mp3" "$work/tagged.mp3"
args=()
mapfile -d '' args < <("$root/scripts/winpaths" "$work" "$work/tagged.mp3")
rc=0
TARVEL_TIMEOUT=3600 "$root/scripts/wine-run" "$bin/library/playlist_bench.exe" "${args[@]}" || rc=$?
if [ $rc = 137 ]; then echo "playlist-bench: the benchmark did not end within 3600 s and was ended" >&2; fi
if [ $rc != 0 ]; then exit $rc; fi
