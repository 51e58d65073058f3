#!/usr/bin/env bash
# Prints the CPU and wall time of a clean `make test` of the committed tree, built in a temporary
# folder with ccache off. Not a test: CI does not run it.
#   scripts/build-cost.sh            all cores
#   JOBS=2 CORES=0,1 scripts/build-cost.sh   restricted to two cores, as a small CI machine
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/orvel-build-cost.XXXXXX")
trap 'rm -rf "$work"' EXIT
git -C "$top" worktree add -q --detach "$work/src" HEAD
trap 'git -C "$top" worktree remove --force "$work/src"; rm -rf "$work"' EXIT
cd "$work/src"
run=(make test JOBS="${JOBS:-$(nproc)}")
if [ -n "${CORES:-}" ]; then run=(taskset -c "$CORES" "${run[@]}"); fi
CCACHE_DISABLE=1 /usr/bin/time -f "clean make test: wall %e s, user %U s, system %S s" "${run[@]}" \
  > "$work/log" 2>&1 || { tail -30 "$work/log"; exit 1; }
tail -1 "$work/log"
grep -E "tests passed|tests failed" "$work/log" || true
