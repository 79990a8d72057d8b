#!/usr/bin/env python3
"""Builds the coordinate-system tables compiled into the library, and the
type library's eCoordSystemCode enumeration, from PROJ's database.

    gen_epsg_tables.py --db proj.db --proj-lib libproj.so --out EpsgTables.cpp
    gen_epsg_tables.py --db proj.db --proj-lib libproj.so --idl korvel.idl

The first form writes the C++ tables the build compiles (EpsgTables.h
declares them). The second rewrites the `typedef enum eCoordSystemCode`
block of the IDL file in place and touches nothing else in it.

Source. proj.db (Debian proj-data) carries the EPSG Geodetic Parameter
Dataset and the ESRI coordinate-system catalogue. The EPSG data are used
under the EPSG terms of use (https://epsg.org/terms-of-use.html); the
database itself is distributed with PROJ under the MIT licence. The
generated file records both versions.

Which rows are taken (deprecated rows included everywhere: old projection
files and hosts still name them, 3785 among them):
  ellipsoids       every EPSG ellipsoid (7001 on, and the recent 1024 on)
  geographic       every EPSG geographic 2D system, whatever its code, so
                   that projected systems on recent bases (NAD83(2011),
                   ...) find their geographic half
  projected        every EPSG projected system with a code 2000-32766 that
                   has no code-to-WKT row (3785: the dataset's own row uses a
                   method the system does not draw; its WKT row decides)
  units            every EPSG length, angle and scale unit from 9001 on
  prime meridians  every EPSG prime meridian
  code-to-WKT      the fixed list of codes below, as PROJ writes them in the
                   ESRI WKT dialect, each followed by AUTHORITY["EPSG",code]

Columns that need a rule:
  * A geographic system's angular unit is the unit of its coordinate
    system's axes; 9122 ("degree (supplier to define representation)") is
    written as 9102, the degree.
  * A projected system's linear unit is the unit of its axes.
  * Units: conv_factor is the numerator, 1 the denominator. Angle units
    that have no factor (the sexagesimal representations 9107, 9108, 9110,
    9111, 9115-9121) are degrees: numerator pi, denominator 180.
  * A sphere (inverse flattening 0) gets its semi-minor axis equal to its
    semi-major axis; an ellipsoid given by its semi-minor axis gets inverse
    flattening 0.
  * The datum shift of a geographic system, in this order of rules:
    1. the Helmert transformation to WGS 84 that cs2cs
       (proj_create_crs_to_crs) applies at the centre of the system's area
       of use, where it applies one without a grid. Among several
       candidates (ED50, OSGB36, Amersfoort, S-JTSK) cs2cs takes, point by
       point, the most accurate one whose area holds the point; the centre
       stands for the system's own area;
    2. PROJ's own choice: the Helmert parameters of
       proj_crs_create_bound_crs_to_WGS84 (what `projinfo -o PROJ` prints
       as +towgs84);
    3. the first Helmert transformation among the operations to WGS 84
       (EPSG:4326) that proj_create_operations answers with its default
       sort for the system's area of use, taking, as cs2cs does, every
       operation whose area meets it and none whose grids are missing;
    4. the non-deprecated Helmert transformation from any geographic 2D
       system on the same datum, with methods 9603, 9606 or 9607, whose
       area of use is the widest (ties: the smaller stated accuracy, then
       the lower code).
    Shifts are written as method 9603 when rotations and scale are all
    zero, else 9606 with all seven; rotations in arc-seconds, the scale in
    parts per million. Systems on the WGS 84 datum itself get none. A shift
    cs2cs takes from a transformation our seven values cannot hold
    (Molodensky-Badekas, chains through a third datum) is left to the later
    rules. The generated file lists the systems of rule 1 whose shift
    differs from rule 2's, and those of rules 3 and 4.
  * Datum names: every EPSG name and alias of each datum a geographic
    system uses (ESRI's "D_..." spellings among them), so that a WKT text
    without TOWGS84 finds its datum, and with it the datum's shift.

Code-to-WKT exceptions:
  * 3785 is the fixed text below (the deprecated Popular Visualisation
    Mercator on a sphere, with no datum shift).
  * 103300 is Belge Lambert 1972: the catalogue our enumeration follows gave
    it that code, which later ESRI releases reassigned. Its text is the ESRI
    form of EPSG:31370.

The enumeration names every code the tables can set whose system the ESRI
catalogue names (EPSG aliases from source 'ESRI', ESRI's own codes for the
code-to-WKT rows), within the ranges geographic 4001-4999, 37001-37999,
104000 and up, projected 2000-32766, 53000-54999, 65000-65999 and
102001-103300. A member is mcGCS_ or mcPCS_ followed by the name without
"GCS_" and without its word separators ("+" is spelled "Plus"). When two
codes reduce to the same name, the code-to-WKT exceptions keep it first,
then a current system before a deprecated one, then the lower code; the
others get "_<code>" appended.
"""

