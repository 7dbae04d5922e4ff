#!/bin/sh
# Fails, naming each file, when a C++ source of the tree differs from what clang-format makes of
# it with the tree's .clang-format.
set -eu
cd "$1"
report=$(find src tests tools fuzz bench \( -name '*.cpp' -o -name '*.h' \) -print0 |
         xargs -0 clang-format --dry-run 2>&1 | grep 'warning: code should be clang-formatted' || true)
if [ -n "$report" ]; then
    echo "$report" | cut -d: -f1 | sort -u | sed 's/^/not formatted (run clang-format -i): /'
    exit 1
fi
