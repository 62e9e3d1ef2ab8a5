#!/usr/bin/env bash
# Builds the expression fuzzer with clang and runs it for a bounded time over
# the seed corpus (which also holds every crash found so far). Fails when the
# fuzzer finds a crash, a leak or undefined behaviour.
# Usage: run_fuzz.sh CLANGXX SRC_DIR FUZZ_DIR OUT_DIR SECONDS
set -euo pipefail
cxx=$1
src=$2
fuzz=$3
out=$4
seconds=${5:-60}

# Debian ships the libFuzzer runtime apart from clang (libclang-rt-NN-dev).
runtime="$("$cxx" -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
if [[ ! -f $runtime ]]; then
  echo "libFuzzer runtime not found ($runtime): install libclang-rt-14-dev; fuzzing skipped"
  exit 77
fi

mkdir -p "$out/work-corpus" "$out/artifacts"
mapfile -t sources < <(find "$src/expr" -maxdepth 1 -name '*.cpp' ! -name 'haexpr_main.cpp' | sort)
binary="$out/expr_fuzz"

# Rebuild only when a source or header changed since the last build.
if [[ ! -x $binary ]] || [[ -n $(find "$src/expr" "$fuzz/expr_fuzz.cpp" "$fuzz/../expr_test_util.h" -newer "$binary" -print -quit) ]]; then
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$src" "${sources[@]}" "$fuzz/expr_fuzz.cpp" -o "$binary.tmp"
  mv "$binary.tmp" "$binary"
fi

# Inputs up to just past the length bound of one text (10 000 characters).
# Every finding exits 1: libFuzzer's own default (77) is ctest's skip code here.
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=10240 \
  -error_exitcode=1 -timeout_exitcode=1 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$out/work-corpus" "$fuzz/corpus"
