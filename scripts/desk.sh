# Sourced by the scripts: desks, on which scripts/test.sh runs the Windows
# tests. A desk is a Wine prefix copied from the build's own, with a Wine
# server and a virtual display of its own; CTest gives each test a desk that
# no other test uses while it runs (the resource "desk"), so nothing another
# test shows, activates or types reaches it.
#
#   desk_prefix BASE        the prefix of the desk CTest gave this test
#                           (BASE.<desk>), else BASE
#   desk_make BASE DESK     copies BASE to BASE.DESK unless the copy is
#                           up to date, once BASE's server has ended
#   desk_up BASE DESK HOLDER  starts the desk's display, server and
#                           desktop, held by the program HOLDER
#                           (wine_desktop.exe); desk_wait_up BASE DESK...
#                           then waits for the desktops
#   desk_down BASE DESK     ends them
#   desk_resources FILE DESK...  writes CTest's resource file of the desks

desk_prefix() {
  local desk=
  if [ "${CTEST_RESOURCE_GROUP_0:-}" = desk ]; then
    desk=${CTEST_RESOURCE_GROUP_0_DESK:-}
    desk=${desk#id:}
    desk=${desk%%,*}
  fi
  if [ -z "$desk" ] || [[ "$1" == *".$desk" ]]; then echo "$1"; else echo "$1.$desk"; fi
}

desk_make() {
  local base=$1 p=$1.$2 link target
  if [ -f "$p/.tarvel-desk" ] && [ ! "$base/.tarvel-ready" -nt "$p/.tarvel-desk" ] &&
    [ ! "$base/.tarvel-sound-entry" -nt "$p/.tarvel-desk" ]; then
    return 0
  fi
  WINEPREFIX=$base /usr/lib/wine/wineserver -w
  rm -rf "$p" "$p.part" "$p-home" "$p-cdrom"
  # Wine only reads the modules in its system folders: the copy shares
  # them with BASE, and has a copy of its own of every other file.
  cp -al "$base" "$p.part" || return 1
  (cd "$base" && find . -type f ! \( -path './drive_c/windows/*' \( -iname '*.dll' -o -iname '*.exe' \
    -o -iname '*.drv' -o -iname '*.sys' -o -iname '*.ocx' -o -iname '*.acm' -o -iname '*.cpl' -o -iname '*.tlb' \) \) \
    -print0 | xargs -0 -r cp -a --remove-destination --parents -t "$p.part") || return 1
  cp -a "$base-home" "$p-home" && mkdir -p "$p-cdrom" || return 1
  # Links to BASE's folders (its home, its CD-ROM drive) lead to the desk's.
  while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    case "$target" in "$base"/* | "$base"-*) ln -sfn "$p${target#"$base"}" "$link" ;; esac
  done < <(find "$p.part" "$p-home" -type l -print0)
  touch "$p.part/.tarvel-desk" && mv "$p.part" "$p"
}

desk_up() {
  local base=$1 p=$1.$2 holder=$3 scripts
  scripts=$(dirname "${BASH_SOURCE[0]}")
  (
    . "$scripts/xvfb.sh"
    unset DISPLAY
    start_xvfb
    if [ -z "${DISPLAY:-}" ]; then
      echo "desk $2: the virtual display (Xvfb) did not start" >&2
      exit 1
    fi
    echo "$DISPLAY $xvfb_pid" >"$p.display"
    unset DISPLAY
    # One server for the whole run, its services started before the first
    # test: many first processes at once on a cold server can hang one.
    WINEPREFIX=$p WINEARCH=win64 /usr/lib/wine/wineserver -p || true
    TARVEL_WINEPREFIX=$p "$scripts/wine-run" cmd /c exit 0 >/dev/null 2>&1 || true
    # Then the desktop, held for the whole run: Wine starts it with the
    # first program that needs it and ends it soon after the last one exits,
    # and a program that starts while it comes up can find it half made (its
    # message-only windows land on the desktop). Its input never ends: the
    # server's end ends it.
    rm -f "$p.hold" "$p.desktop"
    mkfifo "$p.hold"
    TARVEL_WINEPREFIX=$p TARVEL_TIMEOUT=0 "$scripts/wine-run" "$holder" <>"$p.hold" >"$p.desktop" 2>&1 &
  )
}

# Waits up to two minutes for each desk's desktop.
desk_wait_up() {
  local base=$1 desk waited
  shift
  for desk in "$@"; do
    for ((waited = 0; waited < 1200; waited++)); do
      grep -q '^ready' "$base.$desk.desktop" 2>/dev/null && continue 2
      sleep 0.1
    done
    echo "desk $desk: the Wine desktop did not come up" >&2
    return 1
  done
}

desk_down() {
  local p=$1.$2 display pid
  WINEPREFIX=$p /usr/lib/wine/wineserver -k 2>/dev/null
  if read -r display pid <"$p.display" 2>/dev/null && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
    kill "$pid" 2>/dev/null
  fi
  rm -f "$p.display" "$p.hold" "$p.desktop"
}

desk_resources() {
  local file=$1 desk sep=
  shift
  {
    printf '{"version": {"major": 1, "minor": 0}, "local": [{"desk": ['
    for desk in "$@"; do
      printf '%s{"id": "%s", "slots": 1}' "$sep" "$desk"
      sep=", "
    done
    printf ']}]}\n'
  } >"$file"
}
