#!/usr/bin/env bash
# Builds the libFuzzer target over the GIF decoder with clang, then runs it
# on a scratch copy of the corpus for the given seconds (60 by default).
# The checked-in corpus stays small: hand-made seeds plus the few
# fuzz-found inputs that add the most coverage. Names that contain
# "truncated", "corrupt", "trailer" or "no-colour-table" must be refused,
# every other one decoded (CorpusReplayTest).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
out="${FUZZ_OUT:-/tmp/korvel-gif-fuzz}"
source "$root/tests/support/build-and-run-fuzzer.sh"

compile_args=(
  -I"$root/build/test/include" -I"$root/tests"
  "$here/GifDecoderFuzz.cpp"
  "$root/drawing/pictures/GifDecoder.cpp"
  "$root/drawing/pictures/PackedDib.cpp"
  "$root/platform/kernel/FileSystem.cpp"
  "$root/platform/kernel/DirectoryReader.cpp"
  "$root/platform/comrt/WideString.cpp"
)
run_args=(-max_len=8192 -dict="$here/gif.dict")
build_and_run_fuzzer gif-decoder-fuzz "${1:-60}"
