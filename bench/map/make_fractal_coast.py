#!/usr/bin/python3
"""Makes a dense coastline that wiggles inside a pixel, as real coasts at
1:10 million do and straight densified edges do not: every ring of the
input polygons is cut into pieces of at most STEP degrees and each new
vertex is moved across its edge by a fractal offset (a sum of sine waves
of halving wavelength and amplitude, with phases from a fixed seed).

    make_fractal_coast.py INPUT.shp POLYGONS.shp LINES.shp [STEP]

Writes the polygons and the same rings as lines (the boundaries).
"""
import math
import random
import sys

from osgeo import ogr, osr

STEP = float(sys.argv[4]) if len(sys.argv) > 4 else 0.016
# Wavelengths in degrees from 2 down to about 0.03; amplitudes a twentieth
# of each, so the finest wiggles are a tenth of a pixel at world scale and
# the coarse ones bend the coast by a few pixels.
OCTAVES = [(2.0 / 2 ** k, 0.1 / 2 ** k) for k in range(7)]
random.seed(52)
PHASES = [random.uniform(0, 2 * math.pi) for _ in OCTAVES]


def offset(s):
    return sum(a * math.sin(2 * math.pi * s / w + p) for (w, a), p in zip(OCTAVES, PHASES))


def wiggle(points):
    """The ring or line cut into pieces of at most STEP, moved across."""
    out = []
    s = 0.0
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy)
        pieces = max(1, int(math.ceil(length / STEP)))
        nx, ny = (-dy / length, dx / length) if length > 0 else (0.0, 0.0)
        for i in range(pieces):
            t = i / pieces
            d = offset(s + t * length) if i else 0.0
            out.append((x0 + t * dx + d * nx, y0 + t * dy + d * ny))
        s += length
    out.append(points[-1])
    return out


def rings_of(geometry):
    kind = ogr.GT_Flatten(geometry.GetGeometryType())
    if kind == ogr.wkbPolygon:
        yield [geometry.GetGeometryRef(i) for i in range(geometry.GetGeometryCount())]
    elif kind == ogr.wkbMultiPolygon:
        for i in range(geometry.GetGeometryCount()):
            yield from rings_of(geometry.GetGeometryRef(i))


def main():
    source = ogr.Open(sys.argv[1])
    layer = source.GetLayer()
    driver = ogr.GetDriverByName("ESRI Shapefile")
    wgs84 = osr.SpatialReference()
    wgs84.ImportFromEPSG(4326)
    # The data sources are kept: their layers die with them.
    polygonSource = driver.CreateDataSource(sys.argv[2])
    lineSource = driver.CreateDataSource(sys.argv[3])
    polygons = polygonSource.CreateLayer("coast", wgs84, ogr.wkbMultiPolygon)
    lines = lineSource.CreateLayer("boundaries", wgs84, ogr.wkbMultiLineString)
    vertices = 0
    for feature in layer:
        multi = ogr.Geometry(ogr.wkbMultiPolygon)
        multiLine = ogr.Geometry(ogr.wkbMultiLineString)
        for rings in rings_of(feature.GetGeometryRef()):
            polygon = ogr.Geometry(ogr.wkbPolygon)
            for ring in rings:
                points = wiggle([ring.GetPoint_2D(i) for i in range(ring.GetPointCount())])
                vertices += len(points)
                r = ogr.Geometry(ogr.wkbLinearRing)
                line = ogr.Geometry(ogr.wkbLineString)
                for x, y in points:
                    r.AddPoint_2D(x, y)
                    line.AddPoint_2D(x, y)
                polygon.AddGeometry(r)
                multiLine.AddGeometry(line)
            multi.AddGeometry(polygon)
        for target, geometry in ((polygons, multi), (lines, multiLine)):
            out = ogr.Feature(target.GetLayerDefn())
            out.SetGeometry(geometry)
            target.CreateFeature(out)
    polygonSource = lineSource = None
    print(vertices)


if __name__ == "__main__":
    main()