import argparse
import ctypes
import math
import os
import re
import sqlite3
import sys

WKT_CODE_RANGES = (
    "3785, 37001-37007, 37201-37208, 37211-37224, 37226-37235, 37237-37243, 37245-37247, "
    "37249-37255, 37257, 37259-37260, 53001-53004, 53008-53016, 53018-53019, 53021-53032, "
    "54001-54004, 54008-54019, 54021-54032, 65061, 65161, 102001-102033, 102065-102067, "
    "102091-102092, 102101-102108, 102110, 102114-102115, 102120-102123, 102132-102135, "
    "102140-102142, 102151-102156, 102160-102169, 102191-102193, 102229-102230, "
    "102241-102246, 102248-102274, 102277-102298, 102300, 102304, 102307-102318, "
    "102320-102327, 102330, 102334-102358, 102361, 102491-102492, 102581-102584, "
    "102591-102592, 102629-102646, 102648-102698, 102700, 102704, 102707-102730, "
    "102733-102758, 102761, 102766, 103300, 104000, 104101-104108, 104261, 104304-104305")

WKT_3785 = ('PROJCS["WGS84_Pseudo_Mercator",GEOGCS["Popular Visualisation",DATUM["Popular Visualisation Datum",'
            'SPHEROID["Popular Visualisation Sphere",6378137,0.0]],PRIMEM["Greenwich",0],'
            'UNIT["Degree",0.017453292519943295]],PROJECTION["Mercator"],PARAMETER["False_Easting",0],'
            'PARAMETER["False_Northing",0],PARAMETER["Central_Meridian",0],PARAMETER["Latitude_of_origin",0],'
            'UNIT["Meter",1],AUTHORITY["EPSG","3785"]]')

# Code-to-WKT rows whose text comes from another system: code -> (authority, code).
WKT_SOURCE_OVERRIDES = {103300: ('EPSG', '31370')}
# Enumeration names fixed by the same catalogue: code -> ESRI name.
ENUM_NAME_OVERRIDES = {103300: 'Belge_Lambert_1972'}

DEGREE_REPRESENTATIONS = {9107, 9108, 9110, 9111, 9115, 9116, 9117, 9118, 9119, 9120, 9121}
HELMERT_METHODS = (9603, 9606, 9607)
WGS84_DATUM = 6326

PJ_CATEGORY_CRS = 3
PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID = 1
PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION = 1
PJ_FWD = 1
PJ_WKT1_ESRI = 5


def wkt_codes():
    codes = []
    for part in WKT_CODE_RANGES.split(','):
        part = part.strip()
        if '-' in part:
            first, last = part.split('-')
            codes.extend(range(int(first), int(last) + 1))
        else:
            codes.append(int(part))
    return codes


class PJ_COORD(ctypes.Structure):
    _fields_ = [('v', ctypes.c_double * 4)]


