#!/usr/bin/env bash
# Cross-builds for each Linux architecture below with Debian's cross
# compiler, runs the whole test suite of each under qemu-user, makes its .deb
# and checks it. Name architectures to run only those:
#
#   bash tests/every_architecture.sh [arm64] [armhf] [i386] [s390x]
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/package_checks.sh

if (($# > 0)); then
    architectures=("$@")
else
    architectures=(arm64 armhf i386 s390x)
fi

mkdir -p build
summary=()
for architecture in "${architectures[@]}"; do
    echo "== $architecture: cross-built, tested under qemu-user, packed as a .deb"
    log="build/$architecture.log"
    start=$SECONDS
    if ! cmake --workflow --preset "$architecture" >"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$architecture failed; the whole log is in $log" >&2
        exit 1
    fi
    version=$(project_version "build/$architecture")
    check_deb "build/$architecture/ranks_${version}_$architecture.deb" "$architecture"
    tests=$(grep -E "^[0-9]+% tests passed" "$log")
    summary+=("$architecture: $tests, $((SECONDS - start)) s")
    echo "${summary[-1]}"
done

echo "== every architecture"
printf '%s\n' "${summary[@]}"
