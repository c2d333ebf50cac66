#!/usr/bin/env bash
# The musl build: built, tested and packed by its preset, and its .tar.gz checked.
#
# Runs `cmake --workflow --preset musl`, then checks that the programs are
# static PIE amd64 programs of musl with none of the C++ runtime in them,
# carry the hardening that musl allows (and lack the RELRO protection that
# it does not give), and write the Report; and that the .tar.gz holds them,
# the licence, the documents and the manual page under both names.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh
source release/package-checks.sh

ensure_packages musl-tools musl-dev
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --workflow --preset musl

build=build/musl
version=$(project_version "$build")
for program in ranksort rankscan; do
    built="$build/$program/$program"
    description=$(file -b "$built")
    grep -Eq "^ELF 64-bit LSB pie executable, x86-64, .*static-pie linked" <<<"$description" ||
        fail "$program is not a static PIE amd64 program: $description"
    # musl starts a program in __init_libc, and the GNU C library in
    # __libc_setup_tls; nothing of libstdc++ or libsupc++ is linked.
    symbols=$(nm "$built")
    grep -Eq " [Tt] __init_libc$" <<<"$symbols" || fail "$program is not linked with musl"
    ! grep -Eq " [Tt] __libc_setup_tls$" <<<"$symbols" || fail "$program is linked with the GNU C library"
    runtime=$(grep -E " [TWV] (_ZSt|_ZNSt|_ZN9__gnu_cxx|_ZN10__cxxabiv1|__cxa_|__gxx_)" <<<"$symbols" || true)
    [ -z "$runtime" ] || fail "$program holds parts of the C++ runtime: $runtime"
    check_hardening "$built" amd64
    report=$("$built" <examples/numbers.txt)
    [ "$report" = $'99\n17\n8' ] || fail "$program wrote: $report"
done

# PACKAGING.md says that musl's static start leaves RELRO writable, where the
# GNU C library's makes it read-only: a program that writes there must run
# to its end when built for musl, and be stopped when built for glibc.
probe="$work/probe"
mkdir "$probe"
cat >"$probe/relro.c" <<'END'
__attribute__((section(".data.rel.ro"))) int protected_value = 1;
int main(void) { *(volatile int *)&protected_value = 2; return protected_value - 2; }
END
gcc -specs=/usr/lib/x86_64-linux-musl/musl-gcc.specs -specs="$build/musl-static-pie.specs" \
    -static-pie -fPIE -Wl,-z,relro,-z,now "$probe/relro.c" -o "$probe/musl"
musl_description=$(file -b "$probe/musl")
[[ $musl_description == *"static-pie linked"* ]] || fail "the RELRO probe is no static PIE: $musl_description"
gcc -static-pie -fPIE -Wl,-z,relro,-z,now "$probe/relro.c" -o "$probe/glibc"
"$probe/musl" || fail "musl's static start now protects RELRO: PACKAGING.md's table says it does not"
! ("$probe/glibc") 2>/dev/null || fail "the GNU C library's static start left RELRO writable"

tar_gz="$build/ranks-$version-Linux-x86_64-musl.tar.gz"
[ -f "$tar_gz" ] || fail "$tar_gz was not made"
unpacked="$work/unpacked"
mkdir "$unpacked"
tar -xzf "$tar_gz" -C "$unpacked"
root="$unpacked/ranks-$version-Linux-x86_64-musl"
for file in bin/ranksort bin/rankscan share/doc/ranks/LICENSE share/doc/ranks/README.md \
    share/doc/ranks/copyright share/doc/ranks/changelog.gz share/man/man1/ranksort.1.gz \
    share/man/man1/rankscan.1.gz; do
    [ -f "$root/$file" ] || fail "$tar_gz does not hold $file"
done
for program in ranksort rankscan; do
    description=$(file -b "$root/bin/$program")
    grep -Eq "^ELF 64-bit LSB pie executable, x86-64, .*static-pie linked, stripped$" <<<"$description" ||
        fail "$program in $tar_gz is not a stripped static PIE amd64 program: $description"
done
echo "musl: passed; $(basename "$tar_gz") checked"
