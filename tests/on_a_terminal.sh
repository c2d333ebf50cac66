#!/usr/bin/env bash
# Runs a command with a terminal of its own as its standard input, as a
# user's shell starts it; under Wine, a Windows program started so has a
# console. What the command writes goes to a file, shown once it ends, so
# that the console's drawing on the terminal does not garble it; so that a
# command that waits for keys that never come is shown too, it is ended
# after SECONDS.
#
#   on_a_terminal.sh SECONDS COMMAND...
set -euo pipefail

seconds=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# --foreground: the command stays in the terminal's foreground, where the
# console reads the terminal; in the background it would stop at its first
# read.
script --quiet --return --command "timeout --foreground $seconds $(printf '%q ' "$@") >$(printf '%q' "$log") 2>&1" /dev/null \
    </dev/null >/dev/null || status=$?
cat "$log"
if [ "$status" -eq 124 ]; then
    printf 'on_a_terminal.sh: ended after %s seconds\n' "$seconds"
fi
exit "$status"
