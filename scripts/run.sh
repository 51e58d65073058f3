#!/usr/bin/env bash
# Starts the built orvel with the given arguments. With a display it simply runs there. With
# none it runs on an Xvfb server of its own and keeps a screenshot of that screen in
# <build>/orvel-screen.png, taken 3 s after the start and every 5 s after; Ctrl+C asks orvel
# to quit (it saves its settings) and the server goes with it.
# Usage: scripts/run.sh <build dir> [orvel arguments...]
set -uo pipefail

build=$1
shift
orvel="$build/bin/orvel"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$orvel" "$@"
fi

# A free display number: no lock file and no socket.
display=99
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do
  display=$((display + 1))
done

# In a session of its own: Ctrl+C reaches orvel, never the server it is drawing on.
setsid Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
stop_server() { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }

for _ in $(seq 100); do
  [ -e "/tmp/.X11-unix/X$display" ] && break
  sleep 0.05
done
if [ ! -e "/tmp/.X11-unix/X$display" ]; then
  echo "run: Xvfb did not start on :$display" >&2
  stop_server
  exit 1
fi
export DISPLAY=":$display"

"$orvel" "$@" &
app=$!

screen="$(cd "$build" && pwd)/orvel-screen.png"
(
  sleep 3
  told=0
  while kill -0 "$app" 2>/dev/null; do
    if scrot --overwrite "$screen.tmp.png" 2>/dev/null && mv -f "$screen.tmp.png" "$screen"; then
      [ "$told" = 1 ] || echo "run: the screen of orvel is in $screen (renewed every 5 s; Ctrl+C quits)"
      told=1
    fi
    sleep 5
  done
) &
shooter=$!

# Ctrl+C and a termination reach orvel as its quit request; the script waits for its exit.
trap 'kill -INT "$app" 2>/dev/null' INT
trap 'kill -TERM "$app" 2>/dev/null' TERM

status=0
while kill -0 "$app" 2>/dev/null; do
  wait "$app"
  status=$?
done
# A wait cut short by the trap gave the signal's status: the exit status, if still unread.
wait "$app" 2>/dev/null
last=$?
[ "$last" -ne 127 ] && status=$last
kill "$shooter" 2>/dev/null
wait "$shooter" 2>/dev/null
stop_server
exit "$status"
