#!/usr/bin/env python3
"""Turns a type-library definition (a MIDL subset) into C++.

    gen_typelib.py --check FILE.idl
    gen_typelib.py FILE.idl --header OUT.h --dispatch OUT.cpp [--dispatch-header OUT_dispatch.h]
                   [--header-include NAME]

The header declares the identifiers, the enumerations and every interface as
an abstract class in slot order. The dispatch source holds, per interface,
the member table that IDispatch::Invoke walks (see platform/comrt/Dispatch.h)
and the class table. DISPIDs count from 1 in declaration order, one per
member name.
"""

import argparse
import os
import re
import sys


class IdlError(Exception):
    pass


TOKEN = re.compile(r'''
    (?P<ws>\s+)
  | (?P<comment>//[^\n]*|/\*.*?\*/)
  | (?P<string>"(?:[^"\\\n]|\\.)*")
  | (?P<uuid>[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12})
  | (?P<number>-?(?:0[xX][0-9A-Fa-f]+|\d+\.\d*(?:[eE][-+]?\d+)?|\.\d+(?:[eE][-+]?\d+)?|\d+(?:[eE][-+]?\d+)?))
  | (?P<ident>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<punct>[\[\](){};,=*:])
''', re.S | re.X)


class Token(tuple):
    """(kind, value, line) with the comments written around it: `lead`, the
    comment lines right above it, and `trail`, a comment after it on its
    own line. The generated header carries them."""

    def __new__(cls, kind, value, line, lead=()):
        self = super().__new__(cls, (kind, value, line))
        self.lead = list(lead)
        self.trail = []
        return self


def comment_lines(text):
    if text.startswith('//'):
        return [text[2:].strip()]
    lines = [ln.strip().lstrip('*').strip() for ln in text[2:-2].splitlines()]
    while lines and not lines[0]:
        lines.pop(0)
    while lines and not lines[-1]:
        lines.pop()
    return lines


def tokenize(text):
    tokens = []
    pos = 0
    line = 1
    pending = []  # comment lines waiting for the token they stand above
    blank_since_comment = False
    while pos < len(text):
        m = TOKEN.match(text, pos)
        if not m:
            raise IdlError(f'line {line}: unexpected character {text[pos]!r}')
        kind = m.lastgroup
        value = m.group(kind)
        if kind == 'comment':
            if tokens and tokens[-1][2] == line and not pending:
                tokens[-1].trail += comment_lines(value)
            else:
                if blank_since_comment:
                    pending = []
                pending += comment_lines(value)
                blank_since_comment = False
        elif kind == 'ws':
            # A blank line parts a comment from what follows it.
            if value.count('\n') >= 2:
                blank_since_comment = True
        else:
            tokens.append(Token(kind, value, line, [] if blank_since_comment else pending))
            pending = []
            blank_since_comment = False
        line += value.count('\n')
        pos = m.end()
    tokens.append(Token('eof', '', line))
    return tokens


# IDL type -> (C++ type, automation type used for conversion)
BASE_TYPES = {
    'long': ('int32_t', 'VT_I4'),
    'int': ('int32_t', 'VT_I4'),
    'short': ('int16_t', 'VT_I2'),
    'unsigned char': ('uint8_t', 'VT_UI1'),
    'BYTE': ('uint8_t', 'VT_UI1'),
    'float': ('float', 'VT_R4'),
    'double': ('double', 'VT_R8'),
    'BSTR': ('BSTR', 'VT_BSTR'),
    'VARIANT': ('VARIANT', 'VT_VARIANT'),
    'VARIANT_BOOL': ('VARIANT_BOOL', 'VT_BOOL'),
    'DATE': ('DATE', 'VT_DATE'),
    'OLE_COLOR': ('OLE_COLOR', 'VT_I4'),
    '__int64': ('int64_t', 'VT_I8'),
    'hyper': ('int64_t', 'VT_I8'),
    'LONGLONG': ('int64_t', 'VT_I8'),
    'LONG_PTR': ('intptr_t', 'VT_I8'),
}


