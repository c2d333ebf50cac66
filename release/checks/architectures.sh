#!/usr/bin/env bash
# Every other Linux architecture: cross-built, tested under qemu-user, packed and checked.
#
# Cross-builds for each Linux architecture of the table but the build
# machine's own, with Debian's cross compiler, against the GNU C library and,
# where Debian ships it for the architecture, against musl; runs the whole
# test suite of each under qemu-user; makes its .deb, RPM and .tar.gz, and
# the musl .tar.gz, and checks them; and prints a line for each. Two architectures build side by side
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
run_architecture() {
    local architecture=$1 start=$SECONDS
    RANKS_ARCH=$architecture cmake --workflow --preset cross
    check_packages "build/cross-$architecture" "$architecture"
    local tests musl=""
    tests=$(grep -E "^[0-9]+% tests passed" "build/cross-$architecture.log")
    if [ -n "${expected_musl_file_description[$architecture]}" ]; then
        RANKS_ARCH=$architecture cmake --workflow --preset cross-musl
        check_musl_build "build/cross-musl-$architecture" "$architecture"
        musl="; with musl: $(grep -E "^[0-9]+% tests passed" "build/cross-$architecture.log" | tail -n 1), .tar.gz checked"
    else
        musl="; no musl in Debian for it"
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
with_musl=()
for architecture in "${architectures[@]}"; do
    [ -z "${expected_musl_file_description[$architecture]}" ] || with_musl+=("$architecture")
done
((${#with_musl[@]} == 0)) || ensure_musl "${with_musl[@]}"
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

mkdir -p build
side_by_side=${RANKS_SIDE_BY_SIDE:-2}
[[ $side_by_side =~ ^[1-9][0-9]*$ ]] || fail "RANKS_SIDE_BY_SIDE is $side_by_side, not a count"
running=0
for architecture in "${architectures[@]}"; do
    if ((running == side_by_side)); then
        wait -n || true
        running=$((running - 1))
    fi
    echo "== $architecture: cross-built, tested under qemu-user, packed"
    # Each in a process of its own, which stops at its first failure.
    (run_architecture "$architecture" >"build/cross-$architecture.log" 2>&1) &
    running=$((running + 1))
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
