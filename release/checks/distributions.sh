#!/usr/bin/env bash
# Builds as distributions do: plain, cross, from the source release, as .rpm and .deb.
#
# Checks the build as distributions make it: a configure without a preset,
# and a cross build without an emulator. Then makes the source release,
# builds the packages from it outside git and inside an unrelated repository
# and compares them with the checkout's, and builds from it as
# distributions do:
# - RPM: rpmbuild -ta with the spec file inside it, the tests run in %check, and
#   rpmlint on the binary and source RPMs;
# - Debian: the release as the .orig.tar.gz, release/debian/ copied in,
#   dpkg-buildpackage -us -uc with the tests, then lintian --pedantic on the
#   .dsc, .changes and .deb, blhc on the build log and hardening-check on the
#   programs.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh
source release/package-checks.sh
load_architectures

release=$(make_source_release)
version=$(release_version "$release")
host=$(host_architecture)
require_architecture "$host"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== a configure without a preset, given flags that hold some of the project's hardening"
plain=$work/plain
CXXFLAGS="-O2 -fstack-protector-strong -D_FORTIFY_SOURCE=2" LDFLAGS="-Wl,-z,relro" \
    cmake -S . -B "$plain" -DBUILD_TESTING=OFF -DRANKS_HARDENING=ON >/dev/null
cmake --build "$plain" --target ranksort -- VERBOSE=1 >"$work/plain.log" 2>&1 || {
    tail -n 20 "$work/plain.log"
    fail "the plain build failed"
}
grep -F -e " -c " -e " -o ranksort " "$work/plain.log" | while read -r line; do
    duplicates=$(tr ' ' '\n' <<<"$line" | grep -E '^-(f|W|D|U)' | sort | uniq -d)
    [ -z "$duplicates" ] || fail "a flag twice ($duplicates): $line"
    ! grep -q -- "-D_FORTIFY_SOURCE=3" <<<"$line" || fail "a fortify level forced: $line"
done
file -b "$plain/ranksort/ranksort" | grep -q "dynamically linked" ||
    fail "the plain build does not link dynamically"
echo "no flag twice, the given fortify level kept, linked dynamically"

echo "== a cross build as a distribution makes it: a cross toolchain and no emulator"
# RANKS_QEMU=OFF stands for an emulator that is not installed.
(RANKS_ARCH=arm64 cmake --preset cross -B "$work/arm64" -DRANKS_QEMU=OFF &&
    cmake --build "$work/arm64") >"$work/arm64.log" 2>&1 || {
    tail -n 20 "$work/arm64.log"
    fail "the cross build without an emulator failed"
}
file -b "$work/arm64/ranksort/ranksort" | grep -q "ARM aarch64" || fail "no arm64 ranksort was built"
echo "configured and built, the tests left to run where an emulator is"

echo "== the release's packages, built outside git and inside an unrelated repository"
# The checkout's packages, from a clone of the same commit, so that nothing
# of an earlier build in this work tree comes in.
git clone --quiet --no-local "$PWD" "$work/checkout"
(cd "$work/checkout" && cmake --workflow --preset package) >"$work/checkout.log" 2>&1 ||
    fail "the package workflow failed in the checkout"
rpm_name=${rpm_architecture[$host]}
cpack_rpm_file=$(cpack_rpm . "$version" "$host")
packages=("ranks_${version}_$host.deb" "${cpack_rpm_file#./}" "ranks-$version-Linux-$rpm_name.tar.gz")
for place in outside-git inside-another-repository; do
    root=$work/$place
    mkdir -p "$root"
    if [ "$place" = inside-another-repository ]; then
        git -C "$root" init --quiet
        GIT_COMMITTER_DATE="2001-01-01T00:00:00Z" git -C "$root" -c user.name=other \
            -c user.email=other@example.invalid commit --quiet --allow-empty -m other
    fi
    tar -xzf "$release" -C "$root"
    (cd "$root/ranks-$version" && cmake --workflow --preset package) >"$work/$place.log" 2>&1 || {
        tail -n 20 "$work/$place.log"
        fail "the package workflow failed $place"
    }
    for package in "${packages[@]}"; do
        cmp -s "$work/checkout/build/release/$package" "$root/ranks-$version/build/release/$package" ||
            fail "$package built $place differs from the checkout's"
    done
    echo "$place: the same .deb, RPM and .tar.gz as the checkout's"
done

