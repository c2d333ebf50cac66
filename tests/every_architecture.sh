#!/usr/bin/env bash
# Cross-builds for each Linux architecture in cmake/linux-architectures.txt
# but the build machine's own, with Debian's cross compiler; runs the whole
# test suite of each under qemu-user; makes its .deb, RPM and .tar.gz and
# checks them; and prints a line for each. Two architectures build side by
# side (RANKS_SIDE_BY_SIDE sets how many). Name architectures, by Debian's
# names, to run only those:
#
#   bash tests/every_architecture.sh [riscv64] [armel] ...
set -euo pipefail
cd "$(dirname "$0")/.."
source tests/package_checks.sh

fail() {
    echo "every architecture: $*" >&2
    exit 1
}

# A newcomer finds every architecture of the table, and none besides, in the
# README's platform table, whose every column is right, and in
# `cmake --list-presets`; and the cross preset, given a missing or an unknown
# name, lists them.
check_names_are_listed() {
    local table listed
    table=$(printf '%s\n' "${architecture_names[@]}" | sort)
    listed=$(grep -oE '^\| Linux [a-z0-9]+' README.md | cut -d' ' -f3 | sort -u)
    [ "$listed" = "$table" ] || fail "the README's platform table names $(echo $listed), not $(echo $table)"
    local name row
    for name in "${architecture_names[@]}"; do
        row=$(grep -E "^\| Linux $name[ |]" README.md | tr -s ' ')
        [[ $row == *"| $name | ${rpm_architecture[$name]} |"* ]] ||
            fail "the README's row for $name does not give its Debian and RPM names: $row"
        if [ "$name" != amd64 ]; then
            [[ $row == *"\`g++-$(dpkg-architecture -a "$name" -qDEB_HOST_GNU_TYPE 2>/dev/null)\`"* ]] ||
                fail "the README's row for $name names another compiler: $row"
            [[ $row == *"under \`${qemu_program[$name]}\`"* ]] ||
                fail "the README's row for $name names another emulator: $row"
        fi
        if [[ ${expected_file_description[$name]} == *static-pie* ]]; then
            [[ $row == *"| static PIE |"* ]] || fail "the README's row for $name says no static PIE: $row"
        else
            [[ $row == *"| static (no PIE) |"* ]] || fail "the README's row for $name says static PIE: $row"
        fi
    done

    # The cross preset builds on amd64 for the others.
    local presets
    presets=$(cmake --list-presets)
    listed=$(sed -n 's/^ *"cross" *- Linux on RANKS_ARCH (\(.*\)),.*/\1/p' <<<"$presets" |
        sed 's/,\| or /\n/g' | tr -d ' ' | sort)
    [ "$listed" = "$(grep -vx amd64 <<<"$table")" ] ||
        fail "cmake --list-presets names $(echo $listed) for the cross preset, not the table's"

    local unknown refused
    for unknown in "" no-such-architecture; do
        refused=$(RANKS_ARCH=$unknown cmake --preset cross -B "$results/refused" 2>&1 | tr -s ' \n' ' ') &&
            fail "the cross preset took RANKS_ARCH=\"$unknown\""
        [[ $refused == *"$(printf '%s, ' "${architecture_names[@]}" | sed 's/, $//' | tr -s ' ')."* ]] ||
            fail "the cross preset, given RANKS_ARCH=\"$unknown\", did not list the names: $refused"
    done
}

# Builds, tests and packs one architecture, and checks its packages; prints
# its line, or the end of its log.
run_architecture() {
    local architecture=$1
    local log=build/cross-$architecture.log start=$SECONDS
    if ! RANKS_ARCH=$architecture cmake --workflow --preset cross >"$log" 2>&1 ||
        ! (check_packages "build/cross-$architecture" "$architecture") >>"$log" 2>&1; then
        tail -n 60 "$log"
        echo "$architecture: failed; the whole log is in $log"
        return 1
    fi
    local tests
    tests=$(grep -E "^[0-9]+% tests passed" "$log")
    echo "$architecture: $tests; .deb, RPM and .tar.gz checked; $((SECONDS - start)) s"
}

if (($# > 0)); then
    architectures=("$@")
else
    mapfile -t architectures < <(other_architectures)
fi
for architecture in "${architectures[@]}"; do
    require_architecture "$architecture"
done
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
check_names_are_listed

mkdir -p build
side_by_side=${RANKS_SIDE_BY_SIDE:-2}
[[ $side_by_side =~ ^[1-9][0-9]*$ ]] || fail "RANKS_SIDE_BY_SIDE is $side_by_side, not a count"
running=0
for architecture in "${architectures[@]}"; do
    if ((running == side_by_side)); then
        wait -n || true
        running=$((running - 1))
    fi
    echo "== $architecture: cross-built, tested under qemu-user, packed"
    (
        status=0
        run_architecture "$architecture" >"$results/$architecture" 2>&1 || status=$?
        cat "$results/$architecture"
        echo "$status" >"$results/$architecture.status"
    ) &
    running=$((running + 1))
done
wait

echo "== every architecture"
failed=0
for architecture in "${architectures[@]}"; do
    tail -n 1 "$results/$architecture"
    [ "$(cat "$results/$architecture.status")" = 0 ] || failed=1
done
exit "$failed"
