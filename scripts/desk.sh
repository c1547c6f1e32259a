# Sourced by the scripts: desks, on which scripts/test.sh runs the Windows
# tests. A desk is a Wine prefix copied from the build's own, with a Wine
# server and a virtual display of its own; CTest gives each test a desk that
# no other test uses while it runs (the resource "desk"), so nothing another
# test shows, activates or types reaches it.
#
#   desk_prefix BASE        the prefix of the desk CTest gave this test
#                           (BASE.<desk>), else BASE
#   desk_count              how many desks this machine holds
#   desk_make BASE DESK     copies BASE to BASE.DESK unless the copy is
#                           up to date, once BASE's server has ended
#   desk_up BASE DESK HOLDER  starts the desk's display, server and
#                           desktop, held by the program HOLDER
#                           (wine_desktop.exe); desk_wait_up BASE DESK...
#                           then waits for the desktops
#   desk_down BASE DESK     ends them
#   prefix_down PREFIX      ends a prefix's Wine server, its programs and
#                           the display kept for it (PREFIX.display)
#   display_keep P, display_kept P  the display kept for the prefix P
#   desk_names BASE         the desks made from BASE
#   desk_remove BASE DESK   deletes a desk that is down
#   desk_resources FILE DESK...  writes CTest's resource file of the desks
#
# What a run starts (its tests, Wine servers, displays) carries the run's
# mark in its environment, whatever process group or session it moves to,
# so that a later run finds it even when the run was killed:
#   run_mark ROOT           marks what this shell starts from now on as its
#                           own, in the checkout ROOT
#   run_processes ROOT WHOSE  the marked processes of the checkout: WHOSE is
#                           "ended" (of runs that have ended), "all", or a
#                           run's mark (TARVEL_RUN_OWNER)
#   run_end ROOT WHOSE      ends them: asked first (SIGTERM), so that a
#                           build deletes what it was writing, then killed

