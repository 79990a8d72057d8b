#!/usr/bin/python3
"""Times overlays rendered into a 1024 x 768 PNG by this library, Mapnik and
MapServer (map2img), and prints the median milliseconds per render (5
renders after a warm one) and each process's peak resident memory.

Two scenes over the view (0, 0) to (1024, 768), where map units are pixels:
- shapes: 10,000 small polygons (3 to 6 vertices) at random places, fill
  #d0d0d0 with a one-pixel #505050 outline. This library queues them on the
  Map before every render; Mapnik draws them from a memory datasource,
  MapServer from inline features of the mapfile.
- callouts: 1,000 anchors with short texts in 12-pixel DejaVu Sans. This
  library places its balloons (boxes with a wedge) at the four corners of
  each anchor, avoiding one another and the anchors; Mapnik places its text
  at the same four corners with collision tests (no box); MapServer places
  labels with a filled, outlined box (POSITION AUTO, all 8 positions).
  The peers do related but not identical work here.
- labels: the same 1,000 texts queued as labels of their points before every
  render; each is placed on its own (above and to the right of its point) and
  may overlap the others. Mapnik and MapServer draw the texts at the same
  corner with overlaps allowed.

MapServer draws the map N times in one map2img run (-c N): its time per
render is (time with 6 draws - time with 1 draw) / 5.
"""
import math
import os
import random
import subprocess
import sys
import time

RUNS = 5
WIDTH, HEIGHT = 1024, 768
SHAPES = 10000
CALLOUTS = 1000
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

MAPNIK_SCRIPT = r'''
import mapnik, statistics, sys, time
mode, data, out, runs = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4])
m = mapnik.Map(%d, %d)
style_xml = """<Map>
<Style name="shapes"><Rule>
  <PolygonSymbolizer fill="#d0d0d0"/>
  <LineSymbolizer stroke="#505050" stroke-width="1"/>
</Rule></Style>
<Style name="callouts"><Rule>
  <TextSymbolizer face-name="DejaVu Sans Book" size="12" fill="#000000" halo-fill="#ffffff" halo-radius="1"
      placement-type="simple" placements="NE,SE,NW,SW" dx="4" dy="12">[name]</TextSymbolizer>
</Rule></Style>
<Style name="labels"><Rule>
  <TextSymbolizer face-name="DejaVu Sans Book" size="12" fill="#000000" allow-overlap="true"
      placement-type="simple" placements="NE">[name]</TextSymbolizer>
</Rule></Style>
</Map>"""
mapnik.load_map_from_string(m, style_xml)
m.background = mapnik.Color("white")
ds = mapnik.MemoryDatasource()
ctx = mapnik.Context()
ctx.push("name")
with open(data) as f:
    for i, line in enumerate(f):
        feature = mapnik.Feature(ctx, i + 1)
        if mode == "shapes":
            v = [float(x) for x in line.split()]
            ring = ",".join("%%f %%f" %% (v[k], v[k + 1]) for k in range(0, len(v), 2))
            feature.geometry = mapnik.Geometry.from_wkt("POLYGON((%%s,%%f %%f))" %% (ring, v[0], v[1]))
        else:
            x, y, text = line.split(None, 2)
            feature.geometry = mapnik.Geometry.from_wkt("POINT(%%s %%s)" %% (x, y))
            feature["name"] = text.strip()
        ds.add_feature(feature)
layer = mapnik.Layer("l")
layer.datasource = ds
layer.styles.append(mode)
m.layers.append(layer)
m.zoom_to_box(mapnik.Box2d(0, 0, %d, %d))
times = []
for i in range(runs + 1):
    start = time.perf_counter()
    mapnik.render_to_file(m, out, "png")
    if i:
        times.append((time.perf_counter() - start) * 1000)
print("%%.2f" %% statistics.median(times))
''' % (WIDTH, HEIGHT, WIDTH, HEIGHT)

MAPFILE_HEAD = """MAP
  SIZE %d %d
  EXTENT 0 0 %d %d
  IMAGECOLOR 255 255 255
  IMAGETYPE png
  FONTSET "%s"
  OUTPUTFORMAT
    NAME png
    DRIVER AGG/PNG
    IMAGEMODE RGB
  END
"""


def write_data(work):
    rng = random.Random(20261212)
    shapes = os.path.join(work, "shapes.txt")
    with open(shapes, "w") as f:
        for _ in range(SHAPES):
            cx, cy = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
            n = rng.randint(3, 6)
            r = rng.uniform(3, 12)
            points = []
            for k in range(n):
                a = 6.283185307179586 * k / n + rng.uniform(0, 0.5)
                points.append("%.3f %.3f" % (cx + r * math.cos(a), cy + r * math.sin(a)))
            f.write(" ".join(points) + "\n")
    callouts = os.path.join(work, "callouts.txt")
    with open(callouts, "w") as f:
        for i in range(CALLOUTS):
            f.write("%.3f %.3f P%d\n" % (rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT), i))
    fontset = os.path.join(work, "fonts.txt")
    with open(fontset, "w") as f:
        f.write("dejavu %s\n" % FONT)
    return shapes, callouts, fontset


