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
source "$root/tests/support/build-and-run-fuzzer.sh"

compile_args=(
  -I"$root/tests"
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
run_args=(-max_len=4096)
build_and_run_fuzzer shape-reader-fuzz "${1:-60}"
