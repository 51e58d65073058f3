#!/usr/bin/env bash
# Renders the interface pictures from their SVG sources; see src/widgets/resources/artwork.list.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="$(mktemp -d)/render-artwork"
g++ -std=c++20 -O1 -fPIC "$root/scripts/render-artwork.cpp" -o "$tool" $(pkg-config --cflags --libs Qt6Svg Qt6Gui)
QT_QPA_PLATFORM=offscreen "$tool" "$root/src/widgets/resources"
rm -rf "$(dirname "$tool")"
