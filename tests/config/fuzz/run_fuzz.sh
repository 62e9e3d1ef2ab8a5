#!/usr/bin/env bash
# Builds the INI and program-file fuzzer with clang (libFuzzer, ASan, UBSan)
# against the system's Qt Core and runs it for a bounded time over the seed
# corpus: real program, devices and settings files, and every finding so far.
# Fails on a crash, a leak, undefined behaviour or a broken round trip.
# Usage: run_fuzz.sh CLANGXX SRC_DIR GENERATED_INCLUDE_DIR FUZZ_DIR OUT_DIR SECONDS
set -euo pipefail
cxx=$1 src=$2 generated=$3 fuzz=$4 out=$5 seconds=${6:-40}

runtime="$("$cxx" -print-resource-dir)/lib/linux/libclang_rt.fuzzer-$(uname -m).a"
if [[ ! -f $runtime ]]; then
  echo "libFuzzer runtime not found ($runtime): install libclang-rt-14-dev"
  exit 1
fi
read -r -a qt_flags <<<"$(pkg-config --cflags --libs Qt6Core)"

sources=("$src/config/ini_file.cpp" "$src/config/ini_text_codec.cpp" "$src/config/atomic_file.cpp"
  "$src/config/settings.cpp" "$src/config/settings_io.cpp" "$src/config/settings_keys.cpp"
  "$src/engine/condition_table.cpp" "$src/engine/program_file.cpp" "$src/engine/program_file_loader.cpp"
  "$src/engine/relay_object.cpp" "$src/boards/ftdi_registry.cpp" "$src/boards/ftdi_interface.cpp"
  "$src/boards/contact_mode.cpp")
binary="$out/ini_fuzz"
mkdir -p "$out/work-corpus" "$out/artifacts"
if [[ ! -x $binary ]] || [[ -n $(find "${sources[@]}" "$src"/config/*.h "$src"/engine/*.h "$src"/boards/*.h \
  "$fuzz/ini_fuzz.cpp" -newer "$binary" -print -quit) ]]; then
  "$cxx" -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
    -I"$src" -I"$generated" "${sources[@]}" "$fuzz/ini_fuzz.cpp" "${qt_flags[@]}" -o "$binary.tmp"
  mv "$binary.tmp" "$binary"
fi

# Files of up to 64 KiB; every finding exits 1 (libFuzzer's own 77 is ctest's skip code).
"$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -error_exitcode=1 -timeout_exitcode=1 \
  -artifact_prefix="$out/artifacts/" -print_final_stats=1 \
  "$out/work-corpus" "$fuzz/corpus"
