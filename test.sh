#!/usr/bin/env bash
# Builds everything with the sanitizers, warnings as errors, and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/setup.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMBRA_SANITIZE=ON -DLUMBRA_WERROR=ON
cmake --build build/test
# The fuzz targets, built with clang and its sanitizers, 30 seconds each.
tools/fuzz_smoke.sh
# The test suite last, so that its summary closes the run.
cd build/test
ctest --output-on-failure -j "$(nproc)" --timeout 300