class Proj:
    """The few PROJ calls the generator needs, through ctypes."""

    def __init__(self, path):
        lib = ctypes.CDLL(path)
        vp = ctypes.c_void_p
        lib.proj_context_create.restype = vp
        lib.proj_context_destroy.argtypes = [vp]
        lib.proj_log_level.argtypes = [vp, ctypes.c_int]
        lib.proj_context_set_database_path.argtypes = [vp, ctypes.c_char_p, vp, vp]
        lib.proj_create_from_database.restype = vp
        lib.proj_create_from_database.argtypes = [vp, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int, ctypes.c_int, vp]
        lib.proj_crs_create_bound_crs_to_WGS84.restype = vp
        lib.proj_crs_create_bound_crs_to_WGS84.argtypes = [vp, vp, vp]
        lib.proj_crs_get_coordoperation.restype = vp
        lib.proj_crs_get_coordoperation.argtypes = [vp, vp]
        lib.proj_coordoperation_get_towgs84_values.argtypes = [vp, vp, ctypes.POINTER(ctypes.c_double),
                                                               ctypes.c_int, ctypes.c_int]
        lib.proj_create_operation_factory_context.restype = vp
        lib.proj_create_operation_factory_context.argtypes = [vp, ctypes.c_char_p]
        lib.proj_operation_factory_context_set_grid_availability_use.argtypes = [vp, vp, ctypes.c_int]
        lib.proj_operation_factory_context_destroy.argtypes = [vp]
        lib.proj_create_operations.restype = vp
        lib.proj_create_operations.argtypes = [vp, vp, vp, vp]
        lib.proj_list_get_count.argtypes = [vp]
        lib.proj_list_get.restype = vp
        lib.proj_list_get.argtypes = [vp, vp, ctypes.c_int]
        lib.proj_list_destroy.argtypes = [vp]
        lib.proj_operation_factory_context_set_spatial_criterion.argtypes = [vp, vp, ctypes.c_int]
        lib.proj_get_name.restype = ctypes.c_char_p
        lib.proj_get_name.argtypes = [vp]
        lib.proj_create_crs_to_crs.restype = vp
        lib.proj_create_crs_to_crs.argtypes = [vp, ctypes.c_char_p, ctypes.c_char_p, vp]
        lib.proj_get_area_of_use.argtypes = [vp, vp] + [ctypes.POINTER(ctypes.c_double)] * 4 + [vp]
        lib.proj_trans.restype = PJ_COORD
        lib.proj_trans.argtypes = [vp, ctypes.c_int, PJ_COORD]
        lib.proj_trans_get_last_used_operation.restype = vp
        lib.proj_trans_get_last_used_operation.argtypes = [vp]
        lib.proj_coordoperation_get_grid_used_count.argtypes = [vp, vp]
        lib.proj_get_id_code.restype = ctypes.c_char_p
        lib.proj_get_id_code.argtypes = [vp, ctypes.c_int]
        lib.proj_as_wkt.restype = ctypes.c_char_p
        lib.proj_as_wkt.argtypes = [vp, vp, ctypes.c_int, ctypes.POINTER(ctypes.c_char_p)]
        lib.proj_destroy.argtypes = [vp]
        self.lib = lib
        self.ctx = lib.proj_context_create()
        lib.proj_log_level(self.ctx, 0)

    def use_database(self, path):
        self.lib.proj_context_set_database_path(self.ctx, path.encode(), None, None)

    def _crs(self, auth, code):
        return self.lib.proj_create_from_database(self.ctx, auth.encode(), str(code).encode(), PJ_CATEGORY_CRS, 0, None)

    def towgs84(self, code):
        """PROJ's Helmert shift to WGS 84 for an EPSG geographic system, or None."""
        lib = self.lib
        crs = self._crs('EPSG', code)
        if not crs:
            return None
        result = None
        bound = lib.proj_crs_create_bound_crs_to_WGS84(self.ctx, crs, None)
        if bound:
            op = lib.proj_crs_get_coordoperation(self.ctx, bound)
            if op:
                values = (ctypes.c_double * 7)()
                if lib.proj_coordoperation_get_towgs84_values(self.ctx, op, values, 7, 0):
                    result = list(values)
                lib.proj_destroy(op)
            lib.proj_destroy(bound)
        lib.proj_destroy(crs)
        return result

    def helmert_at_centre(self, code):
        """The Helmert transformation cs2cs applies from an EPSG geographic
        system to WGS 84 at the centre of the system's area of use, as
        (values, transformation), or None (a grid, no Helmert, no area)."""
        lib = self.lib
        crs = self._crs('EPSG', code)
        if not crs:
            return None
        bounds = [ctypes.c_double() for _ in range(4)]
        found = lib.proj_get_area_of_use(self.ctx, crs, *[ctypes.byref(b) for b in bounds], None)
        lib.proj_destroy(crs)
        west, south, east, north = (b.value for b in bounds)
        if not found or west < -180 or south < -90:
            return None
        if east < west:
            east += 360.0
        lon = (west + east) / 2.0
        if lon > 180.0:
            lon -= 360.0
        op = lib.proj_create_crs_to_crs(self.ctx, f'EPSG:{code}'.encode(), b'EPSG:4326', None)
        if not op:
            return None
        result = None
        point = PJ_COORD()
        # EPSG geographic systems take latitude first.
        point.v[0], point.v[1] = (south + north) / 2.0, lon
        lib.proj_trans(op, PJ_FWD, point)
        used = lib.proj_trans_get_last_used_operation(op)
        if used:
            values = (ctypes.c_double * 7)()
            if (lib.proj_coordoperation_get_grid_used_count(self.ctx, used) == 0 and
                    lib.proj_coordoperation_get_towgs84_values(self.ctx, used, values, 7, 0)):
                via = lib.proj_get_id_code(used, 0) or lib.proj_get_name(used) or b'?'
                result = (list(values), via.decode().replace(' ', '_'))
            lib.proj_destroy(used)
        lib.proj_destroy(op)
        return result

    def ranked_helmert(self, code):
        """The first Helmert transformation to WGS 84 in PROJ's ranking of the
        operations for an EPSG geographic system, as (values, transformation
        code), or None."""
        lib = self.lib
        src = self._crs('EPSG', code)
        dst = self._crs('EPSG', 4326)
        factory = lib.proj_create_operation_factory_context(self.ctx, None)
        result = None
        if src and dst and factory:
            lib.proj_operation_factory_context_set_grid_availability_use(
                self.ctx, factory, PROJ_GRID_AVAILABILITY_DISCARD_OPERATION_IF_MISSING_GRID)
            lib.proj_operation_factory_context_set_spatial_criterion(
                self.ctx, factory, PROJ_SPATIAL_CRITERION_PARTIAL_INTERSECTION)
            ops = lib.proj_create_operations(self.ctx, src, dst, factory)
            if ops:
                for i in range(lib.proj_list_get_count(ops)):
                    op = lib.proj_list_get(self.ctx, ops, i)
                    if not op:
                        continue
                    values = (ctypes.c_double * 7)()
                    found = lib.proj_coordoperation_get_towgs84_values(self.ctx, op, values, 7, 0)
                    via = lib.proj_get_id_code(op, 0) or lib.proj_get_name(op) or b'?'
                    lib.proj_destroy(op)
                    if found:
                        result = (list(values), via.decode().replace(' ', '_'))
                        break
                lib.proj_list_destroy(ops)
        for obj in (src, dst):
            if obj:
                lib.proj_destroy(obj)
        if factory:
            lib.proj_operation_factory_context_destroy(factory)
        return result

    def esri_wkt(self, auth, code):
        lib = self.lib
        crs = self._crs(auth, code)
        if not crs:
            return None
        options = (ctypes.c_char_p * 2)(b'MULTILINE=NO', None)
        text = lib.proj_as_wkt(self.ctx, crs, PJ_WKT1_ESRI, options)
        text = text.decode('utf-8') if text else None
        lib.proj_destroy(crs)
        return text