desk_prefix() {
  local desk=
  if [ "${CTEST_RESOURCE_GROUP_0:-}" = desk ]; then
    desk=${CTEST_RESOURCE_GROUP_0_DESK:-}
    desk=${desk#id:}
    desk=${desk%%,*}
  fi
  if [ -z "$desk" ] || [[ "$1" == *".$desk" ]]; then echo "$1"; else echo "$1.$desk"; fi
}

# One desk for each core, as far as the memory available now holds a desk
# and the test on it, and no more than the tests can use. Measured: an idle
# desk (its display, Wine server, services and desktop) takes 100 MB (the
# sum of its processes' proportional sets), and with its heaviest tests
# (KZ.exe beside the test program, the playback tests' graphs) 250 MB; each
# is counted at 400 MB (TARVEL_DESK_MB), for what a sample every half
# second misses and for the machine's other work. Beyond 16 desks the
# longest test alone sets a run's time (the Windows tests take 16 minutes
# one after another, the longest 80 s). Two at least: the desks' own test
# takes two.
desk_count() {
  local cores available count
  cores=$(nproc)
  available=$(awk '/^MemAvailable:/ {print int($2 / 1024)}' /proc/meminfo)
  count=$((available / ${TARVEL_DESK_MB:-400}))
  if [ "$count" -gt "$cores" ]; then count=$cores; fi
  if [ "$count" -gt 16 ]; then count=16; fi
  if [ "$count" -lt 2 ]; then count=2; fi
  echo "$count"
}

desk_make() {
  local base=$1 p=$1.$2 link target stamp
  stamp=$(cat "$base/.update-timestamp" 2>/dev/null)
  if [ -f "$p/.tarvel-desk" ] && [ "$(cat "$p/.tarvel-desk")" = "$stamp" ] &&
    [ ! "$base/.tarvel-ready" -nt "$p/.tarvel-desk" ] && [ ! "$base/.tarvel-sound-entry" -nt "$p/.tarvel-desk" ]; then
    return 0
  fi
  WINEPREFIX=$base /usr/lib/wine/wineserver -w
  desk_remove "$base" "$2"
  rm -rf "$p.part"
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
  # Wine brings a prefix up to date after an upgrade of Wine by rewriting
  # the modules of its system folders in place, which the desk shares with
  # BASE: the desk never does so itself, it is made again once BASE has
  # been brought up to date (scripts/wine-run).
  echo disable >"$p.part/.update-timestamp" || return 1
  echo "$stamp" >"$p.part/.tarvel-desk" && mv "$p.part" "$p"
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
    display_keep "$p"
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

# Waits for each desk's desktop: a minute and a half, as long as its holder
# waits for the desktop (a minute) after its Wine server and services came
# up, which takes seconds.
desk_wait_up() {
  local base=$1 desk waited
  shift
  for desk in "$@"; do
    for ((waited = 0; waited < 900; waited++)); do
      grep -q '^ready' "$base.$desk.desktop" 2>/dev/null && continue 2
      sleep 0.1
    done
    echo "desk $desk: the Wine desktop did not come up" >&2
    return 1
  done
}

desk_down() { prefix_down "$1.$2"; }

# Ends the Wine server of the prefix P, its programs and the display kept
# for it in P.display.
prefix_down() {
  local p=$1 kept
  if [ -d "$p" ]; then
    # Fails when no server runs.
    WINEPREFIX=$p /usr/lib/wine/wineserver -k 2>/dev/null || true
    WINEPREFIX=$p /usr/lib/wine/wineserver -w 2>/dev/null || true
  fi
  if kept=$(display_kept "$p"); then kill "${kept#* }" 2>/dev/null || true; fi
  rm -f "$p.display" "$p.hold" "$p.desktop"
}

# The display kept for the prefix P in P.display: written as its Xvfb
# started, read back ("DISPLAY PID") while that Xvfb runs (the same
# process, not a later one with its id).
display_keep() { echo "$DISPLAY $xvfb_pid $(process_start "$xvfb_pid")" >"$1.display"; }
display_kept() {
  local display pid start
  { read -r display pid start <"$1.display"; } 2>/dev/null || return 1
  [ -n "$pid" ] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ] && [ "$(process_start "$pid")" = "$start" ] || return 1
  echo "$display $pid"
}

desk_names() {
  local desk
  for desk in "$1".*/.tarvel-desk; do
    [ -f "$desk" ] || continue
    desk=${desk%/.tarvel-desk}
    echo "${desk#"$1".}"
  done
}

desk_remove() {
  local p=$1.$2
  rm -rf "$p" "$p-home" "$p-cdrom" "$p.display" "$p.display.lock" "$p.hold" "$p.desktop"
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

# The start time of a process: tells it from a later one with the same id.
process_start() {
  local stat
  stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
  stat=${stat##*) }
  # shellcheck disable=SC2086 # the fields after the name
  set -- $stat
  echo "${20}"
}

run_mark() {
  TARVEL_RUN_ROOT=$1
  TARVEL_RUN_OWNER=$$.$(process_start $$)
  export TARVEL_RUN_ROOT TARVEL_RUN_OWNER
}

run_processes() {
  local root=$1 whose=$2 file pid owner self=" " p=$$
  # The caller and its parents are never among them.
  while [ -n "$p" ] && [ "$p" -gt 1 ]; do
    self+="$p "
    p=$(awk '/^PPid:/ {print $2}' "/proc/$p/status" 2>/dev/null)
  done
  while IFS= read -r file; do
    pid=${file#/proc/}
    pid=${pid%/environ}
    [[ "$self" == *" $pid "* ]] && continue
    owner=$(env -u TARVEL_RUN_ROOT -u TARVEL_RUN_OWNER grep -azm1 '^TARVEL_RUN_OWNER=' "$file" 2>/dev/null | tr -d '\0')
    owner=${owner#TARVEL_RUN_OWNER=}
    case "$whose" in
      all) ;;
      ended) [ -n "$owner" ] && [ "$(process_start "${owner%%.*}")" = "${owner#*.}" ] && continue ;;
      *) [ "$owner" = "$whose" ] || continue ;;
    esac
    echo "$pid"
  done < <(env -u TARVEL_RUN_ROOT -u TARVEL_RUN_OWNER grep -lsxzF "TARVEL_RUN_ROOT=$root" /proc/[0-9]*/environ)
}

run_end() {
  local waited pids
  pids=$(run_processes "$1" "$2")
  [ -n "$pids" ] || return 0
  # shellcheck disable=SC2086 # one id a word
  kill -TERM $pids 2>/dev/null
  for ((waited = 0; waited < 150; waited++)); do
    pids=$(run_processes "$1" "$2")
    [ -n "$pids" ] || return 0
    # Five seconds to end when asked; then killed.
    # shellcheck disable=SC2086
    if [ $waited -ge 50 ]; then kill -KILL $pids 2>/dev/null; fi
    sleep 0.1
  done
  echo "the processes $pids did not end" >&2
  return 1
}
