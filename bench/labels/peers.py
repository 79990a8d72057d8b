#!/usr/bin/python3
"""Labels the same random points with Mapnik and MapServer as the label
benchmark does, and prints milliseconds per 1,000 requested labels beside
ours (read from the benchmark's JSON).

Cost is a render with labels minus the same render without them, the
median of 5 warm runs (MapServer: draws repeated inside one map2img run).
Points, names, image size (1024 x 1024), font (Liberation Sans), 1-pixel
buffer, no partial labels and eight positions around each point are the
same for every engine. Our fonts are sized by cell height (12 pixels,
ascent plus descent = 1.117 em), so the peers get the em size 10.74
pixels: Mapnik takes pixels, MapServer points at 96 per inch (8.05).
The peers do not report what they placed: only our placed share is
printed (counting labels in their images proved too unreliable).
"""
import json
import os
import statistics
import subprocess
import sys
import tempfile
import time

IMAGE = 1024
SIZES = [1000, 10000, 100000]
RUNS = 5


def points(n):
    # The benchmark's sequence: 64-bit LCG, x then y, (state >> 33) % 1024.
    state = 12345
    out = []
    for i in range(n):
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        x = (state >> 33) % IMAGE
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        y = (state >> 33) % IMAGE
        out.append((x, y, "P%d" % i))
    return out


def write_shapefile(folder, n):
    csv = os.path.join(folder, "pts%d.csv" % n)
    with open(csv, "w") as f:
        f.write("x,y,name\n")
        for x, y, name in points(n):
            # World y grows upwards; pixel rows grow downwards. Pixel centres.
            f.write("%.1f,%.1f,%s\n" % (x + 0.5, IMAGE - y - 0.5, name))
    shp = os.path.join(folder, "pts%d.shp" % n)
    subprocess.run(["ogr2ogr", "-q", "-f", "ESRI Shapefile", shp, csv, "-oo", "X_POSSIBLE_NAMES=x",
                    "-oo", "Y_POSSIBLE_NAMES=y", "-oo", "KEEP_GEOM_COLUMNS=NO"], check=True)
    return shp


def median_time(fn):
    fn()  # warm
    times = []
    for _ in range(RUNS):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


MAPNIK_XML = """<Map background-color="white" srs="+proj=merc +a=6378137 +b=6378137 +units=m +no_defs">
<Style name="s"><Rule>%s</Rule></Style>
<Layer name="p" srs="+proj=merc +a=6378137 +b=6378137 +units=m +no_defs"><StyleName>s</StyleName>
<Datasource><Parameter name="type">shape</Parameter><Parameter name="file">%s</Parameter></Datasource>
</Layer></Map>"""
MAPNIK_TEXT = ('<TextSymbolizer face-name="Liberation Sans Regular" size="10.74" fill="black" avoid-edges="true" '
               'allow-overlap="false" margin="1" placement-type="simple" '
               'placements="NE,SE,NW,SW,N,S,E,W" dx="0" dy="0">[name]</TextSymbolizer>')


def mapnik_cost(shp, png):
    import mapnik

    def render(symbolizer, keep=None):
        m = mapnik.Map(IMAGE, IMAGE)
        mapnik.load_map_from_string(m, MAPNIK_XML % (symbolizer, shp))
        m.zoom_to_box(mapnik.Box2d(0, 0, IMAGE, IMAGE))

        def draw():
            image = mapnik.Image(IMAGE, IMAGE)
            mapnik.render(m, image)
            if keep:
                image.save(keep, "png")

        return draw

    cost = median_time(render(MAPNIK_TEXT)) - median_time(render(""))
    if png:
        render(MAPNIK_TEXT, png)()
    return cost


MAPFILE = """MAP
  SIZE %d %d
  EXTENT 0 0 %d %d
  IMAGECOLOR 255 255 255
  FONTSET "%s"
  OUTPUTFORMAT NAME "png" DRIVER AGG/PNG IMAGEMODE RGB END
  LAYER
    NAME "p"
    TYPE POINT
    STATUS DEFAULT
    DATA "%s"
    %s
    CLASS
      %s
    END
  END
END
"""
MAPSERVER_LABEL = """LABEL
        TYPE TRUETYPE
        FONT "sans"
        SIZE 8.05
        COLOR 0 0 0
        POSITION AUTO
        PARTIALS FALSE
        BUFFER 1
      END"""


def mapserver_cost(folder, shp, png):
    fonts = os.path.join(folder, "fonts.txt")
    with open(fonts, "w") as f:
        f.write("sans /usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf\n")

    def per_draw(labelled):
        mapfile = os.path.join(folder, "l.map" if labelled else "n.map")
        with open(mapfile, "w") as f:
            f.write(MAPFILE % (IMAGE, IMAGE, IMAGE, IMAGE, fonts, shp[:-4],
                               'LABELITEM "name"' if labelled else "", MAPSERVER_LABEL if labelled else ""))
        out = os.path.join(folder, "ms.png")

        def run(count):
            start = time.perf_counter()
            subprocess.run(["map2img", "-m", mapfile, "-o", out, "-c", str(count)], check=True,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            return time.perf_counter() - start

        # map2img draws the map `count` times in one process: the difference
        # leaves out start-up and loading, which dwarf a draw.
        return statistics.median((run(1 + RUNS) - run(1)) / RUNS for _ in range(3))

    cost = per_draw(True) - per_draw(False)
    if png:
        subprocess.run(["map2img", "-m", os.path.join(folder, "l.map"), "-o", png], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cost


def ours(bench_json):
    with open(bench_json) as f:
        data = json.load(f)
    result = {}
    for b in data["benchmarks"]:
        name, n = b["name"].split("/")[:2]
        result[(name, int(n))] = (b["ms_per_1000"], b["placed_share"])
    return result


def main():
    # Our benchmark's JSON, and a folder that keeps each engine's image
    # (korvel's are written there by the benchmark) to look at.
    bench_json, images = sys.argv[1], sys.argv[2]
    mine = ours(bench_json)
    print("labels, korvel ms/1000, mapnik ms/1000, mapserver ms/1000, mapnik/korvel, mapserver/korvel, "
          "korvel solver-only ms/1000, korvel placed")
    with tempfile.TemporaryDirectory() as folder:
        for n in SIZES:
            shp = write_shapefile(folder, n)
            k, placed = mine[("PlaceAndDraw", n)]
            solver = mine[("Solver", n)][0]
            mk = mapnik_cost(shp, os.path.join(images, "mapnik%d.png" % n)) * 1e6 / n
            ms = mapserver_cost(folder, shp, os.path.join(images, "mapserver%d.png" % n)) * 1e6 / n
            print("%d, %.3f, %.3f, %.3f, %.2f, %.2f, %.3f, %.1f%%" % (n, k, mk, ms, mk / k, ms / k, solver, placed * 100))
            sys.stdout.flush()


if __name__ == "__main__":
    main()
