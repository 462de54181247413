#!/usr/bin/env bash
# Builds every fuzz target (each fuzz/NAME.cpp is the target NAME) with clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, then runs all of them side
# by side for LUMBRA_FUZZ_SECONDS seconds each (30 by default). Any crash, leak,
# timeout or sanitizer report fails the run; its input is kept in
# build/fuzz/findings/ and named in the output.
#
# LUMBRA_JOBS limits the build's parallel jobs; LUMBRA_FUZZ_PARALLEL the
# targets that run at once (all by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=build/fuzz
seconds=${LUMBRA_FUZZ_SECONDS:-30}

targets=()
for source in fuzz/*.cpp; do targets+=("$(basename "$source" .cpp)"); done

mkdir -p build
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLUMBRA_FUZZ=ON -DLUMBRA_SANITIZE=ON -DLUMBRA_TESTS=OFF -DLUMBRA_BENCH=OFF > "$build.configure.log" 2>&1 ||
  { cat "$build.configure.log"; exit 1; }
cmake --build "$build" ${LUMBRA_JOBS:+-j "$LUMBRA_JOBS"} --target "${targets[@]}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
rm -rf "$build/findings"
mkdir -p "$build/findings"

# Seeds: the script driver's card scripts and lines (script, a zero byte,
# lines), the codec's reference streams and the empty stack.
mkdir -p "$work/corpus/script_fuzz" "$work/corpus/codec_fuzz" "$work/corpus/stack_fuzz"
data=tests/data/script_driver
for lines in "$data"/*lines.txt; do
  name=$(basename "$lines" _lines.txt)
  script="$data/${name}_script.txt"
  { [ -f "$script" ] && cat "$script"; printf '\0'; cat "$lines"; } > "$work/corpus/script_fuzz/$name"
done
codec=../shared/testdata/codec
if [ -d "$codec" ]; then
  for f in "$codec"/*.in; do
    [ -f "$f" ] || continue
    [ "$(stat -c %s "$f")" -lt 4096 ] || continue
    { printf '\x01'; cat "$f"; } > "$work/corpus/codec_fuzz/$(basename "$f").rt0"
    { printf '\x03'; cat "$f"; } > "$work/corpus/codec_fuzz/$(basename "$f").rt1"
  done
fi
{ head -c 16 /dev/zero; printf '\x00\x10\x00\x00\x94\x00\x00\x00\xa0\x00\x00\x00'; head -c 20 /dev/zero
  printf 'NRAT\x01\x00\x03\x003TMS\x03\x00\x00\x00\x00\x09\x00\x00'; head -c 28 /dev/zero
  printf '\x00\x09\x00\x00'; head -c 28 /dev/zero; printf '\x03\x00\x06\x00'; head -c 44 /dev/zero
} > "$work/corpus/stack_fuzz/empty.sta"

run_one() {
  local target=$1
  local folder="$work/run/$target"
  mkdir -p "$folder" "$work/corpus/$target"
  cd "$folder"
  if UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 LSAN_OPTIONS=suppressions="$root/tools/lsan_suppressions.txt" \
    "$root/$build/fuzz/$target" "$work/corpus/$target" -max_total_time="$seconds" -timeout=20 \
      -rss_limit_mb=2048 -max_len=8192 -print_final_stats=1 > log.txt 2>&1; then
    echo "$target: $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' log.txt | grep -o '[0-9]*$') executions, no findings"
  else
    echo "$target: FAILED"
    tail -n 60 log.txt
    for f in crash-* leak-* timeout-* oom-* slow-unit-*; do
      [ -f "$f" ] && cp "$f" "$root/$build/findings/$target-$f" && echo "kept $build/findings/$target-$f"
    done
    return 1
  fi
}
export -f run_one
export work root build seconds

printf '%s\n' "${targets[@]}" |
  xargs -P "${LUMBRA_FUZZ_PARALLEL:-${#targets[@]}}" -I{} bash -c 'run_one "$@"' _ {}
