#!/usr/bin/env bash
# The installed programs, their hardening, the manual page and the packages.
#
# Builds the packages, installs the release build into a temporary DESTDIR and
# runs the installed programs on the examples; checks the hardening that the
# binaries show, that the rendered manual page says what the programs
# themselves say, and what the .deb, the RPM and the .tar.gz hold.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh
source release/package-checks.sh
load_architectures

cmake --workflow --preset package
# The README's demo: both programs on both examples, where they agree and
# where they differ.
demo=$(cmake --workflow --preset demo 2>&1)
for shown in $'ranksort:\n99\n17\n8' $'ranksort:\n-1\n-2\n-3' $'rankscan:\n0\n0\n0'; do
    [[ $demo == *"$shown"* ]] || fail "the demo does not show ${shown//$'\n'/ }: $demo"
done
version=$(project_version build/release)
host=$(host_architecture)
require_architecture "$host"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build/release --prefix /usr
# The README's uninstall takes away what the manifest lists: every file and
# link that the install put in place.
put_in_place=$(cd "$stage" && find . \( -type f -o -type l \) | sed 's|^\.||' | sort)
listed=$(sort build/release/install_manifest.txt)
[ "$put_in_place" = "$listed" ] ||
    fail "install_manifest.txt does not list what the install put in place: $put_in_place"
grep -Fq 'xargs rm -- < build/release/install_manifest.txt' README.md || fail "the README's uninstall has changed"

for program in ranksort rankscan; do
    installed="$stage/usr/bin/$program"
    [ -x "$installed" ] || fail "$program was not installed"
    report=$("$installed" <examples/numbers.txt)
    [ "$report" = $'99\n17\n8' ] || fail "$program wrote: $report"
    check_built_for "$installed" "$host"
    check_hardening "$installed" "$host" glibc
done
for file in README.md LICENSE copyright changelog.gz; do
    [ -f "$stage/usr/share/doc/ranks/$file" ] || fail "$file was not installed"
done
[ ! -e "$stage/usr/share/lintian" ] || fail "cmake --install installed Debian's lintian override"

man1="$stage/usr/share/man/man1"
# One page for both programs, the second name a link to it.
link=$(readlink "$man1/rankscan.1.gz") || fail "rankscan.1.gz is not a link"
[ "$link" = ranksort.1.gz ] || fail "rankscan.1.gz links to $link, not ranksort.1.gz"
page="$stage/ranksort.1"
gzip -dc "$man1/ranksort.1.gz" >"$page"
lint=$(mandoc -T lint "$page" 2>&1) || fail "mandoc lint: $lint"
[ -z "$lint" ] || fail "mandoc lint: $lint"
for program in ranksort rankscan; do
    # Each line as a reader sees it, without the indentation.
    rendered=$(LC_ALL=C MANWIDTH=80 man -l "$man1/$program.1.gz" 2>"$stage/man-warnings" | sed 's/^ *//')
    warnings=$(cat "$stage/man-warnings")
    [ -z "$warnings" ] || fail "man -l $program.1.gz: $warnings"
    grep -q "^ranksort, rankscan -- " <<<"$rendered" || fail "$program.1.gz does not name both programs"

    # The page's example error line, ranksort's, is the one each program
    # prints but for its name.
    installed="$stage/usr/bin/$program"
    error_line=$("$installed" <examples/numbers.txt 2>&1 >/dev/full) && fail "$program succeeded on /dev/full"
    grep -Fxq "ranksort:${error_line#"$program:"}" <<<"$rendered" ||
        fail "the manual page does not show \"$error_line\" for $program"
done

# Every example Report on the page is the one the program writes, run as
# the page shows it, and each program has one.
examples=$(grep -E "^\\$ echo [-0-9 ]+ \| (ranksort|rankscan)\$" <<<"$rendered") ||
    fail "the manual page has no example with echo"
shown_programs=""
while IFS= read -r example; do
    command=${example#\$ }
    program=${command##*| }
    shown=$(grep -Fx -A3 "$example" <<<"$rendered" | sed -n 2,4p)
    report=$(cd "$stage" && PATH="$stage/usr/bin:$PATH" bash -c "$command")
    [ "$shown" = "$report" ] || fail "the page shows \"$example\" writing \"$shown\", not \"$report\""
    shown_programs+=" $program"
done <<<"$examples"
for program in ranksort rankscan; do
    grep -qw "$program" <<<"$shown_programs" || fail "the manual page has no example with echo for $program"
done

# The example of groups of ten in turn from a file that it makes works as written.
made=$(grep -E "^\\$ seq [0-9]+ > numbers.txt\$" <<<"$rendered") || fail "the page makes no numbers.txt"
turns=$(grep -F -A1 "$made" <<<"$rendered" | tail -n 1)
expected=$(grep -Fx -A6 "$turns" <<<"$rendered" | tail -n 6)
written=$(cd "$stage" && PATH="$stage/usr/bin:$PATH" bash -c "${made#\$ }; ${turns#\$ }")
[ "$written" = "$expected" ] || fail "\"$turns\" writes \"$written\", not what the page shows"

check_packages build/release "$host"

# The .deb and the RPM hold the same files, but for the lintian override,
# which only the .deb holds.
deb_files=$(dpkg-deb -c "build/release/ranks_${version}_$host.deb" |
    awk '$1 !~ /^d/ {print substr($6, 2)}' | grep -v "^/usr/share/lintian/" | sort)
rpm=$(cpack_rpm build/release "$version" "$host")
rpm_files=$(rpm -qlp "$rpm" |
    while read -r path; do [ -d "$stage$path" ] || echo "$path"; done | sort)
[ "$rpm_files" = "$deb_files" ] || fail "the RPM holds other files than the .deb: $rpm_files"

# The README's uninstall, with the stage before each path.
sed "s|^|$stage|" build/release/install_manifest.txt | xargs rm --
left=$(cd "$stage/usr" && find . \( -type f -o -type l \))
[ -z "$left" ] || fail "the README's uninstall left $left"

echo "install: passed"
