# Sourced by the scripts: start_xvfb starts a virtual X display on a free
# number, exports DISPLAY and sets xvfb_pid; stop_xvfb ends it.
start_xvfb() {
  local fifo n=
  fifo=$(mktemp -u)
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 8>&- 9>&- </dev/null >/dev/null 2>&1 &
  xvfb_pid=$!
  read -r -t 10 n <"$fifo" || n=
  rm -f "$fifo"
  if [ -n "$n" ]; then export DISPLAY=":$n"; fi
}

stop_xvfb() {
  if [ -n "${xvfb_pid:-}" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  fi
}
