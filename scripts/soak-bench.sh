#!/usr/bin/env bash
# Memory and threads over file changes, in two cases: four MP3 files (whose
# graphs Wine itself releases whole) and 20 mixed files. Each case runs in
# rounds: Wine's own filter graph renders, runs and releases graphs of the
# files, then build/windows KZ.exe, given the files, is told to go to the
# next entry as often, every 0.2 s (many openings are given up for the
# next); each is then left idle. Both go on from round to round. Prints per
# round and as the median of the rounds, with their spread, each one's
# memory growth per graph built (KZ.exe's counted from its debug log) and
# their ratio, and the threads of each. A ratio above 1 in the MP3 case is
# growth of the program's own. A benchmark: it prints, it judges nothing.
#
#   scripts/soak-bench.sh [changes-a-round] [interval-ms] [settle-s] [rounds]
#
# Run by hand after `cmake --build --preset windows`; the prefix is the
# build's (build/windows/wine). Without a display, a virtual one is started.
# TARVEL_BENCH_EXE=<path> measures that KZ.exe (for example an older build)
# in place of build/windows/bin/KZ.exe. TARVEL_BENCH_LOG=1: KZ.exe writes
# its debug log, kept as build/windows/soak-bench.log (the last case's).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/windows
changes=${1:-60}
interval=${2:-200}
settle=${3:-10}
rounds=${4:-5}

# Benchmarks, as the tests, run without address randomisation (scripts/wine-run).
# Memory is Wine's anonymous resident memory, which the C library of its Unix
# side grows by an arena whenever threads allocate at the same moment, more
# on a busy machine: one arena, as the tests that count memory.
export TARVEL_WINEPREFIX=$bin/wine TARVEL_FIXED_ADDRESSES=1 MALLOC_ARENA_MAX=1
. "$root/scripts/xvfb.sh"
if [ -z "${DISPLAY:-}" ]; then start_xvfb; fi
run=$(mktemp -d)
cleanup() {
  rm -rf "$run"
  WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT

# KZ.exe in a folder of its own, its list repeating.
cp "$bin"/bin/*.exe "$run/"
if [ -n "${TARVEL_BENCH_EXE:-}" ]; then cp "$TARVEL_BENCH_EXE" "$run/KZ.exe"; fi
find "$bin/bin" -maxdepth 1 -name '*.dll' -exec cp {} "$run/" \;

# Twenty files of the kinds a user plays: sound, video, both.
mkdir "$run/media"
ff() { ffmpeg -hide_banner -loglevel error -nostdin -y "$@"; }
for i in 1 2 3 4; do
  d=$((3 + i))
  ff -f lavfi -i "sine=frequency=$((300 + 50 * i)):duration=$d" -c:a libmp3lame -b:a 128k "$run/media/song$i.mp3"
  ff -f lavfi -i "sine=frequency=$((500 + 50 * i)):duration=$d" -ac 2 "$run/media/sound$i.wav"
  ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=$d" -f lavfi -i "sine=frequency=440:duration=$d" \
    -c:v mpeg4 -q:v 5 -c:a libmp3lame -b:a 96k -shortest "$run/media/clip$i.avi"
  ff -f lavfi -i "testsrc=size=320x240:rate=25:duration=$d" -f lavfi -i "sine=frequency=660:duration=$d" \
    -c:v libtheora -q:v 5 -c:a libvorbis -shortest "$run/media/clip$i.ogg"
  ff -f lavfi -i "testsrc=size=160x120:rate=25:duration=$d" -c:v rawvideo -pix_fmt bgr24 "$run/media/bars$i.avi"
done

# A warm, persistent wine server, as for the tests.
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -p || true
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true

# Each case starts KZ.exe afresh, its log counting the graphs it builds.
status=0
bench() {
  local label=$1 files=() rc=0
  shift
  mapfile -d '' files < <("$root/scripts/winpaths" "$@")
  printf '<?xml version="1.0"?>\r\n<APP><Playlist Repeat="1"/></APP>\r\n' >"$run/KZ.xml"
  : >"$run/KZ.log"
  TARVEL_TIMEOUT=3600 "$root/scripts/wine-run" "$bin/app/kz_soak_bench.exe" "$label" \
    "$("$root/scripts/wine-run" winepath -w "$run/KZ.exe")" "$("$root/scripts/wine-run" winepath -w "$run/KZ.log")" \
    "$changes" "$interval" "$settle" "$rounds" "${files[@]}" || rc=$?
  if [ $rc = 137 ]; then echo "soak-bench: the case \"$label\" did not end within 3600 s and was ended" >&2; fi
  if [ $rc != 0 ]; then status=$rc; fi
}
bench "MP3 only" "$run"/media/song*.mp3
bench "mixed" "$run"/media/*
if [ -n "${TARVEL_BENCH_LOG:-}" ]; then cp "$run/KZ.log" "$bin/soak-bench.log"; fi
exit $status
