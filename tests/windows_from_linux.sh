#!/usr/bin/env bash
# The Windows programs in turn on one standard input that a Linux shell
# hands them through the emulator: a Linux file keeps every promise, and a
# closed standard output is told.
#
#   windows_from_linux.sh NAME PROGRAM ERROR_LINE EMULATOR...
#
# ERROR_LINE is the tests' error_line program, which writes the error line
# as the programs' own code makes it.
set -euo pipefail

name=$1
program=$2
error_line=$3
shift 3
emulator=("$@")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# expect WHAT EXPECTED ACTUAL: says which check failed, and counts it.
expect() {
    if [ "$2" != "$3" ]; then
        printf '%s: %s: expected %q, got %q\n' "$name" "$1" "$2" "$3"
        failures=$((failures + 1))
    fi
}

run() {
    "${emulator[@]}" "$program"
}

seq 1 30 >"$work/thirty"
turns=$( (run; run; head -c 3) <"$work/thirty" | tr -d '\r')
expect "two in turn on a file, then the rest" "$(printf '10\n9\n8\n20\n19\n18\n\n21')" "$turns"

printf '1 2 3 4 5 6 7 8 9 10-50 1 2 3 4 5 6 7 8 9' >"$work/sign"
turns=$( (run; run) <"$work/sign" | tr -d '\r')
expect "a sign ends the tenth number" "$(printf '10\n9\n8\n9\n8\n7')" "$turns"

printf '1 2 3 4 5 6 7 8 9 10\032 11' >"$work/ctrl_z"
rest=$( (run >/dev/null; cat) <"$work/ctrl_z" | od -An -c | tr -s ' ')
expect "Ctrl-Z stays for the next reader" " 032 1 1" "$rest"

status=0
"${emulator[@]}" "$program" <"$work/thirty" 2>"$work/error" >&- || status=$?
expect "closed standard output: status" 1 "$status"
error=$(tr -d '\r' <"$work/error")
# EBADF is 9 in Windows' C runtime, as on Linux.
expected=$("${emulator[@]}" "$error_line" "$name" write 9 | tr -d '\r')
expect "closed standard output: the error line" "$expected" "$error"

[ "$failures" -eq 0 ]
