#!/usr/bin/env bash
# PLATFORMS.md and the cross preset agree with the table of architectures.
#
# Holds PLATFORMS.md against the table of Linux architectures: a newcomer
# finds every architecture of the table there, and none besides, with every
# column right, its musl among them; and the cross preset, given a missing or an unknown name,
# lists them.
set -euo pipefail
cd "$(dirname "$0")/../.."
source release/lib.sh
load_architectures

table=$(printf '%s\n' "${architecture_names[@]}" | sort)
names=$(grep -oE '^\| Linux [a-z0-9]+' PLATFORMS.md | cut -d' ' -f3 | sort -u)
[ "$names" = "$table" ] || fail "PLATFORMS.md names ${names//$'\n'/ }, not ${table//$'\n'/ }"
host=$(host_architecture)
for name in "${architecture_names[@]}"; do
    row=$(grep -E "^\| Linux ${name}[ |]" PLATFORMS.md | tr -s ' ')
    [[ $row == *"| $name | ${rpm_architecture[$name]} |"* ]] ||
        fail "the row for $name does not give its Debian and RPM names: $row"
    if [ "$name" != "$host" ]; then
        triplet=$(gnu_triplet "$name")
        [[ $row == *"\`g++-$triplet\`"* ]] || fail "the row for $name names another compiler: $row"
        [[ $row == *"under \`${qemu_program[$name]}\`"* ]] ||
            fail "the row for $name names another emulator: $row"
    fi
    if [ -z "${expected_musl_file_description[$name]}" ]; then
        [[ $row == *"| none: "* ]] || fail "the row for $name names a musl that the table has not: $row"
    elif [ "$name" = "$host" ]; then
        [[ $row == *"| \`musl-tools\`, \`musl-dev\` |"* ]] || fail "the row for $name names no musl: $row"
    else
        [[ $row == *"| \`musl-dev:$name\` |"* ]] || fail "the row for $name names no musl-dev:$name: $row"
    fi
    if [[ ${expected_file_description[$name]} == *static-pie* ]]; then
        [[ $row == *"| static PIE |"* ]] || fail "the row for $name says no static PIE: $row"
    else
        [[ $row == *"| static (no PIE) |"* ]] || fail "the row for $name says static PIE: $row"
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
listed=$(printf '%s, ' "${architecture_names[@]}")
listed="${listed%, }."
for unknown in "" no-such-architecture; do
    status=0
    refused=$(RANKS_ARCH=$unknown cmake --preset cross -B "$work/refused" 2>&1) || status=$?
    [ "$status" -ne 0 ] || fail "the cross preset took RANKS_ARCH=\"$unknown\""
    refused=$(tr -s ' \n' ' ' <<<"$refused")
    [[ $refused == *"$listed"* ]] ||
        fail "the cross preset, given RANKS_ARCH=\"$unknown\", did not list the names: $refused"
done
echo "platforms: PLATFORMS.md and the cross preset agree with the table"
