#!/usr/bin/python3
"""Whole routes on West Oakland's roads, this library beside osmnx, in one
run: the same start and stop coordinates for both, and milliseconds per
route for each with the ratio.

  whole_route_peers.py KORVEL_BENCH ROADS.shp WORK_FOLDER [ROUTES]

Each start is a vertex of a random road moved by up to 20 m in x and in y
(fixed seed), stop likewise. Timed per route:
  korvel  Route.FindRoute (snap to the nearest road within 100 m, search)
          and the reading of every piece through the Route object
          (korvel_bench_whole_route);
  osmnx   ox.nearest_nodes for both points in one call, ox.shortest_path
          by length and the edge lengths along the path. nearest_nodes
          builds its k-d tree on every call, as a host calling it per
          route has it.

osmnx reads OpenStreetMap data, not shapefiles, so its graph is made
offline from the same shapefile by the script: nodes at the exact end
points of the roads, one edge per road (both ways unless the OSM oneway
tag is "yes" or "-1", as the network builder reads it), length the
length of the line, handed to ox.graph_from_gdfs. Building either graph
is not timed. osmnx snaps to the nearest node where the Route snaps to
the nearest road, so the lengths found differ a little; both totals are
printed.
"""
import os
import random
import subprocess
import sys
import time

import geopandas as gpd
import osmnx as ox
from shapely.geometry import LineString, Point
from shapely.ops import linemerge


def osmnx_graph(roads):
    frame = gpd.read_file(roads)
    ids, xs, ys = {}, [], []
    rows = []

    def node(xy):
        if xy not in ids:
            ids[xy] = len(ids)
            xs.append(xy[0])
            ys.append(xy[1])
        return ids[xy]

    keys = {}
    for geometry, oneway in zip(frame.geometry, frame["oneway"]):
        if geometry is None or geometry.is_empty:
            continue
        if geometry.geom_type == "MultiLineString":
            geometry = linemerge(geometry)
            if geometry.geom_type != "LineString":
                continue
        coords = list(geometry.coords)
        a, b = node(tuple(coords[0][:2])), node(tuple(coords[-1][:2]))
        back = LineString(coords[::-1])
        ways = [(a, b, geometry)] if oneway == "yes" else [(b, a, back)] if oneway == "-1" else \
            [(a, b, geometry), (b, a, back)]
        for u, v, line in ways:
            key = keys.get((u, v), 0)
            keys[(u, v)] = key + 1
            rows.append({"u": u, "v": v, "key": key, "osmid": len(rows), "length": line.length, "geometry": line})
    nodes = gpd.GeoDataFrame({"x": xs, "y": ys}, geometry=[Point(x, y) for x, y in zip(xs, ys)], crs=frame.crs)
    nodes.index.name = "osmid"
    edges = gpd.GeoDataFrame(rows, geometry="geometry", crs=frame.crs).set_index(["u", "v", "key"])
    vertices = [xy for line in frame.geometry if line is not None for xy in
                (line.coords if line.geom_type == "LineString" else [c for part in line.geoms for c in part.coords])]
    return ox.graph_from_gdfs(nodes, edges), vertices


def main():
    bench, roads, work = sys.argv[1], sys.argv[2], sys.argv[3]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 1000
    graph, vertices = osmnx_graph(roads)

    rnd = random.Random(21)

    def somewhere():
        x, y = rnd.choice(vertices)[:2]
        return x + rnd.uniform(-20, 20), y + rnd.uniform(-20, 20)

    pairs = [somewhere() + somewhere() for _ in range(count)]
    pairs_file = os.path.join(work, "pairs.txt")
    with open(pairs_file, "w") as out:
        for pair in pairs:
            out.write("%.3f %.3f %.3f %.3f\n" % pair)

    ours = subprocess.run([bench, roads, pairs_file, work], check=True, capture_output=True, text=True).stdout.split()
    ours_ms, ours_found, ours_metres = float(ours[3]), int(ours[2]), float(ours[4])

    found, metres = 0, 0.0
    start = time.perf_counter()
    for x0, y0, x1, y1 in pairs:
        origin, destination = ox.nearest_nodes(graph, [x0, x1], [y0, y1])
        path = ox.shortest_path(graph, origin, destination, weight="length")
        if path is None:
            continue
        found += 1
        metres += sum(ox.utils_graph.get_route_edge_attributes(graph, path, "length", minimize_key="length"))
    theirs_ms = (time.perf_counter() - start) * 1000 / count

    print("West Oakland: %d nodes, %d edges; %d routes" % (graph.number_of_nodes(), graph.number_of_edges(), count))
    print("%-7s %10s %8s %14s" % ("engine", "ms/route", "found", "total metres"))
    print("%-7s %10.4f %8d %14.1f" % ("korvel", ours_ms, ours_found, ours_metres))
    print("%-7s %10.4f %8d %14.1f" % ("osmnx", theirs_ms, found, metres))
    print("ratio korvel/osmnx %.3f" % (ours_ms / theirs_ms))


if __name__ == "__main__":
    main()
