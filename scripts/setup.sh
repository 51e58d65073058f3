#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Orvel need.
# (libqt6svg6-dev is only a virtual name that qt6-svg-dev provides, so it is not listed.)
# bindfs, util-linux (unshare) and mount make the lived-in desktop of scripts/lived-in-test.sh.
# Idempotent: when every package is present it does nothing and prints nothing.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ binutils lld pkg-config make ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-translations-l10n
  libexiv2-dev libglib2.0-dev libjpeg-dev libpng-dev libtiff-dev libjpeg-turbo-progs libxcb1-dev libtracker-sparql-3.0-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  shared-mime-info fonts-noto-cjk xvfb xauth xdotool xclip scrot time dbus-daemon openbox x11-utils
  nodejs gvfs libglib2.0-bin poppler-utils
  libimage-exiftool-perl bindfs util-linux mount
)
# `make bench` also links libvips into the filter engine's benchmark, as its yardstick, and runs
# vips' own programs as the gallery export's.
if [ "${ORVEL_SETUP_BENCH:-}" = 1 ]; then PACKAGES+=(libvips-dev libvips-tools); fi

# One dpkg-query for all packages: a query per package made every no-change build wait seconds.
declare -A installed=()
while read -r name state; do
  [ "$state" = "installed" ] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)
missing=()
for p in "${PACKAGES[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update -qq
"${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
