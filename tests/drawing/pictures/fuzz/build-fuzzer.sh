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
seconds="${1:-60}"
mkdir -p "$out/scratch"
if ! command -v clang++ >/dev/null; then
  echo "build-fuzzer.sh: clang++ with libFuzzer is needed (Debian package clang)" >&2
  exit 1
fi

sources=(
  "$here/GifDecoderFuzz.cpp"
  "$root/drawing/pictures/GifDecoder.cpp"
  "$root/drawing/pictures/PackedDib.cpp"
  "$root/platform/kernel/FileSystem.cpp"
  "$root/platform/kernel/DirectoryReader.cpp"
  "$root/platform/comrt/WideString.cpp"
)
clang++ -std=c++20 -O1 -g -DKORVEL_FUZZ -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -I"$root/include" -I"$root/build/test/include" -I"$root/tests" "${sources[@]}" -o "$out/gif-decoder-fuzz"

cp "$here"/corpus/* "$out/scratch/" 2>/dev/null || true
"$out/gif-decoder-fuzz" -max_total_time="$seconds" -max_len=8192 -dict="$here/gif.dict" "$out/scratch"
