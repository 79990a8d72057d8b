#!/usr/bin/env python3
"""Draws the world's countries coloured by continent with the cities and
their names, and finds the countries of a continent, through korvel.py.

    world_map.py DATA_FOLDER OUTPUT.png [CONTINENT]

DATA_FOLDER is the folder of scripts/fetch-test-data ($KORVEL_TEST_DATA).
The bridge finds the library as korvel.Library() does: KORVEL_LIBRARY and
KORVEL_HEADER, else the prefix korvel.py is installed in. Prints the names
of the countries found, one a line.
"""
import sys

import korvel

COLOURS = {'Africa': 0x0060B4E6, 'Asia': 0x0070C890, 'Europe': 0x00D2A08C, 'North America': 0x0078A0F0,
           'South America': 0x00A0D2C8, 'Oceania': 0x00B48CDC, 'Antarctica': 0x00F5F5F5}  # 0x00BBGGRR


def label(layer, field, size, colour):
    layer.LabelField = field
    layer.ShowLabels = True
    font = layer.LabelFont
    font.Name = 'DejaVu Sans'
    font.Size = size
    font.Color = colour
    font.Outline = True
    font.OutlineColor = 0x00FFFFFF


def main(data, output, continent='South America', library=None, header=None):
    kv = korvel.Library(library, header)
    world = kv.create('Map')
    world.Width, world.Height = 1280, 640
    world.BackColor = 0x00F0DCB4
    if not world.AddLayer(f'{data}/python3-geopandas/naturalearth_lowres/naturalearth_lowres.shp'):
        raise SystemExit(f'countries not added: {world.FileError}')
    countries = world.Layer(0)
    countries.Symbol.FillColor = 0x00D0D0D0
    renderer = countries.Renderer
    renderer.Field = 'continent'
    for name, colour in COLOURS.items():
        feature = renderer.Add()
        feature.Value = name
        feature.Symbol.FillColor = colour
        feature.Symbol.LineColor = 0x00505050
    label(countries, 'name', 11, 0x00303030)
    if not world.AddLayer(f'{data}/python3-geopandas/naturalearth_cities/naturalearth_cities.shp'):
        raise SystemExit(f'cities not added: {world.FileError}')
    cities = world.Layer(0)
    cities.Symbol.FillColor = 0x000000B4
    cities.Symbol.LineColor = 0x00FFFFFF
    cities.Symbol.Size = 6
    label(cities, 'name', 10, 0x00000080)
    world.ImageFormat = kv.mcPNG
    if not world.SaveImage(output):
        raise SystemExit('the picture was not written')

    found = countries.SearchExpression(f'continent = "{continent}"')
    names = []
    # MoveFirst raises on a recordset without records: a continent that
    # matches nothing leaves EOF true from the start.
    if not found.EOF:
        found.MoveFirst()
    while not found.EOF:
        names.append(found.FieldValue('name'))
        found.MoveNext()
    for name in sorted(names):
        print(name)
    return world


if __name__ == '__main__':
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    main(*sys.argv[1:4])