class Param:
    def __init__(self, name, type_name, pointers, attrs, default, line):
        self.name = name
        self.type_name = type_name
        self.pointers = pointers
        self.attrs = attrs
        self.default = default  # (kind, text) or None
        self.line = line

    @property
    def direction(self):
        if 'retval' in self.attrs:
            return 'RetVal'
        if 'out' in self.attrs:
            return 'InOut' if 'in' in self.attrs else 'Out'
        return 'In'


class Member:
    def __init__(self, name, kind, params, line, doc=()):
        self.name = name
        self.doc = list(doc)
        self.kind = kind  # method, propget, propput, propputref
        self.params = params
        self.line = line
        self.dispid = 0

    @property
    def cpp_name(self):
        if self.kind == 'method':
            return self.name
        return {'propget': 'get_', 'propput': 'put_', 'propputref': 'putref_'}[self.kind] + self.name


class Interface:
    def __init__(self, name, base, uuid, members, line, doc=()):
        self.name = name
        self.doc = list(doc)
        self.base = base
        self.uuid = uuid
        self.members = members
        self.line = line


class Enum:
    def __init__(self, name, members, line, doc=(), member_docs=None):
        self.name = name
        self.doc = list(doc)
        self.member_docs = member_docs or {}
        self.members = members  # [(name, value)]
        self.line = line


class CoClass:
    def __init__(self, name, uuid, progids, interface, line, doc=()):
        self.name = name
        self.doc = list(doc)
        self.uuid = uuid
        self.progids = progids
        self.interface = interface
        self.line = line


class Library:
    def __init__(self):
        self.name = None
        self.uuid = None
        self.enums = []
        self.interfaces = []
        self.coclasses = []