class Database:
    def __init__(self, path):
        self.db = sqlite3.connect(f'file:{path}?mode=ro', uri=True)

    def rows(self, sql, *args):
        return self.db.execute(sql, args).fetchall()

    def metadata(self, key):
        r = self.rows('SELECT value FROM metadata WHERE key = ?', key)
        return r[0][0] if r else '?'

    def axis_unit(self, cs_auth, cs_code):
        r = self.rows('SELECT uom_code FROM axis WHERE coordinate_system_auth_name = ? AND coordinate_system_code = ? '
                      'ORDER BY coordinate_system_order LIMIT 1', cs_auth, cs_code)
        return int(r[0][0]) if r and r[0][0] is not None else 0


def as_int(value):
    try:
        return int(value)
    except (TypeError, ValueError):
        return 0


# ---- rows ---------------------------------------------------------------

def ellipsoid_rows(db):
    rows = []
    for code, name, a, uom, invf, b in db.rows(
            "SELECT code, name, semi_major_axis, uom_code, inv_flattening, semi_minor_axis FROM ellipsoid "
            "WHERE auth_name = 'EPSG'"):
        code = as_int(code)
        if invf is None:
            invf = 0.0
        elif invf == 0:
            b = a
        rows.append((code, name, float(a), as_int(uom), float(invf), float(b or 0.0)))
    return sorted(rows)


def prime_meridian_rows(db):
    rows = [(as_int(c), n, float(lon), as_int(u)) for c, n, lon, u in db.rows(
        "SELECT code, name, longitude, uom_code FROM prime_meridian WHERE auth_name = 'EPSG'")]
    return sorted(r for r in rows if r[0] > 0)


def unit_rows(db):
    rows = []
    for code, name, kind, factor in db.rows(
            "SELECT code, name, type, conv_factor FROM unit_of_measure WHERE auth_name = 'EPSG'"):
        code = as_int(code)
        if code < 9001 or kind not in ('length', 'angle', 'scale'):
            continue
        target = {'length': 9001, 'angle': 9101, 'scale': 9201}[kind]
        if factor is None:
            if kind != 'angle' or code not in DEGREE_REPRESENTATIONS:
                continue
            numerator, denominator = math.pi, 180.0
        else:
            numerator, denominator = float(factor), 1.0
        rows.append((code, name, target, numerator, denominator))
    return sorted(rows)


def extent_area(south, north, west, east):
    if None in (south, north, west, east):
        return 0.0
    width = east - west
    if width < 0:
        width += 360.0
    return width * (math.sin(math.radians(north)) - math.sin(math.radians(south)))


