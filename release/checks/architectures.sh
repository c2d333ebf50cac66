#!/usr/bin/env bash
# Every other Linux architecture: cross-built, tested under qemu-user, packed and checked.
#
# Cross-builds for each Linux architecture of the table but the build
# machine's own, with Debian's cross compiler, against the GNU C library and,
# where Debian ships it for the architecture, against musl, whose build is
# the one that ships there; runs the whole test suite of each under
# qemu-user; makes the .deb, RPM and .tar.gz of each, and checks them; and
# prints a line for each. Two architectures build side by side
# (RANKS_SIDE_BY_SIDE sets how many). Name architectures, by Debian's names,
# to run only those:
#
#   release/check architectures [riscv64] [armel] ...
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh
source release/package-checks.sh
load_architectures

# Builds, tests and packs one architecture, with the GNU C library and,
# where it has musl, with musl too, and checks its packages.
# shellcheck disable=SC2317 # run through side_by_side
run_architecture() {
    local architecture=$1 start=$SECONDS
    RANKS_ARCH=$architecture cmake --workflow --preset cross
    check_packages "build/cross-$architecture" "$architecture"
    local tests musl=""
    tests=$(grep -E "^[0-9]+% tests passed" "build/cross-$architecture.log")
    if [ -n "${expected_musl_file_description[$architecture]}" ]; then
        RANKS_ARCH=$architecture cmake --workflow --preset cross-musl
        check_musl_build "build/cross-musl-$architecture" "$architecture"
        musl="; with musl, shipped: $(grep -E "^[0-9]+% tests passed" "build/cross-$architecture.log" | tail -n 1), .deb, RPM and .tar.gz checked"
    else
        musl="; no musl in Debian for it: this build ships"
    fi
    echo "$architecture: $tests; .deb, RPM and .tar.gz checked$musl; $((SECONDS - start)) s" >"$results/$architecture"
}

if (($# > 0)); then
    architectures=("$@")
else
    others=$(other_architectures)
    mapfile -t architectures <<<"$others"
fi
for architecture in "${architectures[@]}"; do
    require_architecture "$architecture"
done
# musl is installed before the builds start side by side, which would each
# wait for apt's lock.
ensure_musl "${architectures[@]}"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

# One architecture in a process of its own, which stops at its first
# failure, its output in its log.
# shellcheck disable=SC2317 # run through side_by_side
run_logged() {
    echo "== $1: cross-built, tested under qemu-user, packed"
    (run_architecture "$1" >"build/cross-$1.log" 2>&1)
}

mkdir -p build
for architecture in "${architectures[@]}"; do
    side_by_side run_logged "$architecture"
done
wait

echo "== every architecture"
failed=0
for architecture in "${architectures[@]}"; do
    if [ -f "$results/$architecture" ]; then
        cat "$results/$architecture"
    else
        tail -n 60 "build/cross-$architecture.log"
        echo "$architecture: failed; the whole log is in build/cross-$architecture.log"
        failed=1
    fi
done
exit "$failed"
