#!/usr/bin/env bash
# Runs the libFuzzer targets for a chosen time each.
#
#   scripts/fuzz.sh [-t seconds] [-j parallel] [-l] [fuzzer...]
#
# -t: time per fuzzer (default 600), -j: fuzzers at once (default 2),
# -l: list the fuzzers and stop. Without names every fuzzer runs.
# The fuzzers are those the build defines (tarvel_fuzzer in
# cmake/Tarvel.cmake), listed with their seed folders in
# build/fuzz/fuzzers.txt when the build is configured.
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

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARVEL_FUZZ_COVERAGE=ON >/dev/null
else
  cmake -S "$root" -B "$build" -DTARVEL_FUZZ_COVERAGE=ON >/dev/null
fi
# One line per fuzzer: name|folder of its executable|seed folders|targets
# that make seeds|sources.
mapfile -t fuzzers <"$build/fuzzers.txt"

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

targets=()
for f in "${chosen[@]}"; do
  IFS='|' read -r name dir seeds extra _ <<<"$f"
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
  for s in $seeds; do [ -d "$s" ] && seeddirs+=("$s"); done
  # libFuzzer ends itself after max_total_time; a run stuck past it is
  # ended and said so.
  local rc=0
  timeout -s KILL $((seconds + 120)) nice -n 19 "$dir/$name" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$crashes" "$corpus" "${seeddirs[@]}" \
    >"$build/logs/$name.log" 2>&1 || rc=$?
  if [ "$rc" = 137 ]; then echo "fuzz.sh: $name did not end within $((seconds + 120)) s and was ended" >&2; fi
}

running=0
for f in "${chosen[@]}"; do
  IFS='|' read -r name dir seeds extra _ <<<"$f"
  run_one "$name" "$dir" "$seeds" &
  running=$((running + 1))
  if [ "$running" -ge "$parallel" ]; then wait -n; running=$((running - 1)); fi
done
wait

status=0
printf '%-24s %12s %8s %8s %8s  %s\n' fuzzer executions cov ft corpus findings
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
  printf '%-24s %12s %8s %8s %8s  %s\n' "$name" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}" "$found"
done
exit $status
