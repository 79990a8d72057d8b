#!/usr/bin/env bash
# Renders 10,000 queued polygons, 1,000 callouts and 1,000 queued labels
# into the same 1024 x 768 PNG with this library, Mapnik (memory datasource)
# and MapServer (inline features), in one run, and prints the median
# milliseconds per render and each process's peak memory. Pass a folder to
# keep the pictures and inputs there.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/setup-bench"
build="${KORVEL_BENCH_BUILD:-$root/build/map-rel}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${KORVEL_JOBS:-3}" --target korvel_bench_map_overlays >/dev/null
if [ $# -gt 0 ]; then
  work="$1"
  mkdir -p "$work"
else
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
fi
/usr/bin/python3 "$here/overlay_peers.py" "$build/bench/map/korvel_bench_map_overlays" "$work"
