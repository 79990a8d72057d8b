#!/usr/bin/env bash
# Renders the same shapefiles into the same 1024 x 768 PNG with this
# library, MapServer's map2img and Mapnik (both with AGG, antialiased), in
# one run, with the same styling, and prints the median milliseconds per
# render and each process's peak memory. Data: the world's countries
# (naturalearth_lowres) filled and outlined; the same countries densified to
# about a million vertices; their outlines as a dense line layer; 1,000
# labelled points; a city's road layer (West Oakland, projected lines); and
# a dense coast that wiggles inside a pixel (about 575,000 vertices, made by
# make_fractal_coast.py into KORVEL_BENCH_CACHE, ~/.cache/korvel-bench by
# default) filled, and its boundaries as lines. KORVEL_BENCH_CPUS pins the
# runs (e.g. "2,3" for taskset -c); KORVEL_BENCH_ROUNDS sets the number of
# interleaved rounds; KORVEL_BENCH_BASE adds another build's program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
"$root/scripts/setup-bench"
build="${KORVEL_BENCH_BUILD:-$root/build/map-rel}"
data="${KORVEL_TEST_DATA:-$("$root/scripts/fetch-test-data")}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORVEL_SANITIZE=OFF >/dev/null
cmake --build "$build" -j "${KORVEL_JOBS:-3}" --target korvel_bench_map_render >/dev/null
work=$(mktemp -d)
trap '[ -n "${KORVEL_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
countries="$data/python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp"
cp "${countries%.shp}".* "$work/"
# About a million vertices (1,017,550): every edge cut into pieces of at
# most 0.009 degrees. (GDAL warns that pop_est overflows its field width in
# the copy; only the geometry matters here.)
ogr2ogr -q -segmentize 0.009 "$work/dense.shp" "$countries" 2>/dev/null
# The densified outlines as lines.
ogr2ogr -q -nlt MULTILINESTRING "$work/dense_lines.shp" "$work/dense.shp" 2>/dev/null
# 1,000 points spread over the world, each with a name, from a fixed seed.
/usr/bin/python3 - "$work/points.csv" <<'PY'
import random, sys
random.seed(17)
with open(sys.argv[1], "w") as f:
    f.write("x,y,name\n")
    for i in range(1000):
        f.write("%.5f,%.5f,Place %d\n" % (random.uniform(-175, 175), random.uniform(-60, 80), i + 1))
PY
ogr2ogr -q "$work/points.shp" "$work/points.csv" -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -a_srs EPSG:4326
cache="${KORVEL_BENCH_CACHE:-$HOME/.cache/korvel-bench}"
if [ ! -f "$cache/coast.shp" ] || [ ! -f "$cache/boundaries.shp" ]; then
  mkdir -p "$cache"
  /usr/bin/python3 "$here/make_fractal_coast.py" "$countries" "$cache/coast.shp" "$cache/boundaries.shp" >/dev/null
fi
pin=()
if [ -n "${KORVEL_BENCH_CPUS:-}" ]; then pin=(taskset -c "$KORVEL_BENCH_CPUS"); fi
"${pin[@]}" /usr/bin/python3 "$here/render_peers.py" "$build/bench/map/korvel_bench_map_render" "$work" \
  "$work/naturalearth_lowres.shp" polygon "$work/dense.shp" polygon \
  "$work/dense_lines.shp" line "$work/points.shp" points \
  "$data/routing/west-oakland/roads.shp" line \
  "$cache/coast.shp" polygon "$cache/boundaries.shp" line
