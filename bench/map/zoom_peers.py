#!/usr/bin/python3
"""Times zoomed-in views and a panning sequence of one polygon shapefile
drawn into a 1024 x 768 PNG by this library, MapServer (mapscript in
process: mapObj.draw() and the image saved) and Mapnik (in process:
render_to_file), and prints per case the fastest milliseconds per draw of
RUNS runs after a warm one, the minor page faults per draw (getrusage over
the timed runs) and the ratio to the faster peer.

Arguments: our program, a work folder, the shapefile, then cases as
NAME=VIEWS[@index], VIEWS being "xmin,ymin,xmax,ymax" views separated by ';'.
"""
import os
import resource
import statistics
import subprocess
import sys

RUNS = 5
ROUNDS = int(os.environ.get("KORVEL_BENCH_ROUNDS", "1"))
WIDTH, HEIGHT = 1024, 768

PEER_SCRIPT = r'''
import os, resource, sys, time
engine, shp, out, runs, views = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
views = [tuple(float(v) for v in item.split(",")) for item in views.split(";")]
W, H = %d, %d
if engine == "mapnik":
    import mapnik
    xml = ('<Map background-color="white"><Style name="s"><Rule><PolygonSymbolizer fill="#d0d0d0"/>'
           '<LineSymbolizer stroke="#505050" stroke-width="1"/></Rule></Style>'
           '<Layer name="l"><StyleName>s</StyleName><Datasource><Parameter name="type">shape</Parameter>'
           '<Parameter name="file">%%s</Parameter></Datasource></Layer></Map>') %% shp.replace("&", "&amp;")
    m = mapnik.Map(W, H)
    mapnik.load_map_from_string(m, xml)
    def draw(v):
        m.zoom_to_box(mapnik.Box2d(*v))
        mapnik.render_to_file(m, out, "png")
else:
    import mapscript
    m = mapscript.mapObj()
    m.setSize(W, H)
    m.imagecolor.setRGB(255, 255, 255)
    m.selectOutputFormat("png")
    fmt = mapscript.outputFormatObj("AGG/PNG", "aggpng")
    fmt.imagemode = mapscript.MS_IMAGEMODE_RGB
    m.setOutputFormat(fmt)
    layer = mapscript.layerObj(m)
    layer.name = "l"
    layer.type = mapscript.MS_LAYER_POLYGON
    layer.status = mapscript.MS_DEFAULT
    layer.data = shp
    cls = mapscript.classObj(layer)
    style = mapscript.styleObj(cls)
    style.color.setRGB(208, 208, 208)
    style.outlinecolor.setRGB(80, 80, 80)
    style.width = 1
    def draw(v):
        m.setExtent(*v)
        m.draw().save(out)
times, faults = [], 0
for i in range(runs + 1):
    before = resource.getrusage(resource.RUSAGE_SELF).ru_minflt
    start = time.perf_counter()
    for v in views:
        draw(v)
    if i:
        times.append((time.perf_counter() - start) * 1000 / len(views))
        faults += resource.getrusage(resource.RUSAGE_SELF).ru_minflt - before
print("%%.2f %%.1f" %% (min(times), faults / (runs * len(views))))
''' % (WIDTH, HEIGHT)


def run(command):
    out = subprocess.run(command, capture_output=True, text=True, check=True).stdout.split()
    return float(out[0]), float(out[1])


def main():
    ours, work, shp, cases = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
    script = os.path.join(work, "zoom_peer.py")
    with open(script, "w") as f:
        f.write(PEER_SCRIPT)
    print("case,engine,ms_per_draw,faults_per_draw,ratio_to_faster_peer")
    programs = [("korvel", ours)]
    if os.environ.get("KORVEL_BENCH_BASE"):
        programs.append(("base", os.environ["KORVEL_BENCH_BASE"]))
    for case in cases:
        name, views = case.split("=", 1)
        index = views.endswith("@index")
        views = views[:-len("@index")] if index else views
        times, faults = {}, {}
        for _ in range(ROUNDS):
            rows = []
            for label, program in programs:
                for smoothing, surface in ((1, "antialias"), (0, "plain")):
                    engine = "%s-%s" % (label, surface)
                    command = [program, shp, os.path.join(work, "%s-%s.png" % (name, engine)), str(RUNS),
                               str(smoothing), "polygon", views]
                    if index:
                        command.append("index")
                    rows.append((engine,) + run(command))
            for engine in ("mapnik", "mapserver"):
                rows.append((engine,) + run(["/usr/bin/python3", script, engine, shp,
                                             os.path.join(work, "%s-%s.png" % (name, engine)), str(RUNS), views]))
            faster = min(ms for engine, ms, _ in rows if engine in ("mapnik", "mapserver"))
            for engine, ms, fault in rows:
                times.setdefault(engine, []).append((ms, ms / faster if faster else 0))
                faults.setdefault(engine, []).append(fault)
        for engine, values in times.items():
            print("%s,%s,%.2f,%.1f,%.2f" % (name, engine, statistics.median(v[0] for v in values),
                                            statistics.median(faults[engine]),
                                            statistics.median(v[1] for v in values)))
        sys.stdout.flush()

if __name__ == "__main__":
    main()
