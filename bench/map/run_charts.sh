#!/usr/bin/env bash
# Pies and bars of BIR74, SID74 and NWBIR74 at each of 3,200 counties,
# rendered into the same 1024 x 768 PNG by this library and by MapServer's
# map2img (CHART layers), in one run, beside the layer alone (also with
# Mapnik, which has no charts). The counties are North Carolina's 100 laid
# out 32 times side by side (8 columns of 9 degrees, 4 rows of 4 degrees):
# real shapes and values, as many charts as a US counties layer.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/setup-bench"
build="${KORVEL_BENCH_BUILD:-$root/build/map-rel}"
data="${KORVEL_TEST_DATA:-$("$root/scripts/fetch-test-data")}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${KORVEL_JOBS:-3}" --target korvel_bench_map_charts >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sql=""
for row in 0 1 2 3; do
  for column in 0 1 2 3 4 5 6 7; do
    part="SELECT ST_Translate(geometry, $((column * 9)), $((row * 4)), 0) AS geometry, BIR74, SID74, NWBIR74 FROM nc"
    sql="${sql:+$sql UNION ALL }$part"
  done
done
ogr2ogr -q -dialect SQLite -sql "$sql" "$work/counties.shp" "$data/r-cran-sf/nc.shp"
/usr/bin/python3 "$here/chart_peers.py" "$build/bench/map/korvel_bench_map_charts" "$work" \
  "$work/counties.shp" BIR74 SID74 NWBIR74
