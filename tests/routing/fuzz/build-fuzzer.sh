#!/usr/bin/env bash
# Builds the libFuzzer target over the network-file reader with clang, then
# runs it on a scratch copy of the corpus for the given seconds (60 by
# default). The checked-in corpus stays small: hand-made seeds plus the few
# fuzz-found inputs that add the most coverage. Names that start with "bad-"
# must be refused, every other one read (CorpusReplayTest).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
out="${FUZZ_OUT:-/tmp/korvel-rtn-fuzz}"
seconds="${1:-60}"
mkdir -p "$out/scratch"
"$root/scripts/setup-bench"
if ! command -v clang++ >/dev/null; then
  echo "build-fuzzer.sh: clang++ with libFuzzer is needed (Debian packages clang, libclang-rt-14-dev)" >&2
  exit 1
fi
dgl_include="$(ls -d /usr/lib/grass*/include | head -1)"
dgl_lib="$(ls -d /usr/lib/grass*/lib | head -1)"
clang++ -std=c++20 -O1 -g -DKORVEL_FUZZ -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$root" -I"$root/include" -I"$root/tests" -isystem "$dgl_include" \
  "$here/NetworkFileFuzz.cpp" "$root/routing/net/NetworkFileFormat.cpp" "$root/routing/net/GraphStream.cpp" "$root/routing/net/CShortestPath.cpp" \
  "$root/routing/dgl/Dgl.cpp" -L"$dgl_lib" -lgrass_dgl -Wl,-rpath,"$dgl_lib" -o "$out/rtn-fuzz"

cp "$here"/corpus/* "$out/scratch/" 2>/dev/null || true
"$out/rtn-fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=1024 "$out/scratch"
