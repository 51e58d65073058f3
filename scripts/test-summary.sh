#!/bin/sh
# Prints how many tests were skipped in the last ctest run, each with the reason it gave, so that
# coverage lost on a machine (no extended attributes, a test binary run whole, ...) shows in the output of
# `make test` instead of passing silently. Reads ctest's log (or a test binary's output).
log="${1:-Testing/Temporary/LastTest.log}"
[ -f "$log" ] || exit 0
awk '
  # GoogleTest prints "file:line: Skipped", the reason, then "[  SKIPPED ] Suite.Name (N ms)".
  /: Skipped$/ { reason = ""; taking = 1; next }
  /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/ {
    name = $4
    if (!(name in seen)) { seen[name] = 1; order[++n] = name; why[name] = reason }
    taking = 0; reason = ""; next
  }
  /^\[/ { taking = 0 }
  taking { reason = (reason == "" ? $0 : reason " " $0) }
  END {
    if (n == 0) { print "No test skipped."; exit }
    printf "%d test%s skipped:\n", n, (n == 1 ? "" : "s")
    for (i = 1; i <= n; i++)
      printf "  %s: %s\n", order[i], (why[order[i]] == "" ? "(no reason given)" : why[order[i]])
  }
' "$log"
