#!/usr/bin/env bash
# The installed programs, their hardening, the manual pages and the packages.
#
# Builds the packages, installs the release build into a temporary DESTDIR and
# runs the installed programs on the examples; checks the hardening that the
# binaries show, that each rendered manual page says what the program itself
# says, and what the .deb, the RPM and the .tar.gz hold.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh
source release/package-checks.sh
load_architectures

cmake --workflow --preset package
# The README's demo: both programs on both examples, where they agree and
# where they differ.
demo=$(cmake --workflow --preset demo 2>&1)
for shown in $'ranksort:\n99\n17\n8\n' $'ranksort:\n-1\n-2\n-3\n' $'rankscan:\n0\n0\n0\n'; do
    [[ $demo == *"$shown"* ]] || fail "the demo does not show ${shown//$'\n'/ }: $demo"
done
version=$(project_version build/release)
host=$(host_architecture)
require_architecture "$host"
grep -q "gives, $version now;" README.md || fail "the README does not name version $version"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build/release --prefix /usr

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
# Linted together, so that each page's reference to the other is found.
pages="$stage/pages"
mkdir "$pages"
for program in ranksort rankscan; do
    gzip -dc "$man1/$program.1.gz" >"$pages/$program.1"
done
lint=$(cd "$pages" && mandoc -T lint ranksort.1 rankscan.1 2>&1) || fail "mandoc lint: $lint"
[ -z "$lint" ] || fail "mandoc lint: $lint"
for program in ranksort rankscan; do
    page="$man1/$program.1.gz"
    # Each line as a reader sees it, without the indentation.
    rendered=$(LC_ALL=C MANWIDTH=80 man -l "$page" 2>"$stage/man-warnings" | sed 's/^ *//')
    warnings=$(cat "$stage/man-warnings")
    [ -z "$warnings" ] || fail "man -l $program.1.gz: $warnings"

    # The page's example error line is the one the program prints.
    installed="$stage/usr/bin/$program"
    error_line=$("$installed" <examples/numbers.txt 2>&1 >/dev/full) && fail "$program succeeded on /dev/full"
    grep -Fxq "$error_line" <<<"$rendered" || fail "$program.1 does not show \"$error_line\""

    # The page's example Report is the one the program writes for its input.
    example=$(grep -E "^\\\$ echo [-0-9 ]+ \| $program\$" <<<"$rendered") ||
        fail "$program.1 has no example with echo"
    numbers=${example#\$ echo }
    numbers=${numbers% | "$program"}
    report=$(echo "$numbers" | "$installed")
    shown=$(grep -Fx -A3 "$example" <<<"$rendered" | tail -n 3)
    [ "$shown" = "$report" ] || fail "$program.1 shows the Report \"$shown\", the program writes \"$report\""
done

check_packages build/release "$host"

# The .deb and the RPM hold the same files, but for the lintian override,
# which only the .deb holds.
deb_files=$(dpkg-deb -c "build/release/ranks_${version}_$host.deb" |
    awk '$1 !~ /^d/ {print substr($6, 2)}' | grep -v "^/usr/share/lintian/" | sort)
rpm=$(cpack_rpm build/release "$version" "$host")
rpm_files=$(rpm -qlp "$rpm" |
    while read -r path; do [ -d "$stage$path" ] || echo "$path"; done | sort)
[ "$rpm_files" = "$deb_files" ] || fail "the RPM holds other files than the .deb: $rpm_files"

echo "install: passed"
