#!/usr/bin/env bash
# A short walk through the built program that ends with its own quit, for the sanitizer build
# (-DORVEL_SANITIZE=ON), whose program ends with status 1 when LeakSanitizer finds a leak. On
# an Xvfb server of its own (with openbox, for the focus) and with fresh settings, cache and
# home folders, it makes a folder of photos (JPEGs with EXIF and XMP, one XMP namespace unknown
# to libexiv2, one photo turned by its orientation tag; a PNG) and walks twice: orvel on the
# folder alone, where only the thumbnail plug-in reads the photos' metadata, until the grid's
# thumbnails are made; then orvel on the folder and one photo, until the photo is shown in the
# picture viewer as well. Each walk quits with Ctrl+Q. It prints each exit status and
# LeakSanitizer's summary, keeps the program's standard error in <build>/asan-walk.log (the
# second walk's after the first's) and exits with the first status that is not 0.
# Usage: scripts/asan-walk.sh [build dir, build-asan by default]
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "${1:-$root/build-asan}" && pwd)" || exit 2
orvel="$build/bin/orvel"
log="$build/asan-walk.log"
[ -x "$orvel" ] || { echo "asan-walk: no $orvel; build the target orvel first" >&2; exit 2; }

work="$(mktemp -d)"
server_pids=()
stop_servers() {
  for pid in "${server_pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap stop_servers EXIT

# ---- The photos, made by a small Qt and libexiv2 program --------------------------------------
photos="$work/photos"
mkdir -p "$photos"
cat > "$work/photos.cpp" <<'EOF'
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <exiv2/exiv2.hpp>
#include <string>

static QImage Picture(int width, int height, Qt::GlobalColor from, Qt::GlobalColor to) {
  QImage image(width, height, QImage::Format_RGB32);
  QPainter painter(&image);
  QLinearGradient gradient(0, 0, width, height);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  painter.fillRect(image.rect(), gradient);
  painter.setPen(Qt::white);
  painter.drawEllipse(image.rect().adjusted(width / 4, height / 4, -width / 4, -height / 4));
  return image;
}

static bool Photo(const std::string& path, int width, int height, uint16_t orientation) {
  if (!Picture(width, height, Qt::darkBlue, Qt::yellow).save(QString::fromStdString(path), "JPEG", 90)) return false;
  auto image = Exiv2::ImageFactory::open(path);
  image->readMetadata();
  Exiv2::ExifData& exif = image->exifData();
  exif["Exif.Image.Make"] = "Walk";
  exif["Exif.Image.Model"] = "Camera 1";
  exif["Exif.Image.Orientation"] = orientation;
  exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 10:00:00";
  Exiv2::XmpData& xmp = image->xmpData();
  xmp["Xmp.xmp.Rating"] = "3";
  xmp["Xmp.walk.Scene"] = "garden";
  image->writeMetadata();
  return true;
}

int main(int, char** argv) {
  const std::string folder = argv[1];
  Exiv2::XmpParser::initialize();
  Exiv2::XmpProperties::registerNs("http://ns.example.org/walk/1.0/", "walk");
  const bool made = Photo(folder + "/garden.jpg", 2400, 1600, 1) && Photo(folder + "/turned.jpg", 1200, 800, 6) &&
                    Picture(640, 480, Qt::darkGreen, Qt::white).save(QString::fromStdString(folder + "/drawing.png"));
  Exiv2::XmpParser::terminate();
  return made ? 0 : 1;
}
EOF
if ! g++ -std=c++20 -O1 -fPIC "$work/photos.cpp" -o "$work/make-photos" $(pkg-config --cflags --libs Qt6Gui exiv2) ||
   ! QT_QPA_PLATFORM=offscreen "$work/make-photos" "$photos"; then
  echo "asan-walk: the photos could not be made" >&2
  exit 2
fi

# ---- The display ------------------------------------------------------------------------------
display=99
while [ -e "/tmp/.X$display-lock" ] || [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
server_pids+=($!)
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X$display" ] && break; sleep 0.05; done
[ -e "/tmp/.X11-unix/X$display" ] || { echo "asan-walk: Xvfb did not start" >&2; exit 2; }
export DISPLAY=":$display"
if command -v openbox >/dev/null; then
  openbox >/dev/null 2>&1 &
  server_pids+=($!)
fi

# ---- The walk ---------------------------------------------------------------------------------
for place in home config data cache runtime; do mkdir -m 0700 "$work/$place"; done
export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan-system.supp${LSAN_OPTIONS:+ $LSAN_OPTIONS}"
export ORVEL_SHOWN_MARK=1
unset QT_QPA_PLATFORM

# Whether orvel still runs (an ended one stays a zombie until it is waited for).
running() {
  local state
  state=$(ps -o stat= -p "$app" 2>/dev/null) && [[ $state != Z* ]]
}
gone() { ! running; }
# Polls until the command succeeds, at most $1 seconds (the sanitizer build is slow); once orvel
# has ended, the command's next answer is the last.
wait_for() {
  local limit=$1
  shift
  for _ in $(seq $((limit * 4))); do
    "$@" && return 0
    running || { "$@"; return; }
    sleep 0.25
  done
  return 1
}
thumbnails() { [ "$(find "$XDG_CACHE_HOME/thumbnails" -name '*.png' 2>/dev/null | wc -l)" -ge 3 ]; }

# One walk: orvel on the arguments, its standard error added to the log; the status it ends with.
walk() {
  local from
  from=$(wc -l <"$log" 2>/dev/null || echo 0)
  "$orvel" "$@" 2>>"$log" &
  app=$!
  if [ $# -gt 1 ]; then
    wait_for 180 shown_since "$from" || echo "asan-walk: the photo was not shown" >&2
  fi
  wait_for 120 thumbnails || echo "asan-walk: the grid did not make its three thumbnails" >&2
  window=$(xdotool search --onlyvisible --pid "$app" 2>/dev/null | head -1)
  if [ -n "$window" ]; then
    xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q
  else
    echo "asan-walk: no window to quit from" >&2
  fi
  if ! wait_for 120 gone; then
    echo "asan-walk: orvel did not quit; stopping it" >&2
    kill -TERM "$app"
  fi
  wait "$app"
}
shown_since() { tail -n +"$(($1 + 1))" "$log" | grep -q "orvel: picture shown"; }

: >"$log"
walk "$photos"
first=$?
echo "asan-walk: orvel on the folder ended with status $first"
walk "$photos" "$photos/garden.jpg"
second=$?
echo "asan-walk: orvel on the folder and a photo ended with status $second"
[ "$first" -ne 0 ] && status=$first || status=$second
grep -E "SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer" "$log" || echo "asan-walk: no sanitizer report"
exit "$status"
