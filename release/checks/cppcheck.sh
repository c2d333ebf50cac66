#!/usr/bin/env bash
# cppcheck finds nothing in any C++ file of the project.
set -euo pipefail
cd "$(dirname "$0")/../.."

cppcheck --std=c++20 --library=googletest --library=posix \
    --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 --quiet \
    -I console/include -I ranksort -I rankscan -I tests/support console ranksort rankscan tests fuzz bench
echo "cppcheck: nothing found"