def helmert_fallbacks(db):
    """datum code -> (method, 7 values, transformation code) by the widest area."""
    unit_factor = {as_int(c): f for c, f in db.rows("SELECT code, conv_factor FROM unit_of_measure WHERE auth_name = 'EPSG'")}
    arcsec = unit_factor[9104]
    ppm = unit_factor[9202]
    best = {}
    for (code, method, tx, ty, tz, tuom, rx, ry, rz, ruom, ds, suom, accuracy, datum, south, north, west, east) in db.rows(
            "SELECT h.code, h.method_code, h.tx, h.ty, h.tz, h.translation_uom_code, h.rx, h.ry, h.rz, "
            "h.rotation_uom_code, h.scale_difference, h.scale_difference_uom_code, h.accuracy, g.datum_code, "
            "e.south_lat, e.north_lat, e.west_lon, e.east_lon "
            "FROM helmert_transformation_table h "
            "JOIN geodetic_crs g ON g.auth_name = h.source_crs_auth_name AND g.code = h.source_crs_code "
            "LEFT JOIN usage u ON u.object_table_name = 'helmert_transformation' AND u.object_auth_name = h.auth_name "
            "AND u.object_code = h.code "
            "LEFT JOIN extent e ON e.auth_name = u.extent_auth_name AND e.code = u.extent_code "
            "WHERE h.auth_name = 'EPSG' AND h.deprecated = 0 AND h.target_crs_auth_name = 'EPSG' "
            "AND h.target_crs_code = '4326' AND g.type = 'geographic 2D' AND g.datum_auth_name = 'EPSG'"):
        method = as_int(method)
        if method not in HELMERT_METHODS or as_int(tuom) != 9001:
            continue
        rotations = [v or 0.0 for v in (rx, ry, rz)]
        if ruom is not None and as_int(ruom) != 9104:
            rotations = [v * unit_factor[as_int(ruom)] / arcsec for v in rotations]
        scale = ds or 0.0
        if suom is not None and as_int(suom) != 9202:
            scale = scale * unit_factor[as_int(suom)] / ppm
        values = [tx, ty, tz] + rotations + [scale]
        if method == 9603:
            values[3:] = [0.0] * 4
        key = (-extent_area(south, north, west, east), accuracy if accuracy is not None else 1e9, as_int(code))
        datum = as_int(datum)
        if datum not in best or key < best[datum][0]:
            best[datum] = (key, method, values, as_int(code))
    return {d: (m, v, c) for d, (_, m, v, c) in best.items()}


def geographic_rows(db, proj):
    fallbacks = helmert_fallbacks(db)
    rows = []
    centre_used = []
    ranked_used = []
    fallback_used = []
    for code, name, datum, cs_auth, cs_code in db.rows(
            "SELECT code, name, datum_code, coordinate_system_auth_name, coordinate_system_code FROM geodetic_crs "
            "WHERE auth_name = 'EPSG' AND type = 'geographic 2D' AND datum_auth_name = 'EPSG'"):
        code = as_int(code)
        datum = as_int(datum)
        d = db.rows("SELECT name, ellipsoid_code, prime_meridian_code FROM geodetic_datum "
                    "WHERE auth_name = 'EPSG' AND code = ?", str(datum))
        if not d:
            continue
        datum_name, ellipsoid, pm = d[0]
        unit = db.axis_unit(cs_auth, cs_code)
        if unit == 9122:
            unit = 9102
        method, shift = 0, [0.0] * 7
        if datum != WGS84_DATUM:
            bound = proj.towgs84(code)
            values = bound
            centre = proj.helmert_at_centre(code)
            if centre is not None:
                if bound is None or any(abs(a - b) > 1e-9 for a, b in zip(centre[0], bound)):
                    centre_used.append((code, centre[1]))
                values = centre[0]
            ranked = None if values is not None else proj.ranked_helmert(code)
            if ranked is not None:
                values, via = ranked
                ranked_used.append((code, via))
            if values is not None:
                method = 9603 if all(v == 0 for v in values[3:]) else 9606
                shift = values if method == 9606 else values[:3] + [0.0] * 4
            elif datum in fallbacks:
                method, shift, via = fallbacks[datum]
                fallback_used.append((code, via))
        rows.append((code, name, datum, datum_name, 0, unit, as_int(ellipsoid), as_int(pm), method, shift))
    return (sorted(rows, key=lambda r: r[0]), sorted(centre_used, key=lambda u: u[0]),
            sorted(ranked_used, key=lambda u: u[0]), sorted(fallback_used, key=lambda u: u[0]))


