#!/usr/bin/env bash
# Builds and tests as in a bare build chroot: no GoogleTest, no /dev/pts, no fusepy.
#
# Each part runs in a mount namespace of its own (as root), in which empty
# folders and files are mounted over what it hides:
# 1. without GoogleTest, a configure with the tests says what is missing,
#    and the distributions' builds without tests succeed: rpmbuild -ta
#    --without check, and dpkg-buildpackage under nocheck;
# 2. without /dev/pts, and without fusepy, the process tests pass, and those
#    that need a pseudo-terminal or FUSE skip, saying why;
# 3. with fusepy's module named fuse, as it is outside Debian, the FUSE tests
#    run and pass.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh

user=$(id -u)
[ "$user" -eq 0 ] || fail "it mounts in a namespace of its own, which takes root"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"
: >"$work/empty-file"
triplet=$(gcc -dumpmachine)

# hiding PATH...: sets `hide` to a command prefix that runs the command after
# it with each path hidden.
# shellcheck disable=SC2016 # expanded by the shell in the namespace
mount_hidden='set -euo pipefail
empty=$1 empty_file=$2 count=$3
shift 3
for path in "${@:1:count}"; do
    if [ -d "$path" ]; then
        mount --bind "$empty" "$path"
    elif [ -e "$path" ]; then
        mount --bind "$empty_file" "$path"
    fi
done
shift "$count"
exec "$@"'
hiding() {
    hide=(unshare --mount bash -c "$mount_hidden" hide "$work/empty" "$work/empty-file" "$#" "$@")
}

echo "== without GoogleTest"
hiding /usr/include/gtest /usr/include/gmock "/usr/lib/$triplet/cmake/GTest" /usr/src/googletest
status=0
"${hide[@]}" cmake -S . -B "$work/configured" >"$work/configure.log" 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "a configure with the tests and without GoogleTest succeeded"
grep -q "The tests need GoogleTest" "$work/configure.log" || {
    tail -n 20 "$work/configure.log"
    fail "a configure without GoogleTest did not say why it failed"
}
echo "a configure with the tests says: The tests need GoogleTest ..."

release=$(make_source_release)
version=$(release_version "$release")
"${hide[@]}" rpmbuild -ta --nodeps --without check --define "_topdir $work/rpm" "$release" \
    >"$work/rpmbuild.log" 2>&1 || {
    tail -n 40 "$work/rpmbuild.log"
    fail "rpmbuild -ta --without check failed without GoogleTest"
}
! grep -q "gtest\|tests passed" "$work/rpmbuild.log" || fail "rpmbuild --without check built or ran tests"
echo "rpmbuild -ta --without check: built, no test built"

debian=$work/debian
unpack_for_debian "$release" "$debian"
(cd "$debian/ranks-$version" &&
    "${hide[@]}" env DEB_BUILD_OPTIONS=nocheck dpkg-buildpackage -us -uc -Pnocheck) \
    >"$debian/build.log" 2>&1 || {
    tail -n 40 "$debian/build.log"
    fail "dpkg-buildpackage under nocheck failed without GoogleTest"
}
! grep -q "gtest\|tests passed" "$debian/build.log" || fail "dpkg-buildpackage under nocheck built or ran tests"
echo "dpkg-buildpackage under nocheck: built, no test built"

echo "== without /dev/pts and without fusepy"
cmake --preset test >/dev/null
cmake --build --preset test --target process_test >/dev/null
fusepy=$(/usr/bin/python3 -c 'import fusepy; print(fusepy.__file__)')
hiding /dev/pts "$fusepy"
"${hide[@]}" env -u RANKS_REQUIRE_FUSE PYTHONDONTWRITEBYTECODE=1 build/test/tests/process_test \
    >"$work/bare.log" 2>&1 || {
    tail -n 40 "$work/bare.log"
    fail "the process tests failed without /dev/pts and fusepy"
}
for reason in "no pseudo-terminal here: openpty" "no FUSE here: the Python module fusepy"; do
    grep -q "$reason" "$work/bare.log" || fail "no test skipped saying \"$reason\""
done
skipped=$(grep -c "^\[  SKIPPED \] .* ([0-9]* ms)$" "$work/bare.log" || true)
echo "the process tests pass; $skipped skip, saying why"

echo "== fusepy's module named fuse"
mkdir "$work/python"
cp "$fusepy" "$work/python/fuse.py"
hiding "$fusepy"
"${hide[@]}" env PYTHONPATH="$work/python" PYTHONDONTWRITEBYTECODE=1 RANKS_REQUIRE_FUSE=1 build/test/tests/process_test \
    --gtest_filter='*FailureThatOnlyTheCloseReports*:*FileThatCannotSeek*' >"$work/fuse.log" 2>&1 || {
    tail -n 40 "$work/fuse.log"
    fail "the FUSE tests failed with the module named fuse"
}
grep -q "^\[       OK \]" "$work/fuse.log" || {
    tail -n 5 "$work/fuse.log"
    fail "no FUSE test ran"
}
echo "the FUSE tests run with the module named fuse"

echo "bare: passed"