def write_mapfile(work, mode, data, fontset):
    path = os.path.join(work, mode + ".map")
    with open(path, "w") as out, open(data) as f:
        out.write(MAPFILE_HEAD % (WIDTH, HEIGHT, WIDTH, HEIGHT, fontset))
        if mode == "shapes":
            out.write("  LAYER\n    NAME l\n    TYPE POLYGON\n    STATUS DEFAULT\n")
            out.write("    CLASS\n      STYLE\n        COLOR 208 208 208\n        OUTLINECOLOR 80 80 80\n"
                      "        WIDTH 1\n      END\n    END\n")
            for line in f:
                v = line.split()
                points = " ".join(v + v[:2])
                out.write("    FEATURE POINTS %s END END\n" % points)
        elif mode == "labels":
            out.write("  LAYER\n    NAME l\n    TYPE POINT\n    STATUS DEFAULT\n")
            out.write("    CLASS\n      LABEL\n        FONT dejavu\n        SIZE 9\n        COLOR 0 0 0\n"
                      "        POSITION UR\n        FORCE TRUE\n      END\n    END\n")
            for line in f:
                x, y, text = line.split(None, 2)
                out.write("    FEATURE POINTS %s %s END TEXT \"%s\" END\n" % (x, y, text.strip()))
        else:
            out.write("  LAYER\n    NAME l\n    TYPE POINT\n    STATUS DEFAULT\n    LABELCACHE ON\n")
            out.write("    CLASS\n      LABEL\n        FONT dejavu\n"
                      "        SIZE 9\n        COLOR 0 0 0\n        POSITION AUTO\n        OFFSET 4 12\n"
                      "        PARTIALS FALSE\n        STYLE\n          GEOMTRANSFORM 'labelpoly'\n"
                      "          COLOR 255 255 255\n          OUTLINECOLOR 80 80 80\n        END\n      END\n"
                      "    END\n")
            for line in f:
                x, y, text = line.split(None, 2)
                out.write("    FEATURE POINTS %s %s END TEXT \"%s\" END\n" % (x, y, text.strip()))
        out.write("  END\nEND\n")
    return path


def peak_kb(command):
    """Runs the command under /usr/bin/time; returns (stdout, peak KB)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, capture_output=True, text=True, check=True)
    return result.stdout.strip(), int(result.stderr.strip().splitlines()[-1])


def map2img_ms(mapfile, out, draws):
    start = time.perf_counter()
    subprocess.run(["map2img", "-m", mapfile, "-o", out, "-c", str(draws)], check=True, capture_output=True)
    return (time.perf_counter() - start) * 1000


def main():
    ours, work = sys.argv[1], sys.argv[2]
    shapes, callouts, fontset = write_data(work)
    script = os.path.join(work, "mapnik_overlays.py")
    with open(script, "w") as f:
        f.write(MAPNIK_SCRIPT)
    print("scene,engine,ms_per_render,peak_MB,ratio_to_korvel")
    for mode, data in (("shapes", shapes), ("callouts", callouts), ("labels", callouts)):
        rows = []
        for smoothing, label in ((1, "korvel-antialias"), (0, "korvel-plain")):
            out = os.path.join(work, "%s-%s.png" % (mode, label))
            ms, kb = peak_kb([ours, mode, data, out, str(RUNS), str(smoothing)])
            rows.append((label, float(ms), kb))
        ms, kb = peak_kb(["/usr/bin/python3", script, mode, data, os.path.join(work, mode + "-mapnik.png"), str(RUNS)])
        rows.append(("mapnik", float(ms), kb))
        mapfile = write_mapfile(work, mode, data, fontset)
        out = os.path.join(work, mode + "-mapserver.png")
        map2img_ms(mapfile, out, 1)
        one = min(map2img_ms(mapfile, out, 1) for _ in range(3))
        many = min(map2img_ms(mapfile, out, RUNS + 1) for _ in range(3))
        _, kb = peak_kb(["map2img", "-m", mapfile, "-o", out, "-c", str(RUNS + 1)])
        rows.append(("mapserver", (many - one) / RUNS, kb))
        base = rows[0][1]
        for engine, ms, kb in rows:
            print("%s,%s,%.2f,%.1f,%.2f" % (mode, engine, ms, kb / 1024.0, ms / base if base else 0))


if __name__ == "__main__":
    main()