def datum_name_rows(db, geographic):
    """(normalised name, datum code) for every name and alias of the datums the
    geographic rows use, sorted by name. A name two datums share goes to the
    one that is not deprecated (SAD69's 6618, not 6291); a name two current
    datums share is left out."""
    used = {r[2] for r in geographic}
    deprecated = set()
    names = {}
    for code, name, dep in db.rows("SELECT code, name, deprecated FROM geodetic_datum WHERE auth_name = 'EPSG'"):
        if dep:
            deprecated.add(as_int(code))
        names.setdefault(normalised_datum_name(name), set()).add(as_int(code))
    for code, alt in db.rows("SELECT code, alt_name FROM alias_name WHERE table_name = 'geodetic_datum' "
                             "AND auth_name = 'EPSG'"):
        names.setdefault(normalised_datum_name(alt), set()).add(as_int(code))
    rows = []
    for key, codes in names.items():
        codes &= used
        if len(codes) > 1:
            codes -= deprecated
        if key and len(codes) == 1:
            rows.append((key, codes.pop()))
    return sorted(rows)


def normalised_datum_name(name):
    """Lower case letters and digits only, "+" spelled "plus" (CH1903 and
    CH1903+ are two datums), without ESRI's "D_" prefix: the form
    FindDatumCodeByName compares (keep the two alike)."""
    if name[:2] in ('D_', 'd_'):
        name = name[2:]
    return re.sub(r'[^a-z0-9]', '', name.lower().replace('+', 'plus'))


def projected_rows(db):
    wkt_only = set(wkt_codes())
    rows = []
    for (code, name, cs_auth, cs_code, gcs, conv, method, *params) in db.rows(
            "SELECT p.code, p.name, p.coordinate_system_auth_name, p.coordinate_system_code, p.geodetic_crs_code, "
            "p.conversion_code, c.method_code, "
            + ", ".join(f"c.param{i}_code, c.param{i}_value, c.param{i}_uom_code" for i in range(1, 8)) +
            " FROM projected_crs p JOIN conversion_table c ON c.auth_name = p.conversion_auth_name "
            "AND c.code = p.conversion_code WHERE p.auth_name = 'EPSG'"):
        code = as_int(code)
        if not 2000 <= code <= 32766 or code in wkt_only:
            continue
        slots = []
        for i in range(7):
            pcode, value, uom = params[3 * i:3 * i + 3]
            if pcode is None or value is None:
                slots.append((0, 0.0, 0))
            else:
                slots.append((as_int(pcode), float(value), as_int(uom)))
        rows.append((code, name, db.axis_unit(cs_auth, cs_code), as_int(gcs), as_int(conv), as_int(method), slots))
    return sorted(rows, key=lambda r: r[0])


def with_authority(text, code):
    if not text.endswith(']'):
        raise SystemExit(f'unexpected WKT for {code}: {text[:60]}')
    return f'{text[:-1]},AUTHORITY["EPSG","{code}"]]'


def wkt_rows(proj):
    rows = []
    for code in wkt_codes():
        if code == 3785:
            rows.append((code, WKT_3785))
            continue
        auth, source = WKT_SOURCE_OVERRIDES.get(code, ('ESRI', str(code)))
        text = proj.esri_wkt(auth, source)
        if not text:
            raise SystemExit(f'PROJ knows no {auth}:{source} for the code-to-WKT row {code}')
        rows.append((code, with_authority(text, code)))
    return rows


# ---- C++ output ---------------------------------------------------------

def c_string(text, wide=False):
    out = []
    for ch in text:
        o = ord(ch)
        if ch in '"\\':
            out.append('\\' + ch)
        elif 32 <= o < 127:
            out.append(ch)
        elif wide:
            out.append(f'\\u{o:04x}' if o < 0x10000 else f'\\U{o:08x}')
        else:
            out.extend(f'\\{b:03o}' for b in ch.encode('utf-8'))
    return ('u"' if wide else '"') + ''.join(out) + '"'


def num(value):
    value = float(value)
    if value == 0:
        return '0.0'
    text = repr(value)
    if 'e' not in text and '.' not in text and 'inf' not in text:
        text += '.0'
    return text


