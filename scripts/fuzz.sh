#!/usr/bin/env bash
# Runs the libFuzzer targets for a chosen time each.
#
#   scripts/fuzz.sh [-t seconds] [-j parallel] [-l] [fuzzer...]
#
# -t: time per fuzzer (default 600), -j: fuzzers at once (default 2),
# -l: list the fuzzers and stop. Without names every fuzzer runs.
# Builds with clang in build/fuzz (address and undefined-behaviour
# sanitizers), starts each fuzzer on a working corpus in build/fuzz/corpus/
# seeded from its checked-in seeds, runs it under nice -n 19, and writes its
# log to build/fuzz/logs/. Inputs that crash (or take over 30 s) land in
# build/fuzz/crashes/, and the findings column counts this run's;
# once mended, copy each into the fuzzer's seed folder so that the tests
# replay it from then on. Prints, per fuzzer, the executions, coverage,
# corpus size and whether it found anything.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/fuzz

seconds=600
parallel=2
list=
while getopts "t:j:l" opt; do
  case $opt in
    t) seconds=$OPTARG ;;
    j) parallel=$OPTARG ;;
    l) list=1 ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

# fuzzer, folder of its executable in the build, seed folders (relative to
# the source tree, or build/fuzz/... for seeds made at build time), and the
# build targets that make those.
fuzzers=(
  "xml_fuzzer|core|core/tests/fuzz/xml-seeds|"
  "prefs_fuzzer|core|core/tests/fuzz/prefs-seeds|"
  "cmdline_fuzzer|core|core/tests/fuzz/cmdline-seeds|"
  "perfdata_fuzzer|core|core/tests/fuzz/seeds|"
  "winirc_fuzzer|core|core/tests/fuzz/winirc-seeds|"
  "inflate_fuzzer|skins|skins/tests/fuzz/inflate-seeds|"
  "zip_fuzzer|skins|skins/tests/fuzz/zip-seeds|"
  "skin_fuzzer|skins|skins/tests/fuzz/seeds|"
  "tags_fuzzer|library|library/tests/fuzz/tag-seeds build/fuzz/library/tagfixtures|tag_fixtures"
  "playlist_fuzzer|library|library/tests/fuzz/seeds|"
  "mediainfo_fuzzer|library|library/tests/fuzz/mediainfo-seeds build/fuzz/library/mediainfofixtures build/fuzz/library/tagfixtures|mediainfo_fixtures"
  "avi_parser_fuzzer|filters|build/fuzz/filters/tests/avi-files/seeds|avi_files"
  "subtitle_fuzzer|playback/tests|playback/tests/fuzz/seeds|"
)

if [ -n "$list" ]; then
  for f in "${fuzzers[@]}"; do echo "${f%%|*}"; done
  exit 0
fi

chosen=()
for f in "${fuzzers[@]}"; do
  name=${f%%|*}
  if [ $# -eq 0 ]; then chosen+=("$f"); continue; fi
  for want in "$@"; do [ "$want" = "$name" ] && chosen+=("$f"); done
done
[ ${#chosen[@]} -gt 0 ] || { echo "fuzz.sh: no such fuzzer (see -l)" >&2; exit 2; }

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVEL_FUZZ_COVERAGE=ON >/dev/null
else
  cmake -S "$root" -B "$build" -DTARVEL_FUZZ_COVERAGE=ON >/dev/null
fi
targets=()
for f in "${chosen[@]}"; do
  IFS='|' read -r name dir seeds extra <<<"$f"
  targets+=("$name")
  [ -n "$extra" ] && targets+=($extra)
done
nice -n 10 cmake --build "$build" -j 4 --target "${targets[@]}" >/dev/null

mkdir -p "$build/logs" "$build/corpus" "$build/crashes"
stamp=$build/logs/.started
: > "$stamp"
run_one() {
  local name=$1 dir=$2 seeds=$3
  local corpus=$build/corpus/$name crashes=$build/crashes/$name/
  mkdir -p "$corpus" "$crashes"
  local seeddirs=()
  for s in $seeds; do [ -d "$root/$s" ] && seeddirs+=("$root/$s"); done
  nice -n 19 "$build/$dir/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$crashes" "$corpus" "${seeddirs[@]}" \
    >"$build/logs/$name.log" 2>&1 || true
}

running=0
for f in "${chosen[@]}"; do
  IFS='|' read -r name dir seeds extra <<<"$f"
  run_one "$name" "$dir" "$seeds" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
printf '%-18s %12s %8s %8s %8s  %s\n' fuzzer executions cov ft corpus findings
for f in "${chosen[@]}"; do
  name=${f%%|*}
  log=$build/logs/$name.log
  last=$(grep -E '^#[0-9]+' "$log" | tail -1 || true)
  execs=$(grep -oE 'stat::number_of_executed_units: [0-9]+' "$log" | grep -oE '[0-9]+$' || true)
  cov=$(grep -oE 'cov: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
  ft=$(grep -oE 'ft: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
  corp=$(grep -oE 'corp: [0-9]+' <<<"$last" | grep -oE '[0-9]+' || true)
  found=$(find "$build/crashes/$name" -type f -newer "$stamp" | wc -l)
  [ "$found" -gt 0 ] && status=1
  printf '%-18s %12s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
done
exit $status
