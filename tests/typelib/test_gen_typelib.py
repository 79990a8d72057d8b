"""The generator refuses malformed definitions with a message naming the line."""
import os
import tempfile
import unittest

import gen_typelib

HEADER = '[uuid(0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0)] library T {\n'
ITF = '[uuid(11111111-2222-3333-4444-555555555555)] interface IT : IDispatch {\n'


def parse(text):
    return gen_typelib.Model(gen_typelib.Parser(gen_typelib.tokenize(text)).library())


class Refused(unittest.TestCase):
    CASES = [
        ('unknown type', ITF + 'HRESULT F([in] widget x);\n};\n', "line 3: 'IT.F' parameter 'x': unknown type 'widget'"),
        ('retval not last', ITF + 'HRESULT F([out, retval] long* r, [in] long x);\n};\n',
         "line 3: 'IT.F': retval must be the last parameter"),
        ('twice', ITF + 'HRESULT F();\nHRESULT F();\n};\n', "line 4: 'IT.F' is declared twice as method"),
        ('get without retval', ITF + '[propget] HRESULT P([in] long x);\n};\n',
         "line 3: property get 'IT.P' needs an [out, retval] parameter"),
        ('out not pointer', ITF + 'HRESULT F([out] long x);\n};\n',
         "line 3: 'IT.F' parameter 'x': an out parameter must be a pointer"),
        ('not HRESULT', ITF + 'long F();\n};\n', 'line 3: every member returns HRESULT'),
        ('unterminated', ITF + 'HRESULT F(;\n', "line 3: expected a name, found ';'"),
        ('bad default', ITF + 'HRESULT F([in, defaultvalue(Nope)] long x);\n};\n',
         "line 3: 'IT.F' parameter 'x': unsupported default value 'Nope'"),
        ('coclass of nothing', '[uuid(66666666-7777-8888-9999-AAAAAAAAAAAA)] coclass C { interface IX; };\n',
         "line 2: coclass 'C' names unknown interface 'IX'"),
    ]

    def test_cases(self):
        for name, body, message in self.CASES:
            with self.subTest(name):
                with self.assertRaises(gen_typelib.IdlError) as caught:
                    parse(HEADER + body + '};\n')
                self.assertEqual(str(caught.exception), message)


class Numbering(unittest.TestCase):
    def test_dispids_count_from_one_per_name(self):
        model = parse(HEADER + ITF + '[propget] HRESULT A([out, retval] long* v);\n'
                      '[propput] HRESULT A([in] long v);\nHRESULT B();\n};\n};\n')
        members = model.lib.interfaces[0].members
        self.assertEqual([(m.name, m.dispid) for m in members], [('A', 1), ('A', 1), ('B', 2)])

    def test_real_library_checks(self):
        here = os.path.dirname(os.path.abspath(__file__))
        model = gen_typelib.load(os.path.join(here, '..', '..', 'typelib', 'korvel.idl'))
        self.assertEqual(len(model.lib.coclasses), 27)
        self.assertEqual(len(model.lib.interfaces), 27)
        self.assertEqual(len(model.lib.enums), 20)

    def test_outputs_are_written_only_when_changed(self):
        model = parse(HEADER + ITF + 'HRESULT B();\n};\n};\n')
        with tempfile.TemporaryDirectory() as d:
            header = os.path.join(d, 'T.h')
            gen_typelib.write_header(model, header, 't.idl')
            first = os.stat(header).st_mtime_ns
            os.utime(header, ns=(first - 10**9, first - 10**9))
            gen_typelib.write_header(model, header, 't.idl')
            self.assertEqual(os.stat(header).st_mtime_ns, first - 10**9)


class Comments(unittest.TestCase):
    """The header carries the comments written above (or after) a declaration."""

    def test_comments_reach_the_header(self):
        text = (HEADER +
                '    // Ways to draw.\n'
                '    typedef enum eKind {\n'
                '        // Nothing at all.\n'
                '        mcNone = 0,\n'
                '        mcSome = 1, // a little\n'
                '        mcAll = 2 /* everything */\n'
                '    } eKind;\n'
                '    // The file header says nothing here.\n'
                '\n'
                '    /* A thing.\n'
                '       Two lines. */\n' + ITF +
                '        // Its size in pixels.\n'
                '        [propget] HRESULT Size([out, retval] long* v);\n'
                '        HRESULT Reset(); // back to the start\n'
                '    };\n};\n')
        model = parse(text)
        with tempfile.TemporaryDirectory() as d:
            header = os.path.join(d, 'T.h')
            gen_typelib.write_header(model, header, 't.idl')
            with open(header, encoding='utf-8') as f:
                out = f.read()
        for expected in ['// Ways to draw.\nenum eKind',
                         '    // Nothing at all.\n    mcNone = 0,',
                         '    // a little\n    mcSome = 1,',
                         '    // everything\n    mcAll = 2,',
                         '// A thing.\n// Two lines.\nstruct IT : IDispatch {',
                         '    // Its size in pixels.\n    virtual HRESULT get_Size(',
                         '    // back to the start\n    virtual HRESULT Reset()']:
            self.assertIn(expected, out)
        self.assertNotIn('file header', out)


if __name__ == '__main__':
    unittest.main()
