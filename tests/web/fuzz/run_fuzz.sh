#!/usr/bin/env bash
# Builds the request-parsing fuzzer with clang (libFuzzer, ASan, UBSan) and
# runs it for a bounded time over the seed corpus, which also keeps every
# crash found so far. Fails on a crash, a leak or undefined behaviour.
# Usage: run_fuzz.sh CLANGXX SRC_DIR FUZZ_DIR OUT_DIR SECONDS
set -euo pipefail
cxx=$1 src=$2 fuzz=$3 out=$4 seconds=${5:-40}

runtime="$("$cxx" -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
if [[ ! -f $runtime ]]; then
  echo "libFuzzer runtime not found ($runtime): install libclang-rt-14-dev"
  exit 77
fi

sources=("$src/web/request_target.cpp" "$src/web/basic_auth.cpp" "$src/web/web_login.cpp" "$src/web/cross_site.cpp")
binary="$out/web_fuzz"
mkdir -p "$out/work-corpus" "$out/artifacts"
if [[ ! -x $binary ]] || [[ -n $(find "${sources[@]}" "$src"/web/*.h "$fuzz/web_fuzz.cpp" -newer "$binary" -print -quit) ]]; then
  "$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$src" "${sources[@]}" "$fuzz/web_fuzz.cpp" -o "$binary.tmp"
  mv "$binary.tmp" "$binary"
fi

# Request lines are at most 8 KiB long; libFuzzer's own exit code (77) is
# ctest's skip code here, so every finding exits 1.
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=9000 \
  -error_exitcode=1 -timeout_exitcode=1 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$out/work-corpus" "$fuzz/corpus"