echo "== RPM: rpmbuild -ta ranks-$version.tar.gz"
# Debian has no RPM database of the build dependencies: they are there as
# Debian packages, so rpmbuild is told not to look them up.
rpmbuild -ta --nodeps --define "_topdir $work/rpm" "$release" >"$work/rpmbuild.log" 2>&1 || {
    tail -n 60 "$work/rpmbuild.log"
    fail "rpmbuild -ta failed"
}
grep -q "100% tests passed" "$work/rpmbuild.log" || fail "rpmbuild ran no tests"
rpm_binary=$work/rpm/RPMS/$rpm_name/ranks-$version-1.$rpm_name.rpm
rpm_source=$work/rpm/SRPMS/ranks-$version-1.src.rpm
for made in "$rpm_binary" "$rpm_source"; do
    [ -f "$made" ] || fail "rpmbuild did not make $made"
done
licence=$(rpm -qLp "$rpm_binary")
[ "$licence" = /usr/share/licenses/ranks/LICENSE ] || fail "the licence is $licence"
# The RPM owns the folders it makes, and carries the examples as the .deb does.
listed=$(rpm -qlp "$rpm_binary")
for path in /usr/share/doc/ranks /usr/share/doc/ranks/README.md /usr/share/doc/ranks/CHANGELOG.md \
    /usr/share/doc/ranks/examples /usr/share/doc/ranks/examples/numbers.txt \
    /usr/share/doc/ranks/examples/negatives.txt /usr/share/licenses/ranks; do
    grep -qx "$path" <<<"$listed" || fail "$(basename "$rpm_binary") does not list $path"
done
check_rpmlint "$rpm_binary" "$rpm_source"
echo "rpmbuild -ta: $(basename "$rpm_binary") and $(basename "$rpm_source"), tests passed, rpmlint: no error"

echo "== Debian: dpkg-buildpackage with ranks_$version.orig.tar.gz"
debian_version=$(dpkg-parsechangelog -l release/debian/changelog -S Version)
[ "${debian_version%-*}" = "$version" ] ||
    fail "release/debian/changelog is at $debian_version, the project at $version"
debian=$work/debian
unpack_for_debian "$release" "$debian"
(cd "$debian/ranks-$version" && dpkg-buildpackage -us -uc) >"$debian/build.log" 2>&1 || {
    tail -n 60 "$debian/build.log"
    fail "dpkg-buildpackage failed"
}
grep -q "100% tests passed" "$debian/build.log" || fail "dpkg-buildpackage ran no tests"
changes=$debian/ranks_${debian_version}_$host.changes
deb=$debian/ranks_${debian_version}_$host.deb
for made in "$changes" "$deb"; do
    [ -f "$made" ] || fail "dpkg-buildpackage did not make $made"
done
# lintian runs as root too, but says it would rather not.
check_lintian "$changes"
blhc_findings=$(blhc "$debian/build.log" 2>&1) || fail "blhc: $blhc_findings"
unpacked=$debian/unpacked
dpkg-deb -x "$deb" "$unpacked"
# Control-flow protection cannot show: Debian 12's C library start files
# (Scrt1.o, crti.o, crtn.o) carry no IBT or SHSTK property, and the linker
# marks a program only when every object it links has the marks.
for program in ranksort rankscan; do
    hardening=$(hardening-check --nocfprotection "$unpacked/usr/bin/$program" 2>&1) ||
        fail "hardening-check: $hardening"
done
echo "dpkg-buildpackage: $(basename "$deb"), .dsc and .changes, tests passed, lintian, blhc and hardening-check clean"

echo "== the distributions' builds are newer than cpack's of the same version"
cpack_rpm_version=$(rpm -qp --queryformat '%{VERSION}-%{RELEASE}' "$work/checkout/build/release/${cpack_rpm_file#./}")
built_rpm_version=$(rpm -qp --queryformat '%{VERSION}-%{RELEASE}' "$rpm_binary")
order=$(rpm --eval "%{lua: print(rpm.vercmp('$cpack_rpm_version', '$built_rpm_version'))}")
[ "$order" = -1 ] || fail "cpack's RPM $cpack_rpm_version is not older than ranks.spec's $built_rpm_version"
cpack_deb_version=$(dpkg-deb -f "$work/checkout/build/release/ranks_${version}_$host.deb" Version)
dpkg --compare-versions "$cpack_deb_version" lt "$debian_version" ||
    fail "cpack's .deb $cpack_deb_version is not older than the Debian build's $debian_version"
echo "RPM $cpack_rpm_version before $built_rpm_version; .deb $cpack_deb_version before $debian_version"

echo "== autopkgtest: debian/tests on the installed .deb"
# The null testbed is this machine: the package is installed here for the
# tests, and removed again after them.
status=0
autopkgtest --quiet "$deb" "$debian/ranks_$debian_version.dsc" -- null >"$debian/autopkgtest.log" 2>&1 ||
    status=$?
dpkg --purge ranks >/dev/null
if [ "$status" -ne 0 ]; then
    tail -n 40 "$debian/autopkgtest.log"
    fail "autopkgtest failed with status $status"
fi
echo "autopkgtest: passed"

echo "distributions: passed"
