"""Drives Korvel from Python through ctypes alone: no compiled extension.

Objects are made by class name (the class identifiers are read from the
generated korvel.h), members are called by name through IDispatch, and
each object's type information tells properties from methods:

    kv = korvel.Library()       # the installed library, or the given paths
    m = kv.create('Map')
    m.Width = 640
    m.AddLayer('/data/countries.shp')
    layer = m.Layer(0)          # an indexed property is called
    layer.Symbol.FillColor = 0x0060B4E6
    m.ImageFormat = kv.mcPNG    # enumerations of korvel.h by name
    png = m.Image               # bytes
    x, y = m.FromMapPoint(p)    # out-parameters come back as the result

`Library(library_path, header_path)` takes the paths of libkorvel.so.1 and
korvel.h; without them it takes KORVEL_LIBRARY and KORVEL_HEADER from the
environment, else the library and header installed beside this file (it is
installed in PREFIX/share/korvel/python), else libkorvel.so.1 as the dynamic
loader finds it (LD_LIBRARY_PATH, the system folders) with the korvel.h of
its prefix.

Arguments and results convert between Python values and VARIANTs: None,
bool, int, float, str, bytes (a byte array) and objects. A member with
[out] parameters that the call leaves out returns them after its own result
(if it has one): one value alone, several as a tuple. Every reference and
BSTR the library hands back is released here: objects when their Python
wrapper goes, strings and VARIANTs as soon as they are read.
"""
import ctypes
import enum
import os
import re
from ctypes import (POINTER, Structure, Union, byref, c_double, c_float, c_int16, c_int32, c_int64,
                    c_uint8, c_uint16, c_uint32, c_void_p)

# VARIANT types.
VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R4, VT_R8, VT_CY, VT_DATE, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL, \
    VT_VARIANT, VT_UNKNOWN = range(14)
VT_I1, VT_UI1, VT_UI2, VT_UI4, VT_I8, VT_UI8, VT_INT, VT_UINT = range(16, 24)
VT_ARRAY, VT_BYREF = 0x2000, 0x4000

DISPATCH_METHOD, DISPATCH_PROPERTYGET, DISPATCH_PROPERTYPUT, DISPATCH_PROPERTYPUTREF = 1, 2, 4, 8
DISPID_PROPERTYPUT = -3
PARAMFLAG_FIN, PARAMFLAG_FOUT = 1, 2
VT_VOID = 24
DISP_E_EXCEPTION = 0x80020009


class _Value(Union):
    _fields_ = [('llVal', c_int64), ('lVal', c_int32), ('iVal', c_int16), ('bVal', c_uint8), ('fltVal', c_float),
                ('dblVal', c_double), ('ptr', c_void_p), ('pair', c_void_p * 2)]


class VARIANT(Structure):
    _fields_ = [('vt', c_uint16), ('r1', c_uint16), ('r2', c_uint16), ('r3', c_uint16), ('v', _Value)]


class DISPPARAMS(Structure):
    _fields_ = [('rgvarg', POINTER(VARIANT)), ('rgdispidNamedArgs', POINTER(c_int32)), ('cArgs', c_uint32),
                ('cNamedArgs', c_uint32)]


class EXCEPINFO(Structure):
    _fields_ = [('wCode', c_uint16), ('wReserved', c_uint16), ('bstrSource', c_void_p),
                ('bstrDescription', c_void_p), ('bstrHelpFile', c_void_p), ('dwHelpContext', c_uint32),
                ('pvReserved', c_void_p), ('pfnDeferredFillIn', c_void_p), ('scode', c_int32)]


class GUID(Structure):
    _fields_ = [('Data1', c_uint32), ('Data2', c_uint16), ('Data3', c_uint16), ('Data4', c_uint8 * 8)]


class TYPEDESC(Structure):
    _fields_ = [('ref', c_void_p), ('vt', c_uint16)]


class ELEMDESC(Structure):
    _fields_ = [('tdesc', TYPEDESC), ('pparamdescex', c_void_p), ('wParamFlags', c_uint16)]


