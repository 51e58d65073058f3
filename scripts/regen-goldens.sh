#!/usr/bin/env bash
# Writes the filter engine's golden pictures (tests/coreimage/golden/) from the naive reference
# implementations in tests/coreimage/reference/. Run it after changing a reference, a golden
# case or the golden picture; review the pictures before committing them.
#   scripts/regen-goldens.sh [build-dir]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build}"
cmake --build "$build" -j3 --target orvel_tests_coreimage
QT_QPA_PLATFORM=offscreen "$build/tests/coreimage/orvel_tests_coreimage" \
  --gtest_also_run_disabled_tests --gtest_filter='FxGoldenTest.DISABLED_WriteGoldens'
ls -l "$root/tests/coreimage/golden"