class Parser:
    def __init__(self, tokens):
        self.tokens = tokens
        self.i = 0

    def peek(self, offset=0):
        return self.tokens[self.i + offset]

    def next(self):
        tok = self.tokens[self.i]
        self.i += 1
        return tok

    def error(self, message, tok=None):
        tok = tok or self.peek()
        raise IdlError(f'line {tok[2]}: {message}')

    def expect(self, value):
        tok = self.next()
        if tok[1] != value:
            self.error(f"expected '{value}', found '{tok[1] or 'end of file'}'", tok)
        return tok

    def accept(self, value):
        if self.peek()[1] == value:
            self.i += 1
            return True
        return False

    def ident(self):
        tok = self.next()
        if tok[0] != 'ident':
            self.error(f"expected a name, found '{tok[1] or 'end of file'}'", tok)
        return tok[1]

    def attributes(self):
        """[a, b(x), c(y, z)] -> {name: [args]}"""
        attrs = {}
        if not self.accept('['):
            return attrs
        while True:
            tok = self.next()
            if tok[0] != 'ident':
                self.error(f"expected an attribute, found '{tok[1]}'", tok)
            args = []
            if self.accept('('):
                while not self.accept(')'):
                    t = self.next()
                    if t[0] == 'eof':
                        self.error('unterminated attribute', t)
                    if t[1] != ',':
                        args.append(t)
            attrs.setdefault(tok[1], []).extend(args) if tok[1] in attrs else attrs.__setitem__(tok[1], args)
            if self.accept(']'):
                return attrs
            self.expect(',')

    def library(self):
        lib = Library()
        attrs = self.attributes()
        if 'uuid' not in attrs:
            self.error('the library needs a uuid')
        lib.uuid = attrs['uuid'][0][1]
        self.expect('library')
        lib.name = self.ident()
        self.expect('{')
        while not self.accept('}'):
            self.declaration(lib)
        self.accept(';')
        if self.peek()[0] != 'eof':
            self.error('text after the library')
        return lib

    def declaration(self, lib):
        line_tok = self.peek()
        if line_tok[0] == 'eof':
            self.error('unterminated library')
        if self.accept('typedef'):
            self.accept_attributes_optional()
            self.expect('enum')
            name = self.ident()
            self.expect('{')
            members = []
            member_docs = {}
            value = -1
            while not self.accept('}'):
                mtok = self.peek()
                start = self.i
                mname = self.ident()
                if self.accept('='):
                    tok = self.next()
                    if tok[0] != 'number':
                        self.error('an enumeration value must be a number', tok)
                    value = int(tok[1], 0)
                else:
                    value += 1
                members.append((mname, value))
                last = not self.accept(',')
                member_docs[mname] = mtok.lead + [ln for t in self.tokens[start:self.i] for ln in t.trail]
                if last:
                    self.expect('}')
                    break
            alias = self.ident()
            if alias != name:
                self.error(f"typedef name '{alias}' differs from enum '{name}'")
            self.expect(';')
            lib.enums.append(Enum(name, members, line_tok[2], line_tok.lead, member_docs))
            return
        attrs = self.attributes()
        kw = self.ident()
        if kw == 'interface':
            name = self.ident()
            if self.accept(';'):
                return  # forward declaration
            self.expect(':')
            base = self.ident()
            if base != 'IDispatch':
                self.error(f"interface '{name}' must derive from IDispatch")
            if 'uuid' not in attrs:
                self.error(f"interface '{name}' needs a uuid")
            self.expect('{')
            members = []
            while not self.accept('}'):
                members.append(self.member())
            self.accept(';')
            lib.interfaces.append(Interface(name, base, attrs['uuid'][0][1], members, line_tok[2], line_tok.lead))
        elif kw == 'coclass':
            name = self.ident()
            if 'uuid' not in attrs:
                self.error(f"coclass '{name}' needs a uuid")
            progids = [t[1][1:-1] for t in attrs.get('progid', [])]
            self.expect('{')
            interface = None
            while not self.accept('}'):
                iattrs = self.attributes()
                self.expect('interface')
                iname = self.ident()
                self.expect(';')
                if interface is None or 'default' in iattrs:
                    interface = iname
            self.accept(';')
            if interface is None:
                self.error(f"coclass '{name}' names no interface")
            lib.coclasses.append(CoClass(name, attrs['uuid'][0][1], progids, interface, line_tok[2], line_tok.lead))
        else:
            self.error(f"unexpected '{kw}'")

    def accept_attributes_optional(self):
        if self.peek()[1] == '[':
            self.attributes()

    def member(self):
        first = self.peek()
        attrs = self.attributes()
        tok = self.next()
        if tok[1] != 'HRESULT':
            self.error('every member returns HRESULT', tok)
        name = self.ident()
        kinds = [k for k in ('propget', 'propput', 'propputref') if k in attrs]
        if len(kinds) > 1:
            self.error(f"member '{name}' has more than one property kind")
        kind = kinds[0] if kinds else 'method'
        self.expect('(')
        params = []
        if not self.accept(')'):
            if self.peek()[1] == 'void' and self.peek(1)[1] == ')':
                self.next()
                self.next()
            else:
                while True:
                    params.append(self.param())
                    if self.accept(')'):
                        break
                    self.expect(',')
        self.expect(';')
        return Member(name, kind, params, tok[2], first.lead + self.tokens[self.i - 1].trail)

    def param(self):
        line = self.peek()[2]
        attrs = self.attributes()
        type_name = self.ident()
        if type_name == 'unsigned':
            type_name = 'unsigned ' + self.ident()
        pointers = 0
        while self.accept('*'):
            pointers += 1
        name = self.ident()
        default = None
        if 'defaultvalue' in attrs:
            args = attrs['defaultvalue']
            if len(args) != 1:
                self.error(f"defaultvalue of '{name}' needs one literal")
            default = args[0]
        return Param(name, type_name, pointers, attrs, default, line)


def guid_initializer(text):
    parts = text.split('-')
    d4 = parts[3] + parts[4]
    bytes4 = ', '.join(f'0x{d4[i:i + 2].upper()}' for i in range(0, 16, 2))
    return f'{{0x{parts[0].upper()}, 0x{parts[1].upper()}, 0x{parts[2].upper()}, {{{bytes4}}}}}'


