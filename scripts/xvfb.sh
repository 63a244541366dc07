# Sourced by the scripts that need a private X server (tests, screenshots,
# benchmarks); not run on its own.
#
# start_private_xvfb FIRST LAST SIZE: starts Xvfb on the first free display
# number from FIRST to LAST with one screen of SIZE (e.g. 1920x1080x24),
# exports DISPLAY, sets xvfb_pid, and waits for the server's socket.
# Returns 1 when no display number is free. The caller kills $xvfb_pid.
#
# -noreset: without it the server resets whenever its last client leaves,
# and a program connecting during the reset (the office a test starts)
# cannot open the display.
start_private_xvfb() {
  local first=$1 last=$2 size=$3 n
  for n in $(seq "$first" "$last"); do
    if [[ ! -e /tmp/.X11-unix/X$n && ! -e /tmp/.X$n-lock ]]; then
      Xvfb ":$n" -screen 0 "$size" -nolisten tcp -noreset >/dev/null 2>&1 &
      xvfb_pid=$!
      export DISPLAY=":$n"
      for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
      return 0
    fi
  done
  return 1
}
