#!/usr/bin/env bash
# Builds the commit checked out twice, in two clones at different paths and
# a few seconds apart, and compares the bytes of every artifact the package
# builds make: the release programs, the .deb, the RPM, the .tar.gz, and the
# Windows programs and .zip. It prints both builds' checksums side by side;
# where they differ, diffoscope shows how.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/package_checks.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

build_clone() {
    local clone=$1
    git clone --quiet --no-local "$PWD" "$clone"
    (
        cd "$clone"
        cmake --workflow --preset package
        cmake --preset windows
        cmake --build --preset windows
        cpack --preset windows
    ) >"$clone.log" 2>&1 || {
        tail -n 40 "$clone.log"
        echo "reproducible test: the build in $clone failed" >&2
        exit 1
    }
}

first="$work/first"
second="$work/second/at/another/depth"
mkdir -p "$(dirname "$second")"
build_clone "$first"
sleep 5
build_clone "$second"

version=$(project_version "$first/build/release")
artifacts=(
    build/release/ranksort/ranksort
    build/release/rankscan/rankscan
    "build/release/ranks_${version}_amd64.deb"
    "build/release/ranks-${version}-1.x86_64.rpm"
    "build/release/ranks-${version}-Linux.tar.gz"
    build/windows/ranksort/ranksort.exe
    build/windows/rankscan/rankscan.exe
    "build/windows/ranks-${version}-win64.zip"
)
differ=0
printf '%-42s  %-64s  %s\n' artifact "first build (sha256)" "second build (sha256)"
for artifact in "${artifacts[@]}"; do
    one=$(sha256sum <"$first/$artifact" | cut -d' ' -f1)
    two=$(sha256sum <"$second/$artifact" | cut -d' ' -f1)
    printf '%-42s  %s  %s\n' "${artifact#build/}" "$one" "$two"
    if [ "$one" != "$two" ]; then
        differ=1
        diffoscope --text - "$first/$artifact" "$second/$artifact" | head -n 200 || true
    fi
done
if ((differ)); then
    echo "reproducible test: the two builds differ" >&2
    exit 1
fi
echo "reproducible test: passed, every artifact identical"