def write_tables(out, db, proj):
    ellipsoids = ellipsoid_rows(db)
    meridians = prime_meridian_rows(db)
    units = unit_rows(db)
    geographic, centre_used, ranked_used, fallback_used = geographic_rows(db, proj)
    datum_names = datum_name_rows(db, geographic)
    projected = projected_rows(db)
    wkts = wkt_rows(proj)

    w = out.write
    w('// Generated by geometry/coordsys/gen_epsg_tables.py from PROJ\'s database. DO NOT EDIT.\n')
    w(f'// EPSG Geodetic Parameter Dataset {db.metadata("EPSG.VERSION")} ({db.metadata("EPSG.DATE")}), used under\n')
    w('// the EPSG terms of use; ESRI catalogue ' + db.metadata('ESRI.VERSION') +
      f'; proj.db of PROJ {db.metadata("PROJ.VERSION")} (MIT licence).\n')
    for title, used in (('the one cs2cs applies at the centre of their area of use (where it differs\n'
                         '// from PROJ\'s bound system or that gives none)', centre_used),
                        ('the first Helmert transformation PROJ ranks for their area of use', ranked_used),
                        ('the widest-area Helmert transformation (PROJ ranked none)', fallback_used)):
        w(f'//\n// Geographic systems whose datum shift is {title},\n')
        w('// as system <- transformation:\n')
        line = '//'
        for code, via in used:
            item = f' {code}<-{via}'
            if len(line) + len(item) > 100:
                w(line + '\n')
                line = '//'
            line += item
        w(line + '\n')
    w('\n')
    w('#include "geometry/coordsys/EpsgTables.h"\n\nnamespace korvel {\n\nnamespace {\n\n')

    w('constexpr SEpsgEllipsoid kEllipsoids[] = {\n')
    for code, name, a, uom, invf, b in ellipsoids:
        w(f'    {{{code}, {c_string(name)}, {num(a)}, {uom}, {num(invf)}, {num(b)}}},\n')
    w('};\n\n')

    w('constexpr SEpsgGeographic kGeographic[] = {\n')
    for code, name, datum, dname, datum2, unit, ell, pm, method, shift in geographic:
        values = ', '.join(num(v) for v in shift)
        w(f'    {{{code}, {c_string(name)}, {datum}, {c_string(dname)}, {datum2}, {unit}, {ell}, {pm}, {method}, '
          f'{{{values}}}}},\n')
    w('};\n\n')

    w('constexpr SEpsgProjected kProjected[] = {\n')
    for code, name, unit, gcs, conv, method, slots in projected:
        s = ', '.join(f'{{{c}, {num(v)}, {u}}}' for c, v, u in slots)
        w(f'    {{{code}, {c_string(name)}, {unit}, {gcs}, {conv}, {method}, {{{s}}}}},\n')
    w('};\n\n')

    w('constexpr SEpsgUnit kUnits[] = {\n')
    for code, name, target, numerator, denominator in units:
        w(f'    {{{code}, {c_string(name)}, {target}, {num(numerator)}, {num(denominator)}}},\n')
    w('};\n\n')

    w('constexpr SEpsgPrimeMeridian kPrimeMeridians[] = {\n')
    for code, name, lon, uom in meridians:
        w(f'    {{{code}, {c_string(name)}, {num(lon)}, {uom}}},\n')
    w('};\n\n')

    w('constexpr SEpsgDatumName kDatumNames[] = {\n')
    for key, code in datum_names:
        w(f'    {{{c_string(key)}, {code}}},\n')
    w('};\n\n')

    w('constexpr SCodeWkt kCodeWkt[] = {\n')
    for code, text in wkts:
        w(f'    {{{code}, {c_string(text, wide=True)}}},\n')
    w('};\n\n}  // namespace\n\n')

    for fn, arr, typ in (('EpsgEllipsoids', 'kEllipsoids', 'SEpsgEllipsoid'),
                         ('EpsgGeographicSystems', 'kGeographic', 'SEpsgGeographic'),
                         ('EpsgProjectedSystems', 'kProjected', 'SEpsgProjected'),
                         ('EpsgUnits', 'kUnits', 'SEpsgUnit'),
                         ('EpsgPrimeMeridians', 'kPrimeMeridians', 'SEpsgPrimeMeridian'),
                         ('EpsgDatumNames', 'kDatumNames', 'SEpsgDatumName'),
                         ('CodeWktTable', 'kCodeWkt', 'SCodeWkt')):
        w(f'std::span<const {typ}> {fn}() {{ return {arr}; }}\n')
    w('\n}  // namespace korvel\n')


# ---- the enumeration ----------------------------------------------------

GEOGRAPHIC_RANGES = ((4001, 4999), (37001, 37999), (104000, 10 ** 9))
PROJECTED_RANGES = ((2000, 32766), (53000, 54999), (65000, 65999), (102001, 103300))


def in_ranges(code, ranges):
    return any(a <= code <= b for a, b in ranges)


