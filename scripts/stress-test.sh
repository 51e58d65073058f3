#!/usr/bin/env bash
# Runs the built test suite ROUNDS times (default 3) on a loaded machine, to find the tests whose
# result depends on timing: two busy loops for each core (stress-ng's CPU workers when stress-ng
# is installed) and ctest running three times as many tests at once as there are cores (on 8
# cores: 16 loops and -j 24). Prints each test that failed with the number of rounds it failed
# in, and exits non-zero when any did.
#   scripts/stress-test.sh [ROUNDS]
# Environment: BUILD_DIR (build), JOBS (3 x cores), LOAD (busy loops: 2 x cores), CTEST_ARGS
# (more ctest arguments, e.g. "-L browser"). Needs a built tree (make build); installs nothing.
set -uo pipefail

rounds="${1:-3}"
case "$rounds" in '' | *[!0-9]* | 0) echo "usage: $0 [ROUNDS]" >&2; exit 2 ;; esac
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-build}"
[ "${build#/}" = "$build" ] && build="$root/$build"
cores="$(nproc)"
jobs="${JOBS:-$((3 * cores))}"
load="${LOAD:-$((2 * cores))}"
if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "stress-test: no built test suite in $build (run make build first)" >&2
  exit 2
fi

# The load ends with the script, however it ends; only the processes started here are stopped.
load_pids=()
stop_load() {
  for pid in "${load_pids[@]}"; do kill "$pid" 2>/dev/null; done
  wait 2>/dev/null
}
trap stop_load EXIT
trap 'exit 130' INT TERM
if [ "$load" -gt 0 ]; then
  if command -v stress-ng >/dev/null; then
    stress-ng --cpu "$load" --quiet &
    load_pids+=($!)
    what="stress-ng --cpu $load"
  else
    for ((i = 0; i < load; i++)); do
      sh -c 'while :; do :; done' &
      load_pids+=($!)
    done
    what="$load busy loops"
  fi
else
  what="no added load"
fi
echo "stress-test: $rounds rounds of ctest -j $jobs under $what ($cores cores)"

logs="$build/Testing/stress"
rm -rf "$logs" && mkdir -p "$logs"
declare -A failed=()
for ((round = 1; round <= rounds; round++)); do
  # shellcheck disable=SC2086  # CTEST_ARGS is a list of arguments
  (cd "$build" && QT_QPA_PLATFORM=offscreen ctest -j "$jobs" ${CTEST_ARGS:-} >"$logs/round-$round.out" 2>&1)
  rc=$?
  cp "$build/Testing/Temporary/LastTest.log" "$logs/round-$round.log" 2>/dev/null
  names=()
  if [ $rc -ne 0 ] && [ -f "$build/Testing/Temporary/LastTestsFailed.log" ]; then
    # Lines "<number>:<test name>".
    while IFS= read -r line; do names+=("${line#*:}"); done <"$build/Testing/Temporary/LastTestsFailed.log"
  fi
  [ $rc -ne 0 ] && [ ${#names[@]} -eq 0 ] && names=("(ctest itself failed: see $logs/round-$round.out)")
  for name in "${names[@]}"; do failed[$name]=$((${failed[$name]:-0} + 1)); done
  echo "round $round: $(grep -m1 'tests passed' "$logs/round-$round.out" || echo "ctest exit $rc")"
done

if [ ${#failed[@]} -eq 0 ]; then
  echo "stress-test: no test failed in $rounds rounds"
  exit 0
fi
echo "stress-test: failed (rounds failed of $rounds, test; logs in $logs):"
for name in "${!failed[@]}"; do printf '%6d  %s\n' "${failed[$name]}" "$name"; done | sort -k1,1nr -k2
exit 1