class FUNCDESC(Structure):
    _fields_ = [('memid', c_int32), ('lprgscode', c_void_p), ('lprgelemdescParam', POINTER(ELEMDESC)),
                ('funckind', c_int32), ('invkind', c_int32), ('callconv', c_int32), ('cParams', c_int16),
                ('cParamsOpt', c_int16), ('oVft', c_int16), ('cScodes', c_int16), ('elemdescFunc', ELEMDESC),
                ('wFuncFlags', c_uint16)]


class TYPEATTR(Structure):
    _fields_ = [('guid', GUID), ('lcid', c_uint32), ('dwReserved', c_uint32), ('memidConstructor', c_int32),
                ('memidDestructor', c_int32), ('lpstrSchema', c_void_p), ('cbSizeInstance', c_uint32),
                ('typekind', c_int32), ('cFuncs', c_uint16), ('cVars', c_uint16), ('cImplTypes', c_uint16),
                ('cbSizeVft', c_uint16), ('cbAlignment', c_uint16), ('wTypeFlags', c_uint16),
                ('wMajorVerNum', c_uint16), ('wMinorVerNum', c_uint16)]


IID_NULL = GUID()
IID_IDispatch = GUID(0x00020400, 0, 0, (c_uint8 * 8)(0xC0, 0, 0, 0, 0, 0, 0, 0x46))

# Slots of the interfaces called here.
_QUERY, _ADDREF, _RELEASE = 0, 1, 2
_GET_TYPE_INFO, _GET_IDS, _INVOKE = 4, 5, 6
_TI_GET_TYPE_ATTR, _TI_GET_FUNC_DESC, _TI_GET_DOCUMENTATION = 3, 5, 12
_TI_RELEASE_TYPE_ATTR, _TI_RELEASE_FUNC_DESC = 19, 20


def _method(pointer, slot, *argtypes):
    """The function in `slot` of the object's table, typed for ctypes."""
    table = ctypes.cast(pointer, POINTER(POINTER(c_void_p)))[0]
    return ctypes.CFUNCTYPE(c_int32, c_void_p, *argtypes)(table[slot])


class KorvelError(Exception):
    def __init__(self, hresult, what, description=None):
        self.hresult = hresult & 0xFFFFFFFF
        self.description = description
        super().__init__(f'{what}: 0x{self.hresult:08X}' + (f' {description}' if description else ''))


LIBRARY_NAME = 'libkorvel.so.1'


