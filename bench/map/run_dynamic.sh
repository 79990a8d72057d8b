#!/usr/bin/env bash
# Points added at run time, in one run: this library's DynamicLayer and
# DynamicPoints, Mapnik's memory datasource and a GEOS STRtree (searches).
# Prints the CSV table of dynamic_peers.py. An optional argument sets the
# number of points (1,000,000 by default).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/setup-bench"
build="${KORVEL_BENCH_BUILD:-$root/build/map-rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${KORVEL_JOBS:-3}" --target korvel_bench_dynamic >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 "$here/dynamic_peers.py" "$build/bench/map/korvel_bench_dynamic" "$work" "${1:-1000000}"
