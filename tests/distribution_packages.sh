#!/usr/bin/env bash
# Makes the source release and builds from it as a distribution does:
# rpmbuild -ta with the spec inside it, the tests run in %check, and rpmlint
# on the binary and source RPMs.
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/package_checks.sh

fail() {
    echo "distribution packages: $*" >&2
    exit 1
}

cmake --workflow --preset source-release
version=$(project_version build/release)
release="$PWD/build/release/ranks-$version.tar.gz"
[ -f "$release" ] || fail "$release was not made"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

echo "== RPM: rpmbuild -ta ranks-$version.tar.gz"
# Debian has no RPM database of the build dependencies: they are there as
# Debian packages, so rpmbuild is told not to look them up.
rpmbuild -ta --nodeps --define "_topdir $work/rpm" "$release" >"$work/rpmbuild.log" 2>&1 || {
    tail -n 60 "$work/rpmbuild.log"
    fail "rpmbuild -ta failed"
}
grep -q "100% tests passed" "$work/rpmbuild.log" || fail "rpmbuild ran no tests"
rpm_binary=$work/rpm/RPMS/$(uname -m)/ranks-$version-1.$(uname -m).rpm
rpm_source=$work/rpm/SRPMS/ranks-$version-1.src.rpm
[ -f "$rpm_binary" ] && [ -f "$rpm_source" ] || fail "rpmbuild made $(find "$work/rpm" -name '*.rpm')"
[ "$(rpm -qLp "$rpm_binary")" = /usr/share/doc/ranks/LICENSE ] || fail "LICENSE is not the licence"
rpmlint_output=$(rpmlint -c packaging/rpmlint.toml -r packaging/rpm/rpmlintrc "$rpm_binary" \
    "$rpm_source" 2>&1) || fail "rpmlint: $rpmlint_output"
grep -q " 0 errors, " <<<"$rpmlint_output" || fail "rpmlint: $rpmlint_output"
echo "rpmbuild -ta: $(basename "$rpm_binary") and $(basename "$rpm_source"), tests passed, rpmlint: no error"

echo "distribution packages: passed"
