#!/usr/bin/env bash
# Renders the same shapefiles into the same 1024 x 768 PNG with this
# library, MapServer's map2img and Mapnik, in one run, with the same
# styling (fill 0xD0D0D0, one-pixel outline 0x505050, white background),
# and prints the median milliseconds per render and each process's peak
# memory. Data: the world's countries (naturalearth_lowres) and the same
# countries densified to about a million vertices.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build="${KORVEL_BENCH_BUILD:-$root/build/map-rel}"
data="${KORVEL_TEST_DATA:-$("$root/scripts/fetch-test-data")}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j3 --target korvel_bench_map_render >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
countries="$data/python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp"
cp "${countries%.shp}".* "$work/"
# About a million vertices (1,017,550): every edge cut into pieces of at
# most 0.009 degrees. (GDAL warns that pop_est overflows its field width in
# the copy; only the geometry matters here.)
ogr2ogr -q -segmentize 0.009 "$work/dense.shp" "$countries" 2>/dev/null
/usr/bin/python3 "$here/render_peers.py" "$build/bench/map/korvel_bench_map_render" "$work" \
  "$work/naturalearth_lowres.shp" "$work/dense.shp"
