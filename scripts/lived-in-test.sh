#!/usr/bin/env bash
# Runs the built test suite on a lived-in desktop made for the run, so that a test whose result
# depends on what a user's machine holds fails here rather than on the user's machine. The
# desktop lives in a private mount namespace and goes with it; nothing outside it changes:
#   - another disk (a tmpfs at /mnt/orvel-lived-disk) whose trash holds items, and items in the
#     trash of /dev/shm (a private tmpfs over it);
#   - a home of its own (HOME) with items in its Trash, a FUSE volume (bindfs) mounted under it
#     with pictures in it, an application of its own and defaults in its mimeapps.list;
#   - two picture applications on the system's applications path (a private copy of
#     /usr/share/applications), in its mimeinfo.cache;
#   - a session bus (with gvfs where it is installed) and XDG_RUNTIME_DIR set.
# Where the machine allows no private mount namespace or no FUSE, it says why and exits 0
# without running anything.
#   scripts/lived-in-test.sh
# Environment: BUILD_DIR (build), JOBS (the number of cores), CTEST_ARGS (more ctest arguments,
# e.g. "-L app"). Needs a built tree (make build) and root (or the right to make a mount
# namespace); installs nothing. Exit status: ctest's.
set -uo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-build}"
[ "${build#/}" = "$build" ] && build="$root/$build"
jobs="${JOBS:-$(nproc)}"

skip() {
  echo "lived-in: skipped: $*"
  exit 0
}

if [ "${1:-}" != --inside ]; then
  if [ ! -f "$build/CTestTestfile.cmake" ]; then
    echo "lived-in: no built test suite in $build (run make build first)" >&2
    exit 2
  fi
  command -v unshare >/dev/null || skip "unshare (util-linux) is not installed"
  if ! why="$(unshare -m --propagation private true 2>&1)"; then
    skip "this machine allows no private mount namespace (unshare -m: ${why:-refused})"
  fi
  [ -r /dev/fuse ] && [ -w /dev/fuse ] || skip "no FUSE here (/dev/fuse cannot be opened)"
  command -v bindfs >/dev/null || skip "bindfs is not installed (scripts/setup.sh installs it)"
  exec unshare -m --propagation private -- "$0" --inside
fi

# From here on, inside the namespace: every mount below is private to it.
set -e
uid="$(id -u)"
cleanup() {
  [ -n "${bus_pid:-}" ] && kill "$bus_pid" 2>/dev/null
  [ -n "${fuse_at:-}" ] && { umount -l "$fuse_at" 2>/dev/null || fusermount -uz "$fuse_at" 2>/dev/null || true; }
  return 0
}
trap cleanup EXIT

# A trashed file as a file manager leaves it: the file and its record.
trash_item() { # trash-folder name original-path
  mkdir -p "$1/files" "$1/info"
  printf 'trashed on a lived-in desktop\n' >"$1/files/$2"
  printf '[Trash Info]\nPath=%s\nDeletionDate=2026-01-02T03:04:05\n' "$3" >"$1/info/$2.trashinfo"
}

# A small picture of each kind, made without the program (a JPEG and a PNG header are enough for
# the type sniffers, and the thumbnailers say they are broken, as a user's broken files are).
picture() { # file
  case "$1" in
    *.png) printf '\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x02\0\0\0\x90wS\xde' >"$1" ;;
    *) printf '\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0\xff\xd9' >"$1" ;;
  esac
}

# Another disk, and /dev/shm, each with items in its trash.
mount -t tmpfs -o mode=0755 orvel-lived-mnt /mnt
mkdir /mnt/orvel-lived-disk
mount -t tmpfs -o mode=1777 orvel-lived-disk /mnt/orvel-lived-disk
trash_item "/mnt/orvel-lived-disk/.Trash-$uid" old-photo.jpg /mnt/orvel-lived-disk/old-photo.jpg
trash_item "/mnt/orvel-lived-disk/.Trash-$uid" notes.txt /mnt/orvel-lived-disk/notes.txt
mount -t tmpfs -o mode=1777 orvel-lived-shm /dev/shm
trash_item "/dev/shm/.Trash-$uid" link-a /dev/shm/link-a
trash_item "/dev/shm/.Trash-$uid" link-b /dev/shm/link-b

