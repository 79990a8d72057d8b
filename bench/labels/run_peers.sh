#!/usr/bin/env bash
# Point labelling against Mapnik and MapServer in one run, in a Release
# build: builds the label benchmark, runs it, then the peers on the same
# points (peers.py), and prints one CSV table.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/setup-bench"
build="${KORVEL_BENCH_BUILD:-$root/build/labels-rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${KORVEL_JOBS:-3}" --target korvel_bench_labels >/dev/null
# KORVEL_LABEL_PNG=folder keeps every engine's image of each size there.
images="${KORVEL_LABEL_PNG:-$(mktemp -d)}"
mkdir -p "$images"
json=$(mktemp)
trap 'rm -f "$json"' EXIT
KORVEL_LABEL_PNG="$images" "$build/bench/labels/korvel_bench_labels" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json --benchmark_out="$json" --benchmark_out_format=json >/dev/null
python3 - "$json" <<'PY'
import json, sys
data = json.load(open(sys.argv[1]))
# Keep the medians only, named as single runs.
data["benchmarks"] = [dict(b, name=b["run_name"]) for b in data["benchmarks"] if b.get("aggregate_name") == "median"]
json.dump(data, open(sys.argv[1], "w"))
PY
/usr/bin/python3 "$here/peers.py" "$json" "$images"
