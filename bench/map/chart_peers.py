#!/usr/bin/python3
"""Times a polygon shapefile with a chart of three fields at every feature,
rendered into a 1024 x 768 PNG by this library and by MapServer (map2img,
CHART layers), and the layer alone by both and by Mapnik, which has no
charts. Prints the median milliseconds per render (5 renders after a warm
one), each process's peak memory and the chart's own cost (with charts
minus without).

MapServer draws the map N times inside one map2img run (-c N): its time
per render is (time with 6 draws - time with 1 draw) / 5, so the process
start is not counted.
"""
import os
import re
import subprocess
import sys
import time

RUNS = 5
WIDTH, HEIGHT = 1024, 768
COLOURS = ["255 0 0", "0 255 0", "0 0 255"]

MAPNIK_SCRIPT = r'''
import mapnik, statistics, sys, time
shp, out, runs = sys.argv[1], sys.argv[2], int(sys.argv[3])
m = mapnik.Map(%d, %d)
m.background = mapnik.Color("white")
style = mapnik.Style()
rule = mapnik.Rule()
fill = mapnik.PolygonSymbolizer()
fill.fill = mapnik.Color("#d0d0d0")
rule.symbols.append(fill)
line = mapnik.LineSymbolizer()
line.stroke = mapnik.Color("#505050")
line.stroke_width = 1.0
rule.symbols.append(line)
style.rules.append(rule)
m.append_style("s", style)
layer = mapnik.Layer("l")
layer.datasource = mapnik.Shapefile(file=shp)
layer.styles.append("s")
m.layers.append(layer)
m.zoom_all()
times = []
for i in range(runs + 1):
    start = time.perf_counter()
    mapnik.render_to_file(m, out, "png")
    if i:
        times.append((time.perf_counter() - start) * 1000)
print("%%.2f" %% statistics.median(times))
''' % (WIDTH, HEIGHT)

MAP_HEAD = """MAP
  SIZE %d %d
  EXTENT %s
  IMAGECOLOR 255 255 255
  IMAGETYPE png
  OUTPUTFORMAT
    NAME png
    DRIVER AGG/PNG
    IMAGEMODE RGB
  END
  LAYER
    NAME polygons
    TYPE POLYGON
    STATUS DEFAULT
    DATA "%s"
    CLASS
      STYLE
        COLOR 208 208 208
        OUTLINECOLOR 80 80 80
        WIDTH 1
      END
    END
  END
"""

CHART_LAYER = """  LAYER
    NAME charts
    TYPE CHART
    STATUS DEFAULT
    DATA "%s"
    PROCESSING "CHART_TYPE=%s"
    PROCESSING "CHART_SIZE=%s"
%s  END
"""

CHART_CLASS = """    CLASS
      NAME "%s"
      STYLE
        SIZE [%s]
        COLOR %s
        OUTLINECOLOR 0 0 0
        WIDTH 1
      END
    END
"""


def peak_kb(command):
    """Runs the command under /usr/bin/time; returns (stdout, peak KB)."""
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, capture_output=True, text=True, check=True)
    return result.stdout.strip(), int(result.stderr.strip().splitlines()[-1])


def extent_of(shp):
    info = subprocess.run(["ogrinfo", "-so", "-al", shp], capture_output=True, text=True, check=True).stdout
    line = next(l for l in info.splitlines() if l.startswith("Extent:"))
    values = [float(v) for v in re.findall(r"-?[0-9.]+", line)]
    return "%f %f %f %f" % (values[0], values[1], values[2], values[3])


def map2img_ms(mapfile, out, draws):
    start = time.perf_counter()
    subprocess.run(["map2img", "-m", mapfile, "-o", out, "-c", str(draws)], check=True, capture_output=True)
    return (time.perf_counter() - start) * 1000


def mapserver(work, shp, chart, fields):
    """MapServer's milliseconds per render and peak KB."""
    text = MAP_HEAD % (WIDTH, HEIGHT, extent_of(shp), shp)
    if chart != "none":
        classes = "".join(CHART_CLASS % (f, f, COLOURS[i % 3]) for i, f in enumerate(fields))
        text += CHART_LAYER % (shp, chart, "30" if chart == "pie" else "30 30", classes)
    text += "END\n"
    mapfile = os.path.join(work, "charts-%s.map" % chart)
    with open(mapfile, "w") as f:
        f.write(text)
    out = os.path.join(work, "mapserver-%s.png" % chart)
    map2img_ms(mapfile, out, 1)  # warm the file cache
    one = min(map2img_ms(mapfile, out, 1) for _ in range(3))
    many = min(map2img_ms(mapfile, out, RUNS + 1) for _ in range(3))
    _, kb = peak_kb(["map2img", "-m", mapfile, "-o", out, "-c", str(RUNS + 1)])
    return (many - one) / RUNS, kb


def main():
    ours, work, shp, fields = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    script = os.path.join(work, "mapnik_render.py")
    with open(script, "w") as f:
        f.write(MAPNIK_SCRIPT)
    print("chart,engine,ms_per_render,peak_MB,chart_ms,ratio_to_korvel_plain")
    plain = {}
    results = []
    for chart in ("none", "pie", "bar"):
        rows = []
        for smoothing, label in ((0, "korvel-plain"), (1, "korvel-antialias")):
            out = os.path.join(work, "korvel-%s-%s.png" % (label, chart))
            ms, kb = peak_kb([ours, shp, out, str(RUNS), str(smoothing), chart] + fields)
            rows.append((label, float(ms), kb))
        ms, kb = mapserver(work, shp, chart if chart != "bar" else "bar", fields)
        rows.append(("mapserver", ms, kb))
        if chart == "none":
            ms, kb = peak_kb(["/usr/bin/python3", script, shp, os.path.join(work, "mapnik.png"), str(RUNS)])
            rows.append(("mapnik", float(ms), kb))
            plain = {engine: ms for engine, ms, _ in rows}
        results.append((chart, rows))
    for chart, rows in results:
        base = next(ms for engine, ms, _ in rows if engine == "korvel-plain")
        for engine, ms, kb in rows:
            cost = ms - plain.get(engine, 0) if chart != "none" else 0
            print("%s,%s,%.2f,%.1f,%.2f,%.2f" % (chart, engine, ms, kb / 1024.0, cost, ms / base if base else 0))
    print("mapnik,no chart symbolizer: only the layer alone is timed")


if __name__ == "__main__":
    main()