# The home: a Trash with items, an application and defaults of its own, a FUSE volume with pictures.
home=/mnt/orvel-lived-home
mkdir "$home"
mount -t tmpfs -o mode=0700 orvel-lived-home "$home"
trash_item "$home/.local/share/Trash" home-trashed.jpg "$home/Pictures/home-trashed.jpg"
mkdir -p "$home/Pictures" "$home/Desktop" "$home/.config" "$home/.local/share/applications" "$home/.cache"
picture "$home/Pictures/holiday.jpg"
mkdir -p "$home/.phone-backing/DCIM"
for name in IMG_0001.jpg IMG_0002.jpg screenshot.png; do picture "$home/.phone-backing/DCIM/$name"; done
fuse_at="$home/Phone"
mkdir "$fuse_at"
bindfs "$home/.phone-backing" "$fuse_at"

# Two picture applications on the system's path, one in the home; their programs do nothing.
apps=/usr/share/applications
staging="$home/.system-applications"
mkdir -p "$staging"
[ -d "$apps" ] && cp -a "$apps/." "$staging/"
mkdir -p "$apps"
mount -t tmpfs -o mode=0755 orvel-lived-apps "$apps"
cp -a "$staging/." "$apps/"
types='image/jpeg;image/png;image/gif;image/tiff;image/bmp;image/webp;'
entry() { # file name
  printf '[Desktop Entry]\nType=Application\nName=%s\nExec=true %%F\nTerminal=false\nMimeType=%s\n' "$2" "$types" >"$1"
}
entry "$apps/orvel-lived-gthumb-like.desktop" "Lived gThumb-like Image Viewer"
entry "$apps/orvel-lived-display-like.desktop" "Lived display-like (color depth=q16)"
entry "$home/.local/share/applications/orvel-lived-home-viewer.desktop" "Lived Home Viewer"
# The index of types to applications, as update-desktop-database writes it, the entries of the
# copied index kept.
cache="$apps/mimeinfo.cache"
[ -f "$cache" ] || printf '[MIME Cache]\n' >"$cache"
for type in ${types//;/ }; do
  ids='orvel-lived-gthumb-like.desktop;orvel-lived-display-like.desktop;'
  if grep -q "^$type=" "$cache"; then
    sed -i "s|^$type=|$type=$ids|" "$cache"
  else
    printf '%s=%s\n' "$type" "$ids" >>"$cache"
  fi
done
printf '[MIME Cache]\n' >"$home/.local/share/applications/mimeinfo.cache"
for type in ${types//;/ }; do
  printf '%s=orvel-lived-home-viewer.desktop;\n' "$type" >>"$home/.local/share/applications/mimeinfo.cache"
done
printf '[Default Applications]\nimage/jpeg=orvel-lived-display-like.desktop;\nimage/png=orvel-lived-gthumb-like.desktop;\n' \
  >"$home/.config/mimeapps.list"

# A running desktop's services: a session bus (gvfs starts on it where it is installed).
runtime="$home/.run"
mkdir -m 0700 "$runtime"
export HOME="$home" XDG_RUNTIME_DIR="$runtime"
unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_DATA_DIRS XDG_CONFIG_DIRS
if command -v dbus-daemon >/dev/null; then
  address="$(dbus-daemon --session --address="unix:path=$runtime/bus" --fork --print-address=1 --print-pid=3 3>"$runtime/bus.pid")"
  bus_pid="$(cat "$runtime/bus.pid")"
  export DBUS_SESSION_BUS_ADDRESS="$address"
fi

echo "lived-in: another disk with a trash at /mnt/orvel-lived-disk, a trash in /dev/shm,"
echo "lived-in: a home at $home with a Trash and a FUSE volume at $fuse_at,"
echo "lived-in: picture applications in $apps and the home, ${DBUS_SESSION_BUS_ADDRESS:+a session bus, }XDG_RUNTIME_DIR set"
set +e
cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs" ${CTEST_ARGS:-}
status=$?
echo "lived-in: ctest exit status $status"
exit "$status"
