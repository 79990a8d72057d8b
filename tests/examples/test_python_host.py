"""The Python host draws the world map and finds a continent's countries
through ctypes alone; the bridge returns out-parameters, offers the
enumerations by name and names the classes when one is unknown. Needs
KORVEL_LIBRARY and KORVEL_HEADER; without KORVEL_TEST_DATA the map is
skipped, or fails when KORVEL_REQUIRE_TEST_DATA is set."""
import contextlib
import io
import os
import struct
import tempfile
import unittest
import zlib

import korvel
import world_map


def read_png(path):
    """Width, height and an RGB getter of an 8-bit palette or RGB PNG."""
    with open(path, 'rb') as f:
        data = f.read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    pos, idat, palette = 8, b'', None
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'PLTE':
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    assert depth == 8 and interlace == 0 and colour in (2, 3)
    step = 3 if colour == 2 else 1
    raw = zlib.decompress(idat)
    stride = width * step
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - step] if i >= step else 0
            b = previous[i]
            c = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(bytes(line))
        previous = line

    def pixel(x, y):
        if colour == 3:
            return palette[rows[y][x]]
        return tuple(rows[y][3 * x:3 * x + 3])
    return width, height, pixel


class PythonHost(unittest.TestCase):
    def setUp(self):
        self.library = os.environ['KORVEL_LIBRARY']
        self.header = os.environ['KORVEL_HEADER']
        self.data = os.environ.get('KORVEL_TEST_DATA', '')

    def need_world(self):
        """Skips without the Natural Earth data; fails instead when the run
        requires the real data (KORVEL_REQUIRE_TEST_DATA)."""
        if os.path.exists(os.path.join(self.data, 'python3-geopandas', 'naturalearth_lowres')):
            return
        if os.environ.get('KORVEL_REQUIRE_TEST_DATA', '') not in ('', '0'):
            self.fail('no Natural Earth data, and this run requires it (KORVEL_REQUIRE_TEST_DATA)')
        self.skipTest('no Natural Earth data')

    def test_draws_the_world_and_finds_a_continents_countries(self):
        self.need_world()
        with tempfile.TemporaryDirectory() as d:
            out = os.path.join(d, 'world.png')
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                world = world_map.main(self.data, out, 'South America', self.library, self.header)
            extent = world.Extent
            left, top, right, bottom = extent.Left, extent.Top, extent.Right, extent.Bottom
            names = printed.getvalue().split('\n')
            width, height, pixel = read_png(out)
        self.assertEqual((width, height), (1280, 640))
        for expected in ('Brazil', 'Argentina', 'Chile', 'Falkland Is.'):
            self.assertIn(expected, names)
        self.assertNotIn('France', names)
        self.assertEqual(len([n for n in names if n]), 13)

        # Where a place lands is found by its colour near the pixel the
        # Map's extent puts it at, so that a label over one pixel does not
        # matter.
        def near(lon, lat, rgb):
            x = round((lon - left) / (right - left) * width)
            y = round((top - lat) / (top - bottom) * height)
            return any(all(abs(p - q) <= 8 for p, q in zip(pixel(x + dx, y + dy), rgb))
                       for dx in range(-6, 7, 3) for dy in range(-6, 7, 3))
        south_america = (0xC8, 0xD2, 0xA0)
        sea = (0xB4, 0xDC, 0xF0)
        self.assertTrue(near(-30, -30, sea), 'South Atlantic')
        self.assertTrue(near(-120, 0, sea), 'Pacific')
        self.assertTrue(near(-55, -12, south_america), 'Brazil')
        self.assertTrue(near(-64, -34, south_america), 'Argentina')

    def test_a_continent_that_matches_nothing_prints_nothing(self):
        self.need_world()
        with tempfile.TemporaryDirectory() as d:
            printed = io.StringIO()
            with contextlib.redirect_stdout(printed):
                world_map.main(self.data, os.path.join(d, 'world.png'), 'europe', self.library, self.header)
        self.assertEqual(printed.getvalue(), '')

    def test_type_information_lists_members_and_errors_carry_their_text(self):
        kv = korvel.Library(self.library, self.header)
        m = kv.create('Map')
        self.assertIn('addlayer', m.members())
        self.assertIn('width', m.members())
        m.Width = 320
        self.assertEqual(m.Width, 320)
        with self.assertRaises(korvel.KorvelError) as caught:
            m.Layer(5)
        self.assertEqual(caught.exception.description, 'Invalid layer number.')
        with self.assertRaises(AttributeError):
            m.NoSuchMember

    def test_out_parameters_come_back_as_the_result(self):
        kv = korvel.Library()  # KORVEL_LIBRARY and KORVEL_HEADER
        m = kv.create('Map')
        m.Width, m.Height = 400, 200
        world = kv.create('MyRectangle')
        world.Left, world.Top, world.Right, world.Bottom = -180, 90, 180, -90
        m.FullExtent = world
        m.Extent = world
        point = kv.create('Point')
        for (x, y), pixel in (((90, 45), (300, 50)), ((-180, 90), (0, 0)), ((0, 0), (200, 100))):
            point.X, point.Y = x, y
            self.assertEqual(m.FromMapPoint(point), pixel)
        # A member with a result of its own and no out-parameters is unchanged.
        back = m.ToMapPoint(300, 50)
        self.assertEqual((back.X, back.Y), (90, 45))

    def test_enumerations_by_name(self):
        kv = korvel.Library()
        self.assertEqual(kv.mcPNG, 2)
        self.assertEqual(kv.eMeasureUnit.mcKilometer, 9036)
        self.assertIs(kv.enums['eImageFormat'].mcGIF, kv.mcGIF)
        m = kv.create('Map')
        m.ImageFormat = kv.eImageFormat.mcPNG
        self.assertEqual(m.ImageFormat, kv.mcPNG)
        m.MapUnit = kv.mcMeter
        self.assertEqual(m.MapUnit, 9001)
        with self.assertRaises(AttributeError):
            kv.mcNoSuchConstant

    def test_a_bad_class_name_lists_the_classes(self):
        kv = korvel.Library()
        with self.assertRaises(ValueError) as caught:
            kv.create('Nonexistent')
        message = str(caught.exception)
        self.assertIn("'Nonexistent'", message)
        for name in ('Map', 'Point', 'NetworkBuilder', 'dataSource'):
            self.assertIn(name, message)


if __name__ == '__main__':
    unittest.main()
