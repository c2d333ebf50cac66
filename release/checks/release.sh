#!/usr/bin/env bash
# The release in one command, made twice: the same bytes, listed whole.
#
# Runs release/make-release, which builds and checks every download from
# the source release, twice; then holds SHA256SUMS against the folder: it
# names every file there but itself, and nothing else, and `sha256sum -c`
# passes, on the whole folder and, with --ignore-missing, on one download
# alone, as a user checks it; and the second release's SHA256SUMS is the
# first one's.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# make_release: makes the release, its lines shown, and sets made to its
# folder, which its line of the count of downloads names. (The lines are
# kept in a file of their own: a tee to /dev/stderr would open standard
# error's file anew, and cut short the log that it may be.)
make_release() {
    release/make-release | tee "$work/lines"
    made=$(sed -n 's/^== \(.*\): [0-9]* downloads, and SHA256SUMS$/\1/p' "$work/lines")
    [ -d "$made" ] || fail "make-release named no release folder"
}

make_release
cp "$made/SHA256SUMS" "$work/first"
listed=$(cut -d' ' -f3- "$made/SHA256SUMS" | sort)
present=$(cd "$made" && find . -type f ! -name SHA256SUMS -printf '%P\n' | sort)
[ "$listed" = "$present" ] || fail "SHA256SUMS lists ${listed//$'\n'/ }; the folder holds ${present//$'\n'/ }"
(cd "$made" && sha256sum --quiet --strict -c SHA256SUMS) || fail "the downloads are not what SHA256SUMS says"
# As a user checks the one download taken, as the README says.
mkdir "$work/user"
one=$(sed -n '1s/^[0-9a-f]*  //p' "$made/SHA256SUMS")
cp "$made/SHA256SUMS" "$made/$one" "$work/user/"
checked=$(cd "$work/user" && sha256sum -c SHA256SUMS --ignore-missing)
[ "$checked" = "$one: OK" ] || fail "a user's check of $one alone says: $checked"

echo "== the release again"
first_folder=$made
make_release
[ "$made" = "$first_folder" ] || fail "the second release went into $made, not $first_folder"
diff "$work/first" "$made/SHA256SUMS" || fail "the second release differs from the first"
count=$(wc -l <"$work/first")
echo "release: made twice, the same bytes; SHA256SUMS lists $count downloads, each as it is"
