#!/usr/bin/env bash
# The musl build of the build machine's own architecture: built, tested and
# packed by its preset, and checked.
#
# Runs `cmake --workflow --preset musl`, then checks, as for every
# architecture's musl build, that the programs are musl's with none of the
# C++ runtime in them, carry the hardening that musl allows, and write the
# Report, and that the .deb, the RPM and the .tar.gz hold them, the
# licence, the documents and the manual page under both names; and that
# musl's own static start leaves RELRO writable, as PACKAGING.md says, which
# is why the programs make it read-only themselves. The other
# architectures' musl builds are checked with their GNU C library builds,
# by `release/check architectures`.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh
source release/package-checks.sh
load_architectures

host=$(host_architecture)
ensure_musl "$host"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --workflow --preset musl
build=build/musl
check_musl_build "$build" "$host"

# PACKAGING.md says that musl's own static start leaves RELRO writable, where
# the GNU C library's makes it read-only: a program without the programs'
# own protection that writes there must run to its end when built for musl,
# and be stopped when built for glibc.
probe="$work/probe"
mkdir "$probe"
cat >"$probe/relro.c" <<'END'
__attribute__((section(".data.rel.ro"))) int protected_value = 1;
int main(void) { *(volatile int *)&protected_value = 2; return protected_value - 2; }
END
# musl's folder, as musl.cmake found it: where the build's specs file finds
# musl's start file.
musl_lib=$(sed -n 's|^\(/[^ ]*\)/rcrt1\.o .*|\1|p' "$build/musl-static-pie.specs")
[ -f "$musl_lib/musl-gcc.specs" ] || fail "$build/musl-static-pie.specs names no folder of musl's"
gcc -specs="$musl_lib/musl-gcc.specs" -specs="$build/musl-static-pie.specs" \
    -static-pie -fPIE -Wl,-z,relro,-z,now "$probe/relro.c" -o "$probe/musl"
musl_description=$(file -b "$probe/musl")
[[ $musl_description == *"static-pie linked"* ]] || fail "the RELRO probe is no static PIE: $musl_description"
gcc -static-pie -fPIE -Wl,-z,relro,-z,now "$probe/relro.c" -o "$probe/glibc"
"$probe/musl" || fail "musl's static start now protects RELRO: PACKAGING.md says that the programs must"
! ("$probe/glibc") 2>/dev/null || fail "the GNU C library's static start left RELRO writable"
echo "musl: passed; $host's programs, .deb, RPM and .tar.gz checked"
