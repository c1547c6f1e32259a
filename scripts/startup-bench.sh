#!/usr/bin/env bash
# Start-up time of build/windows KZ.exe under Wine with a warm wine server:
# starts it several times and prints, per run and as medians, when its main
# window is visible and when it answers, beside a bare Wine process.
#
#   scripts/startup-bench.sh [runs] [arguments for KZ.exe...]
#
# Run by hand after `cmake --build --preset windows`; the prefix is the
# build's (build/windows/wine). Without a display, a virtual one is started.
# TARVEL_BENCH_EXE=<path> measures that KZ.exe (for example an older build)
# in place of build/windows/bin/KZ.exe.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=$root/build/windows
runs=${1:-15}
shift || true

# Benchmarks, as the tests, run without address randomisation (scripts/wine-run).
export TARVEL_WINEPREFIX=$bin/wine TARVEL_FIXED_ADDRESSES=1
. "$root/scripts/xvfb.sh"
if [ -z "${DISPLAY:-}" ]; then start_xvfb; fi
# KZ.exe runs from a folder of its own: its preferences, playlist and
# media stores start at the defaults and stay out of the build.
run=$(mktemp -d)
cp "$bin"/bin/*.exe "$run/"
if [ -n "${TARVEL_BENCH_EXE:-}" ]; then cp "$TARVEL_BENCH_EXE" "$run/KZ.exe"; fi
find "$bin/bin" -maxdepth 1 -name '*.dll' -exec cp {} "$run/" \;
cleanup() {
  rm -rf "$run"
  WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -k 2>/dev/null || true
  stop_xvfb
}
trap cleanup EXIT
# TARVEL_BENCH_LOG=1: every run writes a debug log (KZ.log, kept as the
# last run's in build/windows/startup-bench.log), and the benchmark prints the
# median time of each start-up step from the logs' stamps.
if [ -n "${TARVEL_BENCH_LOG:-}" ]; then : >"$run/KZ.log"; fi

# A warm, persistent wine server, as for the tests.
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
WINEPREFIX=$TARVEL_WINEPREFIX /usr/lib/wine/wineserver -p || true
"$root/scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true

args=()
mapfile -d '' args < <("$root/scripts/winpaths" "$@")
rc=0
TARVEL_TIMEOUT=3600 "$root/scripts/wine-run" "$bin/app/kz_startup_bench.exe" \
  "$("$root/scripts/wine-run" winepath -w "$run/KZ.exe")" "$runs" "${args[@]}" || rc=$?
if [ $rc = 137 ]; then echo "startup-bench: the benchmark did not end within 3600 s and was ended" >&2; fi
if [ $rc != 0 ]; then exit $rc; fi
if [ -n "${TARVEL_BENCH_LOG:-}" ]; then cp "$run/KZ.log" "$bin/startup-bench.log"; fi