def _installed_beside():
    """The library and header of the prefix this file is installed in
    (PREFIX/share/korvel/python/korvel.py), or Nones."""
    prefix = os.path.dirname(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    header = os.path.join(prefix, 'include', 'korvel', 'korvel.h')
    for folder in ('lib', 'lib64'):
        lib = os.path.join(prefix, folder)
        candidates = [lib] + sorted(os.path.join(lib, d) for d in (os.listdir(lib) if os.path.isdir(lib) else [])
                                    if d.endswith('-linux-gnu'))
        for candidate in candidates:
            library = os.path.join(candidate, LIBRARY_NAME)
            if os.path.isfile(library) and os.path.isfile(header):
                return library, header
    return None, None


def _loaded_path(name):
    """Where the dynamic loader found an already loaded library."""
    with open('/proc/self/maps', encoding='utf-8', errors='replace') as maps:
        for line in maps:
            path = line.split(None, 5)[-1].strip()
            if os.path.basename(path) == name:
                return path
    return None


def _header_of_library(library):
    """korvel.h of the prefix a library file lies in (lib/ or lib/<multiarch>/)."""
    folder = os.path.dirname(os.path.realpath(library))
    for up in (1, 2):
        prefix = folder
        for _ in range(up):
            prefix = os.path.dirname(prefix)
        header = os.path.join(prefix, 'include', 'korvel', 'korvel.h')
        if os.path.isfile(header):
            return header
    return None


class Library:
    def __init__(self, library_path=None, header_path=None):
        library_path = library_path or os.environ.get('KORVEL_LIBRARY') or None
        header_path = header_path or os.environ.get('KORVEL_HEADER') or None
        if not library_path:
            beside, beside_header = _installed_beside()
            library_path = beside or LIBRARY_NAME
            header_path = header_path or beside_header
        try:
            self.dll = ctypes.CDLL(library_path)
        except OSError as e:
            raise OSError(f'{e}; give the path of {LIBRARY_NAME}, set KORVEL_LIBRARY, or add its folder to '
                          'LD_LIBRARY_PATH') from None
        if not header_path:
            found = _loaded_path(os.path.basename(library_path))
            header_path = found and _header_of_library(found)
        if not header_path:
            raise FileNotFoundError(f'korvel.h not found beside {library_path}; give its path or set KORVEL_HEADER')
        d = self.dll
        d.CreateUtil.argtypes = [POINTER(GUID), POINTER(c_void_p)]
        d.CreateUtil.restype = c_int32
        d.SysAllocStringLen.argtypes = [c_void_p, c_uint32]
        d.SysAllocStringLen.restype = c_void_p
        d.SysStringLen.argtypes = [c_void_p]
        d.SysStringLen.restype = c_uint32
        d.SysFreeString.argtypes = [c_void_p]
        d.SysFreeString.restype = None
        d.VariantInit.argtypes = [POINTER(VARIANT)]
        d.VariantInit.restype = None
        d.VariantClear.argtypes = [POINTER(VARIANT)]
        d.VariantClear.restype = c_int32
        d.SafeArrayGetUBound.argtypes = [c_void_p, c_uint32, POINTER(c_int32)]
        d.SafeArrayGetLBound.argtypes = [c_void_p, c_uint32, POINTER(c_int32)]
        d.SafeArrayAccessData.argtypes = [c_void_p, POINTER(c_void_p)]
        d.SafeArrayUnaccessData.argtypes = [c_void_p]
        d.SafeArrayGetElemsize.argtypes = [c_void_p]
        d.SafeArrayGetElemsize.restype = c_uint32
        with open(header_path, encoding='utf-8') as f:
            header = f.read()
        self.classes = self._read_class_ids(header)
        self.enums = self._read_enums(header)
        self._constants = {name: member for e in self.enums.values() for name, member in e.__members__.items()}
        self._member_kinds = {}  # interface GUID -> {lower name: _Member}

    @staticmethod
    def _read_class_ids(header):
        pattern = re.compile(r'inline constexpr CLSID CLSID_(\w+) = \{(0x[0-9A-F]+), (0x[0-9A-F]+), (0x[0-9A-F]+), '
                             r'\{([^}]*)\}\};')
        classes = {}
        for m in pattern.finditer(header):
            data4 = [int(b, 16) for b in m.group(5).split(',')]
            classes[m.group(1)] = GUID(int(m.group(2), 16), int(m.group(3), 16), int(m.group(4), 16),
                                       (c_uint8 * 8)(*data4))
        return classes

    @staticmethod
    def _read_enums(header):
        """Each enumeration of korvel.h as an IntEnum, by its name."""
        enums = {}
        for m in re.finditer(r'^enum (\w+) : int32_t \{(.*?)^\};', header, re.M | re.S):
            members = [(name, int(value, 0)) for name, value in
                       re.findall(r'^\s*(\w+) = (-?(?:0x[0-9A-Fa-f]+|\d+)),', m.group(2), re.M)]
            enums[m.group(1)] = enum.IntEnum(m.group(1), members)
        return enums

    def __getattr__(self, name):
        """An enumeration (kv.eImageFormat) or one of its members (kv.mcPNG)."""
        enums = self.__dict__.get('enums', {})
        if name in enums:
            return enums[name]
        constants = self.__dict__.get('_constants', {})
        if name in constants:
            return constants[name]
        raise AttributeError(name)

    def create(self, class_name):
        """A new object of the class (its name as the type library gives it)."""
        clsid = self.classes.get(class_name)
        if clsid is None:
            raise ValueError(f"no class '{class_name}' in Korvel; the classes are: {', '.join(sorted(self.classes))}")
        out = c_void_p()
        if not self.dll.CreateUtil(byref(clsid), byref(out)) or not out.value:
            raise KorvelError(0x80040154, f'CreateUtil({class_name})', 'class not available')
        return Dispatch(self, out.value)

    # Text.
    def bstr(self, text):
        units = text.encode('utf-16-le')
        buffer = ctypes.create_string_buffer(units, len(units) + 2)
        b = self.dll.SysAllocStringLen(buffer, len(units) // 2)
        if not b:
            raise MemoryError
        return b

    def text(self, bstr):
        if not bstr:
            return ''
        return ctypes.string_at(bstr, 2 * self.dll.SysStringLen(bstr)).decode('utf-16-le', 'replace')

    # VARIANTs.
    def to_variant(self, value, v):
        self.dll.VariantInit(byref(v))
        if value is None:
            pass
        elif isinstance(value, bool):
            v.vt, v.v.iVal = VT_BOOL, -1 if value else 0
        elif isinstance(value, int):
            if -2**31 <= value < 2**31:
                v.vt, v.v.lVal = VT_I4, value
            else:
                v.vt, v.v.llVal = VT_I8, value
        elif isinstance(value, float):
            v.vt, v.v.dblVal = VT_R8, value
        elif isinstance(value, str):
            v.vt, v.v.ptr = VT_BSTR, self.bstr(value)
        elif isinstance(value, Dispatch):
            v.vt, v.v.ptr = VT_DISPATCH, value._pointer  # borrowed for the call
        else:
            raise TypeError(f'cannot pass {type(value).__name__} to Korvel')

    def release_argument(self, v):
        if v.vt == VT_BSTR:
            self.dll.SysFreeString(v.v.ptr)
        self.dll.VariantInit(byref(v))

    def from_variant(self, v):
        """The Python value of a VARIANT the library handed over; the VARIANT
        is emptied (its references taken or freed)."""
        vt = v.vt
        if vt in (VT_EMPTY, VT_NULL):
            value = None
        elif vt == VT_BOOL:
            value = v.v.iVal != 0
        elif vt in (VT_I2,):
            value = v.v.iVal
        elif vt in (VT_I4, VT_INT, VT_ERROR):
            value = v.v.lVal
        elif vt == VT_UI1:
            value = v.v.bVal
        elif vt in (VT_I8, VT_UI8):
            value = v.v.llVal
        elif vt == VT_R4:
            value = v.v.fltVal
        elif vt in (VT_R8, VT_DATE):
            value = v.v.dblVal
        elif vt == VT_BSTR:
            value = self.text(v.v.ptr)
        elif vt in (VT_DISPATCH, VT_UNKNOWN):
            if not v.v.ptr:
                value = None
            else:
                value = Dispatch(self, v.v.ptr)  # takes the VARIANT's reference
                self.dll.VariantInit(byref(v))
                return value
        elif vt == VT_ARRAY | VT_UI1:
            value = self._array_bytes(v.v.ptr)
        elif vt == VT_ARRAY | VT_VARIANT:
            value = self._array_variants(v.v.ptr)
        else:
            value = None
        self.dll.VariantClear(byref(v))
        return value

    def _bounds(self, array):
        lower, upper = c_int32(), c_int32()
        self.dll.SafeArrayGetLBound(array, 1, byref(lower))
        self.dll.SafeArrayGetUBound(array, 1, byref(upper))
        return upper.value - lower.value + 1

    def _array_bytes(self, array):
        count = self._bounds(array)
        data = c_void_p()
        self.dll.SafeArrayAccessData(array, byref(data))
        out = ctypes.string_at(data, count) if count > 0 else b''
        self.dll.SafeArrayUnaccessData(array)
        return out

    def _array_variants(self, array):
        count = self._bounds(array)
        data = c_void_p()
        self.dll.SafeArrayAccessData(array, byref(data))
        items = ctypes.cast(data, POINTER(VARIANT))
        out = []
        for i in range(count):
            copy = VARIANT()
            ctypes.memmove(byref(copy), byref(items[i]), ctypes.sizeof(VARIANT))
            vt = copy.vt
            if vt == VT_BSTR:
                out.append(self.text(copy.v.ptr))
            elif vt in (VT_DISPATCH, VT_UNKNOWN):
                if copy.v.ptr:
                    _method(copy.v.ptr, _ADDREF)(copy.v.ptr)  # the array keeps its own reference
                    out.append(Dispatch(self, copy.v.ptr))
                else:
                    out.append(None)
            else:
                out.append(self.from_variant(copy) if vt not in (VT_ARRAY | VT_UI1, VT_ARRAY | VT_VARIANT) else None)
        self.dll.SafeArrayUnaccessData(array)
        return out

    def member_kinds(self, dispatch):
        """What the object's type information says of each member name."""
        info = c_void_p()
        hr = _method(dispatch, _GET_TYPE_INFO, c_uint32, c_uint32, POINTER(c_void_p))(dispatch, 0, 0, byref(info))
        if hr < 0 or not info.value:
            return None
        try:
            attr = POINTER(TYPEATTR)()
            _method(info, _TI_GET_TYPE_ATTR, POINTER(POINTER(TYPEATTR)))(info, byref(attr))
            key = bytes(attr.contents.guid)
            count = attr.contents.cFuncs
            _method(info, _TI_RELEASE_TYPE_ATTR, c_void_p)(info, attr)
            if key in self._member_kinds:
                return self._member_kinds[key]
            kinds = {}
            for i in range(count):
                desc = POINTER(FUNCDESC)()
                _method(info, _TI_GET_FUNC_DESC, c_uint32, POINTER(POINTER(FUNCDESC)))(info, i, byref(desc))
                d = desc.contents
                name = c_void_p()
                _method(info, _TI_GET_DOCUMENTATION, c_int32, POINTER(c_void_p), c_void_p, c_void_p, c_void_p)(
                    info, d.memid, byref(name), None, None, None)
                entry = kinds.setdefault(self.text(name.value).lower(), _Member())
                self.dll.SysFreeString(name.value)
                entry.kinds |= d.invkind
                if d.invkind == DISPATCH_PROPERTYGET and d.cParams > 0:
                    entry.get_takes_arguments = True
                entry.params[d.invkind] = tuple(d.lprgelemdescParam[k].wParamFlags for k in range(d.cParams))
                entry.has_result[d.invkind] = d.elemdescFunc.tdesc.vt != VT_VOID
                _method(info, _TI_RELEASE_FUNC_DESC, c_void_p)(info, desc)
            self._member_kinds[key] = kinds
            return kinds
        finally:
            _method(info, _RELEASE)(info)


class _Member:
    """What an object's type information says of one member name."""

    def __init__(self):
        self.kinds = 0  # the DISPATCH_* kinds it has
        self.get_takes_arguments = False
        self.params = {}  # kind -> the PARAMFLAG_* of each parameter
        self.has_result = {}  # kind -> whether it has a [retval]

    def outputs(self, kind, given):
        """Positions of the [out] parameters a call with `given` arguments
        leaves out, and whether the member has a result of its own."""
        flags = self.params.get(kind, ())
        outs = [i for i in range(given, len(flags)) if flags[i] & PARAMFLAG_FOUT and not flags[i] & PARAMFLAG_FIN]
        return outs, self.has_result.get(kind, True)


class Dispatch:
    """One Korvel object; its members are Python attributes."""

    def __init__(self, library, pointer):
        object.__setattr__(self, '_lib', library)
        object.__setattr__(self, '_pointer', pointer)
        object.__setattr__(self, '_ids', {})
        object.__setattr__(self, '_kinds', library.member_kinds(pointer) or {})

    def __del__(self):
        pointer = self.__dict__.get('_pointer')
        if pointer:
            _method(pointer, _RELEASE)(pointer)
            object.__setattr__(self, '_pointer', None)

    def _id(self, name):
        ids = self._ids
        if name not in ids:
            text = name.encode('utf-16-le') + b'\0\0'
            buffer = ctypes.create_string_buffer(text, len(text))
            names = (c_void_p * 1)(ctypes.addressof(buffer))
            out = c_int32()
            hr = _method(self._pointer, _GET_IDS, POINTER(GUID), POINTER(c_void_p), c_uint32, c_uint32,
                         POINTER(c_int32))(self._pointer, byref(IID_NULL), names, 1, 0, byref(out))
            if hr < 0:
                raise AttributeError(name)
            ids[name] = out.value
        return ids[name]

    def invoke(self, name, flags, *args):
        dispid = self._id(name)
        lib = self._lib
        member = self._kinds.get(name.lower())
        outs, has_result = member.outputs(flags, len(args)) if member else ([], True)
        # Each [out] parameter left out gets a VARIANT to fill, passed by
        # reference after the given arguments.
        out_values = (VARIANT * max(len(outs), 1))()
        count = len(args) + (outs[-1] + 1 - len(args) if outs else 0)
        variants = (VARIANT * max(count, 1))()
        for i, value in enumerate(args):  # DISPPARAMS holds the arguments last first
            lib.to_variant(value, variants[count - 1 - i])
        for k, position in enumerate(outs):
            lib.dll.VariantInit(byref(out_values[k]))
            target = variants[count - 1 - position]
            target.vt, target.v.ptr = VT_BYREF | VT_VARIANT, ctypes.addressof(out_values[k])
        named = (c_int32 * 1)(DISPID_PROPERTYPUT)
        put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)
        params = DISPPARAMS(variants, named if put else None, count, 1 if put else 0)
        result = VARIANT()
        lib.dll.VariantInit(byref(result))
        excepinfo = EXCEPINFO()
        arg_error = c_uint32()
        hr = _method(self._pointer, _INVOKE, c_int32, POINTER(GUID), c_uint32, c_uint16, POINTER(DISPPARAMS),
                     POINTER(VARIANT), POINTER(EXCEPINFO), POINTER(c_uint32))(
            self._pointer, dispid, byref(IID_NULL), 0, flags, byref(params), byref(result), byref(excepinfo),
            byref(arg_error))
        for i in range(count):
            lib.release_argument(variants[i])
        if hr < 0:
            for k in range(len(outs)):
                lib.dll.VariantClear(byref(out_values[k]))
            description = None
            if (hr & 0xFFFFFFFF) == DISP_E_EXCEPTION:
                description = lib.text(excepinfo.bstrDescription)
                hr = excepinfo.scode
                for b in (excepinfo.bstrSource, excepinfo.bstrDescription, excepinfo.bstrHelpFile):
                    lib.dll.SysFreeString(b)
            raise KorvelError(hr, name, description)
        value = lib.from_variant(result)
        if not outs:
            return value
        values = ([value] if has_result else []) + [lib.from_variant(out_values[k]) for k in range(len(outs))]
        return values[0] if len(values) == 1 else tuple(values)

    def __getattr__(self, name):
        if name.startswith('_'):
            raise AttributeError(name)
        if self._kinds and name.lower() not in self._kinds:
            raise AttributeError(name)
        member = self._kinds.get(name.lower())
        kinds = member.kinds if member else DISPATCH_METHOD | DISPATCH_PROPERTYGET
        if kinds & DISPATCH_METHOD or (member and member.get_takes_arguments):
            flags = DISPATCH_METHOD if kinds & DISPATCH_METHOD else DISPATCH_PROPERTYGET
            return lambda *args: self.invoke(name, flags, *args)
        return self.invoke(name, DISPATCH_PROPERTYGET)

    def __setattr__(self, name, value):
        member = self._kinds.get(name.lower())
        kinds = member.kinds if member else DISPATCH_PROPERTYPUT
        by_reference = isinstance(value, Dispatch) and kinds & DISPATCH_PROPERTYPUTREF
        self.invoke(name, DISPATCH_PROPERTYPUTREF if by_reference else DISPATCH_PROPERTYPUT, value)

    def members(self):
        """The member names the object's type information lists."""
        return sorted(self._kinds)
