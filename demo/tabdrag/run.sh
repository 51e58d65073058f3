#!/usr/bin/env bash
# Builds the tab dragging demonstration (the CMake target tabdrag_demo in ../../build), runs it under
# Xvfb, drags a tab with xdotool from window A into window B and writes two screenshots:
# docs/screens/tab-dragging-lifted.png (the tab lifted over no window, showing its page) and
# docs/screens/tab-dragging-dropped.png (after the release over B). Needs xvfb and xdotool.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$root/build"
out="$root/docs/screens"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cmake --build "$build" --target tabdrag_demo >/dev/null
cp "$build/demo/tabdrag_demo" "$work/tabdrag-demo"

export DISPLAY=:97
Xvfb "$DISPLAY" -screen 0 960x560x24 -nolisten tcp &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
sleep 1
QT_QPA_PLATFORM=xcb "$work/tabdrag-demo" &
demo=$!
trap 'kill "$demo" "$xvfb" 2>/dev/null; rm -rf "$work"' EXIT
sleep 2

shot() { QT_QPA_PLATFORM=xcb "$work/tabdrag-demo" --shot "$1"; }
step() { xdotool mousemove "$1" "$2"; sleep 0.08; }

# Window A at (30, 30), its bar at y 36..62; its second tab "Forest" starts at x 30 + 122.
step 230 48
xdotool mousedown 1
sleep 0.2
for x in 235 245 260 280 300 320 340; do step "$x" $((48 + (x - 230))); done
for y in 180 260 320 360; do step 340 "$y"; done   # out of every window: the page shows
sleep 0.8
shot "$out/tab-dragging-lifted.png"
for p in "420 330" "520 260" "600 180" "640 100" "660 60" "680 50"; do step $p; done
sleep 0.8
xdotool mouseup 1
sleep 1
shot "$out/tab-dragging-dropped.png"
echo "wrote $out/tab-dragging-lifted.png and $out/tab-dragging-dropped.png"
