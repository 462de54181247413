#!/usr/bin/env bash
# Builds the program optimised and runs it on its demo stack.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMBRA_TESTS=OFF
cmake --build build/release
# With no stack named, the demo stack the build made from demo/demo_stack.script.
if [ "$#" -eq 0 ]; then
  set -- build/release/demo/Demo.sta
fi
exec build/release/lumbra "$@"