class Model:
    """The parsed library with its types resolved and checked."""

    def __init__(self, lib):
        self.lib = lib
        self.enum_values = {}
        self.enums = {e.name: e for e in lib.enums}
        self.interfaces = {i.name: i for i in lib.interfaces}
        self.check()

    def error(self, line, message):
        raise IdlError(f'line {line}: {message}')

    def check(self):
        seen = set()
        for e in self.lib.enums:
            if e.name in seen:
                self.error(e.line, f"'{e.name}' is declared twice")
            seen.add(e.name)
            for name, value in e.members:
                if name in self.enum_values:
                    self.error(e.line, f"enumeration member '{name}' is declared twice")
                self.enum_values[name] = value
        for itf in self.lib.interfaces:
            if itf.name in seen:
                self.error(itf.line, f"'{itf.name}' is declared twice")
            seen.add(itf.name)
        for itf in self.lib.interfaces:
            self.check_interface(itf)
        for co in self.lib.coclasses:
            if co.interface not in self.interfaces:
                self.error(co.line, f"coclass '{co.name}' names unknown interface '{co.interface}'")

    def check_interface(self, itf):
        kinds = {}
        dispids = {}
        for m in itf.members:
            key = (m.name, m.kind)
            if key in kinds:
                self.error(m.line, f"'{itf.name}.{m.name}' is declared twice as {m.kind}")
            kinds[key] = m
            if m.name not in dispids:
                dispids[m.name] = len(dispids) + 1
            m.dispid = dispids[m.name]
            for p in m.params:
                self.resolve(p, itf, m)
            retvals = [p for p in m.params if p.direction == 'RetVal']
            if retvals and m.params[-1] is not retvals[0]:
                self.error(m.line, f"'{itf.name}.{m.name}': retval must be the last parameter")
            if len(retvals) > 1:
                self.error(m.line, f"'{itf.name}.{m.name}' has more than one retval")
            if m.kind == 'propget' and not retvals:
                self.error(m.line, f"property get '{itf.name}.{m.name}' needs an [out, retval] parameter")
            if m.kind in ('propput', 'propputref'):
                ins = [p for p in m.params if p.direction == 'In']
                if not ins or m.params[-1] is not ins[-1]:
                    self.error(m.line, f"property put '{itf.name}.{m.name}' needs its value as the last [in] parameter")
        for (name, kind), m in kinds.items():
            if kind in ('propput', 'propputref') and (name, 'method') in kinds:
                self.error(m.line, f"'{itf.name}.{name}' is both a method and a property")

    def resolve(self, p, itf, m):
        where = f"'{itf.name}.{m.name}' parameter '{p.name}'"
        out = p.direction != 'In'
        value_pointers = p.pointers - (1 if out else 0)
        if out and p.pointers < 1:
            self.error(p.line, f'{where}: an out parameter must be a pointer')
        t = p.type_name
        if t in BASE_TYPES:
            if value_pointers != 0:
                self.error(p.line, f"{where}: '{t}' cannot be passed through a pointer here")
            p.cpp_value, p.vt = BASE_TYPES[t]
            p.iid = None
        elif t in self.enums:
            if value_pointers != 0:
                self.error(p.line, f'{where}: enumerations are passed by value')
            p.cpp_value, p.vt, p.iid = t, 'VT_I4', None
        elif t in ('IUnknown', 'IDispatch') or t in self.interfaces:
            if value_pointers != 1:
                self.error(p.line, f"{where}: interface '{t}' must be passed as a pointer")
            p.cpp_value = t + '*'
            p.vt = 'VT_UNKNOWN' if t == 'IUnknown' else 'VT_DISPATCH'
            p.iid = None if t in ('IUnknown', 'IDispatch') else f'IID_{t}'
        else:
            self.error(p.line, f"{where}: unknown type '{t}'")
        p.cpp_type = p.cpp_value + ('*' if out else '')
        if 'optional' in p.attrs or p.default is not None:
            if p.direction != 'In':
                self.error(p.line, f'{where}: only [in] parameters can be optional')
        p.optional = 'optional' in p.attrs or p.default is not None
        p.default_vt, p.default_text = self.default_literal(p, where)

    def default_literal(self, p, where):
        if p.default is None:
            return 'VT_EMPTY', None
        kind, text, line = p.default[:3]
        if kind == 'string':
            return 'VT_BSTR', bytes(text[1:-1], 'utf-8').decode('unicode_escape')
        if kind == 'number':
            value = int(text, 0) if re.fullmatch(r'-?(0[xX][0-9A-Fa-f]+|\d+)', text) else None
            if value is not None:
                return ('VT_I4' if -2**31 <= value < 2**31 else 'VT_I8'), str(value)
            return 'VT_R8', text
        if kind == 'ident':
            if text in ('TRUE', 'VARIANT_TRUE', 'true'):
                return 'VT_BOOL', '-1'
            if text in ('FALSE', 'VARIANT_FALSE', 'false'):
                return 'VT_BOOL', '0'
            if text in self.enum_values:
                return 'VT_I4', str(self.enum_values[text])
        self.error(line, f"{where}: unsupported default value '{text}'")


