#!/usr/bin/env bash
# The run command's argument conversion (scripts/winpaths), then KZ.exe
# started as the run command starts it, with an absolute Linux path to a
# media file: it gets the Windows path and plays the file.
#
#   winpaths-test.sh KZ.EXE MEDIA_DIR WINEPREFIX
set -euo pipefail
kz_exe=$1 media=$2
export TARVEL_WINEPREFIX=${TARVEL_WINEPREFIX:-$3}
scripts=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
pid=
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; fi
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
windows() { local p=${1//\//\\}; echo "Z:$p"; } # the drive Wine maps to /

# ---- the conversion
mkdir "$tmp/sub dir"
cp "$media/video.avi" "$tmp/a film.avi"
cases=(
  # argument                    expected
  "$tmp/a film.avi"             "$(windows "$tmp/a film.avi")"
  "a film.avi"                  "$(windows "$tmp/a film.avi")"
  "sub dir"                     "$(windows "$tmp/sub dir")"
  "./sub dir/../a film.avi"     "$(windows "$tmp/a film.avi")"
  "/NEW"                        "/NEW"
  "/SKIN=Night.zip"             "/SKIN=Night.zip"
  "http://example.com/a.avi"    "http://example.com/a.avi"
  "$tmp/missing.avi"            "$tmp/missing.avi"
  ""                            ""
)
given=() expected=()
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  given+=("${cases[i]}")
  expected+=("${cases[i + 1]}")
done
mapfile -d '' got < <(cd "$tmp" && "$scripts/winpaths" "${given[@]}")
wait $!
[ ${#got[@]} -eq ${#given[@]} ] || fail "${#got[@]} arguments for ${#given[@]}"
for i in "${!given[@]}"; do
  [ "${got[i]-}" = "${expected[i]}" ] || fail "winpaths '${given[i]}': '${got[i]-}', not '${expected[i]}'"
done
mapfile -d '' got < <("$scripts/winpaths")
[ ${#got[@]} -eq 0 ] || fail "arguments out of none"

# ---- KZ.exe gets the Windows path and plays the file
mkdir "$tmp/kz"
cp "$kz_exe" "$tmp/kz/KZ.exe"
printf 'stale\r\n' >"$tmp/kz/KZ.log" # switches the debug log on
mapfile -d '' args < <(cd "$tmp/kz" && "$scripts/winpaths" "$media/video.avi")
wait $!
movie=$(windows "$(realpath -s "$media/video.avi")")
[ "${args[*]}" = "$movie" ] || fail "winpaths '$media/video.avi': '${args[*]}'"
(cd "$tmp/kz" && exec "$scripts/wine-run" "$tmp/kz/KZ.exe" "${args[@]}") >/dev/null 2>&1 &
pid=$!
played=
for ((waited = 0; waited < 600; waited++)); do # 60 s
  if grep -qF "+TPlayer.PlayFile($movie)" "$tmp/kz/KZ.log" &&
    grep -qF "MediaEvent: EC_COMPLETE" "$tmp/kz/KZ.log"; then
    played=1
    break
  fi
  kill -0 "$pid" 2>/dev/null || break
  if grep -qF "No params" "$tmp/kz/KZ.log"; then break; fi
  sleep 0.1
done
[ -n "$played" ] || fail "KZ did not play $movie:
$(cat "$tmp/kz/KZ.log")"
if grep -qF "No params" "$tmp/kz/KZ.log"; then fail "KZ read the path as a switch"; fi

[ $failures -eq 0 ] && echo "passed" || exit 1
