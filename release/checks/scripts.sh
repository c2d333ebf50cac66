#!/usr/bin/env bash
# Every shell script passes shellcheck.
#
# Every shell script of the project passes shellcheck, with the optional
# checks for failures that `set -e` would not see.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh

listed=$(git ls-files '*.sh' .ci/run bench/run release/check release/make-release release/debian/tests/reports \
    release/platforms/musl-link-error)
mapfile -t scripts <<<"$listed"
shellcheck -x -o check-set-e-suppressed,check-extra-masked-returns "${scripts[@]}"
echo "scripts: ${#scripts[@]} pass shellcheck"
