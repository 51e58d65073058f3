#!/bin/bash
# The thumbnail yardstick users compare with: the maker's 256-pixel thumbnails per second over a
# folder of real photos, cold, on all cores, against vipsthumbnail over the same files in the
# same run. Installs its two packages (the photos and vipsthumbnail) only here, for this benchmark.
set -euo pipefail
build="${1:-build}"
need=()
command -v vipsthumbnail >/dev/null || need+=(libvips-tools)
[ -d /usr/share/backgrounds/mate ] || need+=(mate-backgrounds)
if [ ${#need[@]} -gt 0 ]; then
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
fi

photos="$(mktemp -d)"
trap 'rm -rf "$photos"' EXIT
mapfile -t sources < <(find /usr/share/backgrounds/mate -type f \( -iname '*.jpg' -o -iname '*.jpeg' \) | sort)
[ ${#sources[@]} -gt 0 ] || { echo "no photos found" >&2; exit 1; }
n=0
while [ $n -lt 300 ]; do
  for s in "${sources[@]}"; do
    cp "$s" "$photos/photo_$n.jpg"
    n=$((n + 1))
  done
done
echo "$n photos from ${#sources[@]} files of mate-backgrounds"
ORVEL_BENCH_PHOTOS="$photos" "$build/bench/files/bench_files_ThumbnailBench" --benchmark_filter=PhotoFolder
