#!/usr/bin/python3
"""Runs the run-time points benchmark with this library (a DynamicLayer of
Point objects, a DynamicPoints), Mapnik's memory datasource and a GEOS
STRtree, each in its own process under /usr/bin/time, and prints one CSV
table: milliseconds per step, each process's peak memory, and the ratio
to the DynamicLayer.

Steps: add 1,000,000 points; render the world into a 1024 x 768 PNG
(4-pixel red circles, overlaps drawn); move 10,000 points; render again;
search 1,000 rectangles of 1 x 1 degree. The points, the moves and the
rectangles come from the same generator in every engine.

Mapnik is driven from Python, so its add and move steps include the
interpreter's work per point. Its memory datasource answers a search by
testing every feature, so it runs the first SEARCHES_MAPNIK rectangles
and the time is scaled to 1,000.
"""
import os
import subprocess
import sys

SEARCHES_MAPNIK = 20

MAPNIK_SCRIPT = r'''
import mapnik, sys, time
count, out, searches = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
MASK = (1 << 64) - 1
state = 88172645463325252
def rnd():
    global state
    state = (state * 6364136223846793005 + 1442695040888963407) & MASK
    return (state >> 11) / 9007199254740992.0
def step(name, start, detail=""):
    print("%s,%.1f,%s" % (name, (time.perf_counter() - start) * 1000, detail), flush=True)
points = []
for i in range(count):
    x = rnd() * 360.0 - 180.0
    y = rnd() * 180.0 - 90.0
    points.append((x, y))
boxes = []
for i in range(1000):
    l = rnd() * 359.0 - 180.0
    b = rnd() * 179.0 - 90.0
    boxes.append((l, b, l + 1.0, b + 1.0))
start = time.perf_counter()
ctx = mapnik.Context()
ds = mapnik.MemoryDatasource()
features = []
for i, (x, y) in enumerate(points):
    f = mapnik.Feature(ctx, i)
    f.geometry = mapnik.Geometry.from_wkt("POINT(%r %r)" % (x, y))
    ds.add_feature(f)
    features.append(f)
step("add", start)
m = mapnik.Map(1024, 768)
m.background = mapnik.Color("white")
style = mapnik.Style()
rule = mapnik.Rule()
marker = mapnik.MarkersSymbolizer()
marker.width = mapnik.Expression("4")
marker.height = mapnik.Expression("4")
marker.fill = mapnik.Color("red")
marker.allow_overlap = True
marker.ignore_placement = True
rule.symbols.append(marker)
style.rules.append(rule)
m.append_style("s", style)
layer = mapnik.Layer("points")
layer.datasource = ds
layer.styles.append("s")
m.layers.append(layer)
m.zoom_to_box(mapnik.Box2d(-180, -90, 180, 90))
start = time.perf_counter()
mapnik.render_to_file(m, out, "png")
step("render", start)
start = time.perf_counter()
for i in range(10000):
    f = features[int(rnd() * count)]
    x = rnd() * 360.0 - 180.0
    y = rnd() * 180.0 - 90.0
    f.geometry = mapnik.Geometry.from_wkt("POINT(%r %r)" % (x, y))
step("move", start)
start = time.perf_counter()
mapnik.render_to_file(m, out, "png")
step("render_after_move", start)
found = 0
start = time.perf_counter()
for (l, b, r, t) in boxes[:searches]:
    for f in ds.features(mapnik.Query(mapnik.Box2d(l, b, r, t))):
        found += 1
elapsed = (time.perf_counter() - start) * 1000 * 1000 / searches
print("search,%.1f,%d found in the first %d (time scaled to 1000)" % (elapsed, found, searches))
'''


def run(command):
    """Runs a command under /usr/bin/time; returns ({step: (ms, detail)}, peak MB)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, capture_output=True, text=True, check=True)
    steps = {}
    for line in result.stdout.strip().splitlines():
        name, ms, detail = line.split(",", 2)
        steps[name] = (float(ms), detail)
    return steps, int(result.stderr.strip().splitlines()[-1]) / 1024.0


def main():
    ours, work = sys.argv[1], sys.argv[2]
    count = sys.argv[3] if len(sys.argv) > 3 else "1000000"
    script = os.path.join(work, "mapnik_dynamic.py")
    with open(script, "w") as f:
        f.write(MAPNIK_SCRIPT)
    engines = [
        ("korvel-DynamicLayer", [ours, "layer", os.path.join(work, "layer.png"), count]),
        ("korvel-DynamicPoints", [ours, "points", os.path.join(work, "points.png"), count]),
        ("mapnik-memory", ["/usr/bin/python3", script, count, os.path.join(work, "mapnik.png"), str(SEARCHES_MAPNIK)]),
        ("geos-strtree", [ours, "geos", os.path.join(work, "unused.png"), count]),
    ]
    results = [(name,) + run(command) for name, command in engines]
    base = results[0][1]
    print("engine,step,ms,ratio_to_DynamicLayer,peak_MB,detail")
    for name, steps, peak in results:
        for step in ("add", "render", "move", "render_after_move", "first_search", "search", "search_after_one_move",
                     "search_after_one_replace"):
            if step not in steps:
                continue
            ms, detail = steps[step]
            ratio = ms / base[step][0] if step in base and base[step][0] else 0
            print("%s,%s,%.1f,%.2f,%.0f,%s" % (name, step, ms, ratio, peak, detail))


if __name__ == "__main__":
    main()
