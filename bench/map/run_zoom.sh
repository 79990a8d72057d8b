#!/usr/bin/env bash
# Zoomed-in views over dense land polygons, drawn with this library, MapServer
# (mapscript) and Mapnik in one run (see zoom_peers.py). The land: the
# countries of naturalearth_lowres dissolved into land masses and every edge
# cut into pieces of at most 0.009 degrees (573,560 vertices; Eurasia with
# Africa is one polygon of 140,441), a stand-in for a detailed land layer.
# Cases: Europe 10 x 10 degrees without and with the spatial index (each
# engine its own: .stx, shptree's .qix, shapeindex's .index), and a panning
# sequence of 20 views at three zoom levels. A real detailed coast besides:
# New York City's boroughs (nybb, 76,063 vertices in feet, shores with piers
# and marsh islands a few feet across), the whole city (about 150 feet a
# pixel, many vertices to each) and zoomed on Jamaica Bay (about 40 feet).
# KORVEL_BENCH_CPUS pins the runs (e.g. "2,3" for taskset -c);
# KORVEL_BENCH_ROUNDS sets the number of interleaved rounds;
# KORVEL_BENCH_BASE adds another build's program.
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
ogr2ogr -q -dialect sqlite -sql "SELECT ST_Union(geometry) AS geometry FROM naturalearth_lowres" \
  -explodecollections -nlt POLYGON "$work/land_raw.shp" "$countries"
ogr2ogr -q -segmentize 0.009 "$work/land.shp" "$work/land_raw.shp"
mkdir "$work/indexed"
cp "$work"/land.* "$work/indexed/"
if command -v shptree >/dev/null; then shptree "$work/indexed/land.shp" >/dev/null; fi
if command -v shapeindex >/dev/null; then shapeindex "$work/indexed/land.shp" >/dev/null; fi
ogr2ogr -q "$work/nybb.shp" "/vsizip/$data/python3-geopandas/nybb_16a.zip/nybb.shp"
europe="5,45,15,55"
pin=()
if [ -n "${KORVEL_BENCH_CPUS:-}" ]; then pin=(taskset -c "$KORVEL_BENCH_CPUS"); fi
pan=$(/usr/bin/python3 - <<'PY'
views = []
for width, steps in ((40.0, 7), (10.0, 7), (2.5, 6)):
    for i in range(steps):
        cx, cy = -5.0 + 30.0 * i / (steps - 1), 42.0 + 12.0 * i / (steps - 1)
        views.append("%g,%g,%g,%g" % (cx - width / 2, cy - width / 2, cx + width / 2, cy + width / 2))
print(";".join(views))
PY
)
"${pin[@]}" /usr/bin/python3 "$here/zoom_peers.py" "$build/bench/map/korvel_bench_map_render" "$work" "$work/land.shp" \
  "europe=$europe" "pan=$pan"
"${pin[@]}" /usr/bin/python3 "$here/zoom_peers.py" "$build/bench/map/korvel_bench_map_render" "$work" "$work/indexed/land.shp" \
  "europe-indexed=$europe@index"
"${pin[@]}" /usr/bin/python3 "$here/zoom_peers.py" "$build/bench/map/korvel_bench_map_render" "$work" "$work/nybb.shp" \
  "coast-city=913000,120000,1068000,273000" "coast-zoom=1015000,155000,1055000,185000"
