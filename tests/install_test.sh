#!/usr/bin/env bash
# Installs the release build into a temporary DESTDIR and runs the installed
# programs on the example, lints and renders both manual pages, and builds the
# packages and checks what they hold.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
    echo "install test: $*" >&2
    exit 1
}

cmake --workflow --preset package

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage" cmake --install build/release --prefix /usr

for program in ranksort rankscan; do
    installed="$stage/usr/bin/$program"
    [ -x "$installed" ] || fail "$program was not installed"
    report=$("$installed" <examples/numbers.txt)
    [ "$report" = $'99\n17\n8' ] || fail "$program wrote: $report"
    file "$installed" | grep -q "static-pie linked" || fail "$program is not static-pie"
done
for file in README.md LICENSE; do
    [ -f "$stage/usr/share/doc/ranks/$file" ] || fail "$file was not installed"
done

man1="$stage/usr/share/man/man1"
# Linted together, so that each page's reference to the other is found.
lint=$(cd "$man1" && mandoc -T lint ranksort.1 rankscan.1 2>&1) || fail "mandoc lint: $lint"
[ -z "$lint" ] || fail "mandoc lint: $lint"
for page in ranksort rankscan; do
    warnings=$(MANWIDTH=80 man -l "$man1/$page.1" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "man -l $page.1: $warnings"
    MANWIDTH=80 man -l "$man1/$page.1" 2>/dev/null | grep -q "^EXIT STATUS" ||
        fail "$page.1 does not render"
done

deb=$(ls build/release/ranks_*.deb)
contents=$(dpkg-deb -c "$deb")
for path in usr/bin/ranksort usr/bin/rankscan usr/share/man/man1/ranksort.1 \
    usr/share/man/man1/rankscan.1; do
    grep -q " \./$path\$" <<<"$contents" || fail "$deb lacks $path"
done
[ -z "$(dpkg-deb -f "$deb" Depends)" ] || fail "$deb has dependencies"
tar -tzf build/release/ranks-*.tar.gz | grep -q "/bin/ranksort$" || fail "the .tar.gz lacks ranksort"

echo "install test: passed"
