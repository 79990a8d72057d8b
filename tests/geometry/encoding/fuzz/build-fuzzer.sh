#!/usr/bin/env bash
# Builds the libFuzzer target over the WKB and ShapeData readers with clang,
# then runs it on a scratch copy of the corpus for the given seconds (60 by
# default). The checked-in corpus stays small: hand-made seeds plus the few
# fuzz-found inputs that add the most coverage. An input that crashes is
# minimised and added under a name that starts with its reader ("wkb-" or
# "shapedata-") and says what it is; names with "beyond", "negative",
# "truncated" or "one-word" must be refused (CorpusReplayTest).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../../.." && pwd)"
out="${FUZZ_OUT:-/tmp/korvel-shape-fuzz}"
seconds="${1:-60}"
mkdir -p "$out/scratch"
if ! command -v clang++ >/dev/null; then
  echo "build-fuzzer.sh: clang++ with libFuzzer is needed (Debian package clang)" >&2
  exit 1
fi

sources=(
  "$here/ShapeReaderFuzz.cpp"
  "$root"/geometry/shape/*.cpp
  "$root"/geometry/planar/*.cpp
  "$root"/geometry/units/*.cpp
  "$root/geometry/encoding/CShapeData.cpp"
  "$root/geometry/encoding/PolygonRings.cpp"
  "$root/geometry/encoding/ShapeData.cpp"
  "$root/geometry/encoding/WkbReader.cpp"
  "$root/geometry/encoding/WkbWriter.cpp"
  "$root/geometry/common/Exceptions.cpp"
  "$root/platform/comrt/WideString.cpp"
)
clang++ -std=c++20 -O1 -g -DKORVEL_FUZZ -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -I"$root/include" -I"$root/tests" "${sources[@]}" -o "$out/shape-reader-fuzz"

cp "$here"/corpus/* "$out/scratch/" 2>/dev/null || true
"$out/shape-reader-fuzz" -max_total_time="$seconds" -max_len=4096 "$out/scratch"
