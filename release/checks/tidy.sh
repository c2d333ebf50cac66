#!/usr/bin/env bash
# clang-tidy finds nothing in the product, tests, fuzz targets and benchmarks.
#
# clang-tidy finds nothing in the product, the tests, the fuzz targets and
# the benchmarks, with .clang-tidy's checks. It reads the compile commands of
# the test, fuzz and bench builds, and makes the bench build if it is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh

log=build/clang-tidy.log
for build in test fuzz; do
    [ -f "build/$build/compile_commands.json" ] || fail "build/$build holds no build: run its workflow first"
done
cmake --preset bench >/dev/null
cmake --build --preset bench
: >"$log"
for pair in "test:(console|ranksort|rankscan|tests)" "fuzz:fuzz" "bench:bench"; do
    run-clang-tidy -p "build/${pair%%:*}" -quiet "$PWD/${pair#*:}/" >>"$log" 2>&1 || {
        cat "$log"
        fail "clang-tidy found something in ${pair#*:}"
    }
done
echo "tidy: clang-tidy finds nothing"
