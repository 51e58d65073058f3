#!/bin/bash
# CPU per cold thumbnail of a progressive 20-megapixel JPEG: this build's driver against the one
# of an older commit (cab526c unless given), in turn in one run (ColdThumbnailCpuBench). The older
# tree is a worktree of its own (ORVEL_THEN_TREE, else /tmp/orvel-then-<commit>) that gets this
# tree's driver folder and builds only the driver and its thumbnail plug-in, JOBS at a time (2).
#   bench/files/cold-thumbnail-then.sh [commit] [build] [benchmark options...]
set -euo pipefail
then="${1:-cab526c}"
build="$(realpath "${2:-build}")"
jobs="${JOBS:-2}"
repo="$(git rev-parse --show-toplevel)"
tree="${ORVEL_THEN_TREE:-/tmp/orvel-then-$then}"
[ -d "$tree" ] || git -C "$repo" worktree add --detach "$tree" "$then"
[ "$(git -C "$tree" rev-parse HEAD)" = "$(git -C "$repo" rev-parse "$then^{commit}")" ] ||
  { echo "$tree is not at $then" >&2; exit 1; }
rm -rf "$tree/bench/files/driver"
cp -r "$repo/bench/files/driver" "$tree/bench/files/driver"
grep -q '^add_subdirectory(driver)' "$tree/bench/files/CMakeLists.txt" ||
  printf '\nadd_subdirectory(driver)\n' >> "$tree/bench/files/CMakeLists.txt"
[ -f "$tree/build/build.ninja" ] ||
  cmake -S "$tree" -B "$tree/build" -G Ninja -DCMAKE_BUILD_TYPE="$(sed -n 's/^CMAKE_BUILD_TYPE:STRING=//p' "$build/CMakeCache.txt")" >/dev/null
cmake --build "$tree/build" -j "$jobs" --target bench_files_cold_thumbnail_driver
cmake --build "$build" -j "$jobs" --target bench_files_ColdThumbnailCpuBench
ORVEL_BENCH_THEN_DRIVER="$tree/build/bench/files/driver/bench_files_cold_thumbnail_driver" \
  "$build/bench/files/bench_files_ColdThumbnailCpuBench" "${@:3}"
