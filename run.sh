#!/usr/bin/env bash
# Builds the program optimised and runs it on its demo stack.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBRA_TESTS=OFF
cmake --build build/release
exec build/release/lumbra "$@"