def cpp_string(text):
    out = []
    for ch in text:
        if ch in '\\"':
            out.append('\\' + ch)
        elif 32 <= ord(ch) < 127:
            out.append(ch)
        else:
            out.append(f'\\u{ord(ch):04x}')
    return 'u"' + ''.join(out) + '"'


def doc_string(lines):
    return cpp_string('\n'.join(lines)) if lines else 'nullptr'


def doc_lines(lines, indent=''):
    return [f'{indent}// {ln}'.rstrip() for ln in lines]


def write_header(model, path, source_name):
    lib = model.lib
    guard = f'KORVEL_GENERATED_{lib.name.upper()}_H'
    out = [f'// DO NOT EDIT. THIS FILE IS GENERATED FROM {source_name} by typelib/gen_typelib.py.',
           f'#ifndef {guard}', f'#define {guard}', '', '#include <korvel/automation.h>', '']
    out.append(f'inline constexpr GUID LIBID_{lib.name} = {guid_initializer(lib.uuid)};')
    out.append('')
    for e in lib.enums:
        out += doc_lines(e.doc)
        out.append(f'enum {e.name} : int32_t {{')
        for name, value in e.members:
            out += doc_lines(e.member_docs.get(name, ()), '    ')
            out.append(f'    {name} = {value},')
        out.append('};')
        out.append('')
    for itf in lib.interfaces:
        out.append(f'struct {itf.name};')
    out.append('')
    for itf in lib.interfaces:
        out.append(f'inline constexpr IID IID_{itf.name} = {guid_initializer(itf.uuid)};')
    out.append('')
    for itf in lib.interfaces:
        out += doc_lines(itf.doc)
        out.append(f'struct {itf.name} : IDispatch {{')
        for m in itf.members:
            out += doc_lines(m.doc, '    ')
            params = ', '.join(f'{p.cpp_type} {p.name}' for p in m.params)
            out.append(f'    virtual HRESULT {m.cpp_name}({params}) = 0;')
        out.append('};')
        out.append('')
    for co in lib.coclasses:
        out += doc_lines(co.doc)
        out.append(f'inline constexpr CLSID CLSID_{co.name} = {guid_initializer(co.uuid)};')
    out.append('')
    if lib.name == 'Korvel':
        out += [
            '// Creates an object of the class `clsid` with one reference for the caller.',
            '// Returns 1 for a known class (*object is null when memory ran out) and 0',
            '// for any other identifier or a null `object`, leaving *object alone.',
            'KORVEL_API int CreateUtil(const GUID* clsid, IUnknown** object);',
            '// Returns 1.',
            'KORVEL_API int InitUtil();',
            '// Trims a folder of cached tiles to a size budget; returns the running total.',
            'KORVEL_API int64_t RemoveTiles(const OLECHAR* folder, int64_t limit, int64_t total);',
            '// Degrees, minutes and seconds with a hemisphere letter as decimal degrees.',
            'KORVEL_API double LatLongToDouble(const char* text);',
            '',
        ]
    out.append('#endif')
    write_if_changed(path, '\n'.join(out) + '\n')


