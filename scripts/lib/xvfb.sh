# Sourced by the test scripts that start the program on a virtual display.
#
# start_xvfb: starts Xvfb on a display that it finds free itself and waits until it takes
# connections; sets XVFB_DISPLAY (":N") and XVFB_PID. Fails when no server starts in 20 s.
# -noreset: otherwise the server starts afresh whenever its last client leaves (a probe such as
# xdpyinfo), and refuses the program that connects at that moment.
start_xvfb() {
  local number
  number="$(mktemp)"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$number" >/dev/null 2>&1 &
  XVFB_PID=$!
  # The number is written, with its newline, once the server is ready.
  for _ in $(seq 200); do
    [ "$(wc -l <"$number")" -ge 1 ] && break
    sleep 0.1
  done
  XVFB_DISPLAY=":$(head -n 1 "$number")"
  rm -f "$number"
  if [ "$XVFB_DISPLAY" = ":" ]; then
    echo "Xvfb did not start" >&2
    kill "$XVFB_PID" 2>/dev/null || true
    return 1
  fi
}
