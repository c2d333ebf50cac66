#!/usr/bin/env bash
# Two builds under reprotest's variations give the same bytes.
#
# Builds the commit checked out twice under reprotest, which varies what the
# second build sees: build path, time, umask (022 against 002), file order
# (disorderfs), locale, time zone, environment, PATH, home, CPU count, ASLR,
# host and domain name, and the kernel's reported version. Then it compares
# the artifacts byte for byte, and shows any difference with diffoscope:
#   1. the package workflow, the Windows build and the musl build: the
#      release programs, the .deb, the RPM, the .tar.gz, the Windows .exe
#      files and the .zip, and the musl programs and their .deb, RPM and
#      .tar.gz;
#   2. the source release.
# Not varied: the build user (no second user is set up here), the compiler
# and libraries, and the kernel itself.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh

variations=+all,-user_group
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet --no-local "$PWD" "$work/source"
cd "$work"

run_reprotest() { # $1: what is built, $2: the command, $3: the artifacts
    echo "== reprotest: $1"
    if ! reprotest --verbosity 1 --vary="$variations" -c "cd source && $2" . "$3" \
        >"$work/reprotest.log" 2>&1; then
        grep -v "^INFO:" "$work/reprotest.log" | tail -n 200
        fail "$1 differ between the two builds"
    fi
    sed -n '/^Reproduction successful/,$p' "$work/reprotest.log"
}

run_reprotest "the packages" \
    "cmake --workflow --preset package && cmake --preset windows && cmake --build --preset windows && cpack --preset windows && cmake --preset musl -DBUILD_TESTING=OFF && cmake --build --preset musl && cpack --preset musl" \
    "source/build/release/ranksort/ranksort source/build/release/rankscan/rankscan source/build/release/*.deb source/build/release/*.rpm source/build/release/*-Linux-*.tar.gz source/build/windows/ranksort/ranksort.exe source/build/windows/rankscan/rankscan.exe source/build/windows/*.zip source/build/musl/ranksort/ranksort source/build/musl/rankscan/rankscan source/build/musl/*.deb source/build/musl/*.rpm source/build/musl/*-Linux-*.tar.gz"
run_reprotest "the source release" "cmake -P release/source-release.cmake" \
    "source/build/ranks-*[0-9].tar.gz"
echo "reprotest: passed, every artifact identical"