def write_dispatch(model, path, dispatch_header_path, header_include, source_name):
    lib = model.lib
    dh = [f'// DO NOT EDIT. THIS FILE IS GENERATED FROM {source_name} by typelib/gen_typelib.py.',
          f'#ifndef KORVEL_GENERATED_{lib.name.upper()}_DISPATCH_H',
          f'#define KORVEL_GENERATED_{lib.name.upper()}_DISPATCH_H', '',
          f'#include <{header_include}>', '#include "platform/comrt/Dispatch.h"', '',
          'namespace korvel {', '']
    for itf in lib.interfaces:
        dh.append(f'template <>\nconst DispatchTable& DispatchTableOf<{itf.name}>();')
    dh += ['',
           f'// The classes of the {lib.name} library in declaration order.',
           f'extern const ClassDesc k{lib.name}Classes[];',
           f'extern const TypeLibraryDesc k{lib.name}TypeLibrary;',
           f'extern const size_t k{lib.name}ClassCount;', '',
           '}  // namespace korvel', '', '#endif']
    write_if_changed(dispatch_header_path, '\n'.join(dh) + '\n')

    out = [f'// DO NOT EDIT. THIS FILE IS GENERATED FROM {source_name} by typelib/gen_typelib.py.',
           f'#include "{os.path.basename(dispatch_header_path)}"', '', 'namespace korvel {', '',
           'namespace {', '']
    for itf in lib.interfaces:
        members = []
        for idx, m in enumerate(itf.members):
            pname = 'nullptr'
            if m.params:
                pname = f'kParams_{itf.name}_{idx}'
                rows = []
                for p in m.params:
                    default = cpp_string(p.default_text) if p.default_text is not None else 'nullptr'
                    iid = f'&{p.iid}' if p.iid else 'nullptr'
                    type_name = cpp_string(p.type_name) if p.type_name in model.enums or p.iid else 'nullptr'
                    rows.append(f'    {{{p.vt}, ParamDir::{p.direction}, {str(p.optional).lower()}, '
                                f'{p.default_vt}, {default}, {iid}, {cpp_string(p.name)}, {type_name}}},')
                out.append(f'constexpr ParamDesc {pname}[] = {{')
                out += rows
                out.append('};')
            kind = {'method': 'DISPATCH_METHOD', 'propget': 'DISPATCH_PROPERTYGET',
                    'propput': 'DISPATCH_PROPERTYPUT', 'propputref': 'DISPATCH_PROPERTYPUTREF'}[m.kind]
            members.append(f'    {{{cpp_string(m.name)}, {m.dispid}, {kind}, {len(m.params)}, {pname}, '
                           f'&Thunk<&{itf.name}::{m.cpp_name}, {pname}>, {doc_string(m.doc)}}},')
        out.append(f'constexpr MemberDesc kMembers_{itf.name}[] = {{')
        out += members or ['    {nullptr, 0, 0, 0, nullptr, nullptr, nullptr},']
        out.append('};')
        names = {}
        for m in itf.members:
            names.setdefault(m.name.lower(), m.dispid)
        out.append(f'constexpr DispatchName kNames_{itf.name}[] = {{')
        out += [f'    {{"{n}", {d}}},' for n, d in sorted(names.items())] or ['    {"", 0},']
        out.append('};')
        slots = {}
        for idx, m in enumerate(itf.members):
            s = slots.setdefault(m.dispid, {'method': -1, 'propget': -1, 'propput': -1, 'propputref': -1})
            s[m.kind] = idx
        out.append(f'constexpr DispatchSlots kSlots_{itf.name}[] = {{')
        out += [f'    {{{s["method"]}, {s["propget"]}, {s["propput"]}, {s["propputref"]}}},'
                for _, s in sorted(slots.items())] or ['    {-1, -1, -1, -1},']
        out.append('};')
        out.append('')
    for e in lib.enums:
        out.append(f'constexpr EnumMemberDesc kEnum_{e.name}[] = {{')
        out += [f'    {{{cpp_string(name)}, {value}}},' for name, value in e.members] or ['    {nullptr, 0},']
        out.append('};')
    out.append('')
    out.append('}  // namespace')
    out.append('')
    for itf in lib.interfaces:
        out.append(f'template <>\nconst DispatchTable& DispatchTableOf<{itf.name}>();')
    out.append('')
    out.append('namespace {')
    out.append(f'constexpr const DispatchTable& (*kInterfaces_{lib.name}[])() = {{')
    out += [f'    &DispatchTableOf<{itf.name}>,' for itf in lib.interfaces] or ['    nullptr,']
    out.append('};')
    out.append(f'constexpr EnumDesc kEnums_{lib.name}[] = {{')
    out += [f'    {{{cpp_string(e.name)}, kEnum_{e.name}, {len(e.members)}, {doc_string(e.doc)}}},'
            for e in lib.enums] or ['    {nullptr, nullptr, 0, nullptr},']
    out.append('};')
    out.append('}  // namespace')
    out.append('')
    out.append(f'const TypeLibraryDesc k{lib.name}TypeLibrary{{{cpp_string(lib.name)}, &LIBID_{lib.name}, '
               f'kInterfaces_{lib.name}, {len(lib.interfaces)}, kEnums_{lib.name}, {len(lib.enums)}}};')
    out.append('')
    for itf in lib.interfaces:
        n = itf.name
        count = len(itf.members)
        ncount = len({m.name.lower() for m in itf.members})
        scount = len({m.dispid for m in itf.members})
        out += ['template <>', f'const DispatchTable& DispatchTableOf<{n}>() {{',
                f'    static constexpr DispatchTable table{{{cpp_string(n)}, &IID_{n}, kMembers_{n}, {count}, '
                f'kNames_{n}, {ncount}, kSlots_{n}, {scount}, &k{lib.name}TypeLibrary, {doc_string(itf.doc)}}};',
                '    return table;', '}', '']
    out.append(f'const ClassDesc k{lib.name}Classes[] = {{')
    for co in lib.coclasses:
        progid = cpp_string(co.progids[0]) if co.progids else 'nullptr'
        out.append(f'    {{{cpp_string(co.name)}, &CLSID_{co.name}, &IID_{co.interface}, {progid}}},')
    if not lib.coclasses:
        out.append('    {nullptr, nullptr, nullptr, nullptr},')
    out.append('};')
    out.append(f'const size_t k{lib.name}ClassCount = {len(lib.coclasses)};')
    out.append('')
    out.append('}  // namespace korvel')
    write_if_changed(path, '\n'.join(out) + '\n')


def write_if_changed(path, text):
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    try:
        with open(path, encoding='utf-8') as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, 'w', encoding='utf-8') as f:
        f.write(text)


def load(path):
    with open(path, encoding='utf-8') as f:
        text = f.read()
    return Model(Parser(tokenize(text)).library())


def main(argv):
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument('idl')
    ap.add_argument('--check', action='store_true', help='parse and check only')
    ap.add_argument('--header')
    ap.add_argument('--dispatch')
    ap.add_argument('--dispatch-header')
    ap.add_argument('--header-include', help='how the dispatch code includes the header')
    args = ap.parse_args(argv)
    try:
        model = load(args.idl)
    except (IdlError, OSError) as e:
        print(f'{args.idl}: {e}', file=sys.stderr)
        return 1
    if args.check:
        return 0
    if not (args.header and args.dispatch):
        ap.error('--header and --dispatch are needed unless --check is given')
    source_name = os.path.basename(args.idl)
    write_header(model, args.header, source_name)
    dispatch_header = args.dispatch_header or os.path.splitext(args.dispatch)[0] + '.h'
    include = args.header_include or os.path.basename(args.header)
    write_dispatch(model, args.dispatch, dispatch_header, include, source_name)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
