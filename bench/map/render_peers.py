#!/usr/bin/python3
"""Times shapefiles rendered into a 1024 x 768 PNG by this library,
MapServer (map2img) and Mapnik, and prints a table with the median over
ROUNDS rounds of each engine's fastest milliseconds per render (of 5
renders after a warm one), the peak resident memory of each engine's
process (/usr/bin/time) and the median over the rounds of the ratio of
each time to the faster peer's in the same round. The engines take turns
within every round, so load from elsewhere on a shared machine falls on
all of them alike. Both peers draw with AGG, antialiased, so the ratio of
korvel-antialias is the like-for-like one; korvel-plain is the aliased
surface. With KORVEL_BENCH_BASE set to another build of our program, its
draws join every round as base-antialias and base-plain (before and after
a change, side by side).

MapServer draws the map N times inside one map2img run (-c N): its time
per render is (fastest time with 6 draws - fastest time with 1 draw) / 5,
so the process start is not counted.
"""
import os
import re
import statistics
import subprocess
import sys
import time

RUNS = 5
ROUNDS = int(os.environ.get("KORVEL_BENCH_ROUNDS", "5"))
WIDTH, HEIGHT = 1024, 768

MAPNIK_SCRIPT = r'''
import mapnik, sys, time
shp, out, runs, kind = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
mapnik.register_fonts("/usr/share/fonts/truetype/dejavu")
symbolizers = {
    "polygon": '<PolygonSymbolizer fill="#d0d0d0"/><LineSymbolizer stroke="#505050" stroke-width="1"/>',
    "line": '<LineSymbolizer stroke="#505050" stroke-width="1"/>',
    "points": '<MarkersSymbolizer fill="red" stroke="black" stroke-width="1" width="6" height="6" '
              'allow-overlap="true" ignore-placement="true" placement="point"/>'
              '<TextSymbolizer face-name="DejaVu Sans Book" size="8" fill="black" placement-type="simple" '
              'dx="5" dy="5" placements="N,S,E,W,NE,SE,NW,SW">[name]</TextSymbolizer>',
}[kind]
xml = ('<Map background-color="white"><Style name="s"><Rule>%%s</Rule></Style>'
       '<Layer name="l"><StyleName>s</StyleName><Datasource><Parameter name="type">shape</Parameter>'
       '<Parameter name="file">%%s</Parameter></Datasource></Layer></Map>') %% (symbolizers, shp.replace("&", "&amp;"))
m = mapnik.Map(%d, %d)
mapnik.load_map_from_string(m, xml)
m.zoom_all()
times = []
for i in range(runs + 1):
    start = time.perf_counter()
    mapnik.render_to_file(m, out, "png")
    if i:
        times.append((time.perf_counter() - start) * 1000)
print("%%.2f" %% min(times))
''' % (WIDTH, HEIGHT)

FONTSET = "dejavu /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf\n"

MAPFILE = """MAP
  SIZE %d %d
  EXTENT %s
  IMAGECOLOR 255 255 255
  IMAGETYPE png
  FONTSET "%s"
  OUTPUTFORMAT
    NAME png
    DRIVER AGG/PNG
    IMAGEMODE RGB
  END
  SYMBOL
    NAME "circle"
    TYPE ELLIPSE
    FILLED TRUE
    POINTS 1 1 END
  END
  LAYER
    NAME l
    TYPE %s
    STATUS DEFAULT
    DATA "%s"
    %s
  END
END
"""

CLASSES = {
    "polygon": """CLASS
      STYLE
        COLOR 208 208 208
        OUTLINECOLOR 80 80 80
        WIDTH 1
      END
    END""",
    "line": """CLASS
      STYLE
        COLOR 80 80 80
        WIDTH 1
      END
    END""",
    "points": """LABELITEM "name"
    CLASS
      STYLE
        SYMBOL "circle"
        SIZE 6
        COLOR 255 0 0
        OUTLINECOLOR 0 0 0
      END
      LABEL
        TYPE truetype
        FONT "dejavu"
        SIZE 8
        COLOR 0 0 0
        POSITION AUTO
      END
    END""",
}

LAYER_TYPES = {"polygon": "POLYGON", "line": "LINE", "points": "POINT"}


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


def main():
    """Arguments: our program, a work folder, then pairs of shapefile and
    kind (polygon, line or points)."""
    ours, work, pairs = sys.argv[1], sys.argv[2], sys.argv[3:]
    script = os.path.join(work, "mapnik_render.py")
    with open(script, "w") as f:
        f.write(MAPNIK_SCRIPT)
    fontset = os.path.join(work, "fonts.txt")
    with open(fontset, "w") as f:
        f.write(FONTSET)
    programs = [("korvel", ours)]
    if os.environ.get("KORVEL_BENCH_BASE"):
        programs.append(("base", os.environ["KORVEL_BENCH_BASE"]))
    print("data,engine,ms_per_render,peak_MB,ratio_to_faster_peer")
    for shp, kind in zip(pairs[0::2], pairs[1::2]):
        name = os.path.splitext(os.path.basename(shp))[0]
        mapfile = os.path.join(work, name + ".map")
        with open(mapfile, "w") as f:
            f.write(MAPFILE % (WIDTH, HEIGHT, extent_of(shp), fontset, LAYER_TYPES[kind], shp, CLASSES[kind]))
        out = os.path.join(work, name + "-mapserver.png")
        map2img_ms(mapfile, out, 1)  # warm the file cache
        times, peaks = {}, {}
        for _ in range(ROUNDS):
            round_times = {}
            for label, program in programs:
                for smoothing, surface in ((1, "antialias"), (0, "plain")):
                    engine = "%s-%s" % (label, surface)
                    ms, kb = peak_kb([program, shp, os.path.join(work, "%s-%s.png" % (name, engine)), str(RUNS),
                                      str(smoothing), kind])
                    round_times[engine] = float(ms.split()[0])
                    peaks[engine] = kb
            ms, kb = peak_kb(["/usr/bin/python3", script, shp, os.path.join(work, name + "-mapnik.png"), str(RUNS),
                              kind])
            round_times["mapnik"] = float(ms)
            peaks["mapnik"] = kb
            one = min(map2img_ms(mapfile, out, 1) for _ in range(2))
            many = min(map2img_ms(mapfile, out, RUNS + 1) for _ in range(2))
            round_times["mapserver"] = (many - one) / RUNS
            _, peaks["mapserver"] = peak_kb(["map2img", "-m", mapfile, "-o", out, "-c", str(RUNS + 1)])
            faster = min(round_times["mapnik"], round_times["mapserver"])
            for engine, ms in round_times.items():
                times.setdefault(engine, []).append((ms, ms / faster if faster > 0 else 0))
        for engine, values in times.items():
            print("%s,%s,%.2f,%.1f,%.2f" % (name, engine, statistics.median(v[0] for v in values),
                                            peaks[engine] / 1024.0, statistics.median(v[1] for v in values)))
        sys.stdout.flush()


if __name__ == "__main__":
    main()