def member_name(esri_name):
    name = re.sub(r'^GCS_', '', esri_name)
    name = name.replace('+', 'Plus')
    return re.sub(r'[^A-Za-z0-9]', '', name)


def enum_members(db):
    """[(member, code)] sorted by code."""
    esri_alias = {}
    for table, code, alt in db.rows("SELECT table_name, code, alt_name FROM alias_name WHERE source = 'ESRI' "
                                    "AND auth_name = 'EPSG' AND table_name IN ('geodetic_crs', 'projected_crs') "
                                    "ORDER BY table_name, code, alt_name"):
        esri_alias.setdefault((table, as_int(code)), alt)
    deprecated = {}
    for table in ('geodetic_crs', 'projected_crs'):
        for auth, code, dep in db.rows(f"SELECT auth_name, code, deprecated FROM {table} WHERE auth_name IN ('EPSG', 'ESRI')"):
            deprecated[(table, auth, as_int(code))] = bool(dep)

    candidates = []  # (kind, code, esri name, deprecated, fixed)
    for (code,) in db.rows("SELECT code FROM geodetic_crs WHERE auth_name = 'EPSG' AND type = 'geographic 2D'"):
        code = as_int(code)
        name = esri_alias.get(('geodetic_crs', code))
        if name and in_ranges(code, GEOGRAPHIC_RANGES):
            candidates.append(('GCS', code, name, deprecated[('geodetic_crs', 'EPSG', code)], False))
    for (code,) in db.rows("SELECT code FROM projected_crs WHERE auth_name = 'EPSG'"):
        code = as_int(code)
        name = esri_alias.get(('projected_crs', code))
        if name and in_ranges(code, PROJECTED_RANGES):
            candidates.append(('PCS', code, name, deprecated[('projected_crs', 'EPSG', code)], False))
    known = {c[1] for c in candidates}
    for code in wkt_codes():
        if code in known:
            continue
        if code in ENUM_NAME_OVERRIDES:
            candidates.append(('PCS', code, ENUM_NAME_OVERRIDES[code], False, True))
            continue
        for table, kind, ranges in (('geodetic_crs', 'GCS', GEOGRAPHIC_RANGES), ('projected_crs', 'PCS', PROJECTED_RANGES)):
            r = db.rows(f"SELECT name, deprecated FROM {table} WHERE auth_name = 'ESRI' AND code = ?", str(code))
            if r and in_ranges(code, ranges):
                candidates.append((kind, code, r[0][0], bool(r[0][1]), False))
                break

    taken = set()
    members = []
    for kind, code, name, dep, fixed in sorted(candidates, key=lambda c: (not c[4], c[3], c[1])):
        member = f'mc{kind}_{member_name(name)}'
        if member in taken:
            member = f'{member}_{code}'
        taken.add(member)
        members.append((member, code))
    return sorted(members, key=lambda m: (m[1], m[0]))


ENUM_BLOCK = re.compile(r'typedef enum eCoordSystemCode \{.*?\} eCoordSystemCode;', re.S)


def rewrite_idl(path, db):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    members = enum_members(db)
    lines = ['typedef enum eCoordSystemCode {']
    for i, (member, code) in enumerate(members):
        lines.append(f'        {member} = {code}' + (',' if i + 1 < len(members) else ''))
    lines.append('    } eCoordSystemCode;')
    block = '\n'.join(lines)
    new_text, count = ENUM_BLOCK.subn(lambda _: block, text)
    if count != 1:
        raise SystemExit(f'{path}: expected one eCoordSystemCode block, found {count}')
    if new_text != text:
        with open(path, 'w', encoding='utf-8') as f:
            f.write(new_text)
    print(f'{path}: eCoordSystemCode has {len(members)} members')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    ap.add_argument('--db', required=True, help="PROJ's proj.db")
    ap.add_argument('--proj-lib', required=True, help='the PROJ shared library')
    ap.add_argument('--out', help='the C++ tables to write')
    ap.add_argument('--idl', help='the IDL file whose eCoordSystemCode block to rewrite')
    args = ap.parse_args()
    if not args.out and not args.idl:
        ap.error('give --out or --idl')
    db = Database(args.db)
    if args.idl:
        rewrite_idl(args.idl, db)
    if args.out:
        proj = Proj(args.proj_lib)
        proj.use_database(args.db)
        tmp = args.out + '.tmp'
        with open(tmp, 'w', encoding='utf-8') as f:
            write_tables(f, db, proj)
        os.replace(tmp, args.out)


if __name__ == '__main__':
    sys.exit(main())
