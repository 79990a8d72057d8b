// The dBASE reader on small tables made here: header rules, field layout,
// typed values and code pages.
#include "datasources/dbf/CxBaseDatabase.h"
#include "datasources/dbf/CxBaseRecord.h"
#include "datasources/dbf/DbfCodePage.h"
#include "datasources/dbf/DbfFixture.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/OleDate.h"
#include "platform/comrt/WideString.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace korvel {
namespace {

using testsupport::BuildDbf;
using testsupport::DbfSpec;
using testsupport::TempFolder;

// Four records over eight fields, shared by tests that count on the exact layout: the header takes
// 32 + 8 * 32 + 1 = 289 bytes and a record 65, the flag byte and 64 bytes of fields. A changed
// width or value moves expected numbers in several tests.
DbfSpec SampleSpec() {
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 12, 0},  {"COUNT", 'N', 11, 0},  {"AREA", 'N', 10, 2}, {"RATIO", 'F', 10, 2},
                   {"WHOLE", 'F', 8, 0},   {"OK", 'L', 1, 0},      {"WHEN", 'D', 8, 0},  {"MY FIELD", 'C', 4, 0}};
    spec.records = {
        {"Alpha", "-5", "12.50", "1234.56", "123.0", "y", "20240229", "x"},
        {"", "12345678901", "", "", "", "?", "", ""},
        {"  padded  ", "2147483647", "-0.25", "-0.5", "7", "T", "19000101", ""},
        {"last", "-2147483648", "1", "1", "1", "F", "00000000", ""},
    };
    spec.languageDriver = 87;
    return spec;
}

// Each test gets a folder and a table of its own, but cases looped inside one test share both, so
// a loop has to close the table before it writes the next file.
class DbfReaderTest : public ::testing::Test {
protected:
    // Opens a table written from `spec`; false when it fails to open.
    bool OpenSpec(const DbfSpec& spec, const std::string& cpg = "", bool withCpg = false) {
        temp_.Write("t.dbf", BuildDbf(spec));
        // An empty .cpg and no .cpg are different cases, so a flag decides and not the text.
        // Without the flag, a t.cpg already in the folder stays there.
        if (withCpg) temp_.Write("t.cpg", cpg);
        try {
            table_.Open(temp_.Wide("t.dbf"), CSysFile::shareDenyNone, u"");
            return true;
        } catch (const CArchiveException& e) {
            // A refusal counts only as a CArchiveException with the badFormat cause; another cause
            // fails the test here, and another exception type leaves the helper and fails it too.
            EXPECT_EQ(e.Cause(), CArchiveException::badFormat);
            return false;
        }
    }
    ComPtr<IShapeAttr> Record(int32_t n) { return ComPtr<IShapeAttr>::Adopt(table_.GetRecord(n)); }

    TempFolder temp_;
    CxBaseDatabase table_;
};

// The number of fields comes from the header length. With 33 bytes for the fixed part and the
// terminator, 97 gives (97 - 33) / 32 = 2, while 64 gives 31 / 32 = 0.
TEST_F(DbfReaderTest, HeaderRules) {
    struct Case {
        const char* why;
        int headerLength;  // -1 computed
        uint8_t terminator;
        std::optional<int32_t> recordCount;
        bool opens;
        int fields;
        int recordLength = -1;  // -1 computed
    };
    // The two fields take 3 + 4 bytes and the flag byte one more, so 8 is the natural record
    // length: 7 is refused and 9 accepted. A header length of 20 is below 33, where an unsigned 20
    // - 33 would wrap to a huge count.
    const Case cases[] = {
        {"computed header", -1, 0x0D, std::nullopt, true, 2},
        {"header length 97 gives two fields", 97, 0x0D, std::nullopt, true, 2},
        {"below 65 gives no field", 64, 0x0D, std::nullopt, false, 0},
        {"shorter than 33 must not wrap to millions of fields", 20, 0x0D, std::nullopt, false, 0},
        {"zero header length", 0, 0x0D, std::nullopt, false, 0},
        {"descriptors not followed by 0x0D", -1, 0x20, std::nullopt, false, 0},
        {"negative record count", -1, 0x0D, -7, false, 0},
        {"header announcing more descriptors than the file holds", 4000, 0x0D, std::nullopt, false, 0},
        // Fields wider than the record would be read across the next one.
        {"fields wider than the declared record", -1, 0x0D, std::nullopt, false, 0, 7},
        {"declared record of zero bytes", -1, 0x0D, std::nullopt, false, 0, 0},
        {"declared record longer than the fields", -1, 0x0D, std::nullopt, true, 2, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DbfSpec spec;
        spec.fields = {{"A", 'C', 3, 0}, {"B", 'N', 4, 0}};
        spec.records = {{"abc", "12"}};
        spec.headerLengthOverride = c.headerLength;
        spec.terminator = c.terminator;
        spec.recordCountOverride = c.recordCount;
        spec.recordLengthOverride = c.recordLength;
        table_.Close();
        EXPECT_EQ(OpenSpec(spec), c.opens);
        EXPECT_EQ(table_.IsOpen(), c.opens);
        if (c.opens) { EXPECT_EQ(table_.GetFieldCount(), c.fields); }
    }
}

// A name occupies 11 bytes and needs a zero among them: ten characters leave room for it, since
// BuildDbf pads with zeros, and eleven do not. The type letter is matched by exact case.
TEST_F(DbfReaderTest, DescriptorRules) {
    struct Case {
        const char* why;
        std::string name;
        char type;
        bool opens;
    };
    const Case cases[] = {
        {"ten characters and a zero", "ABCDEFGHIJ", 'C', true},
        {"no zero byte in eleven", "ABCDEFGHIJK", 'C', false},
        {"unknown type letter", "A", 'X', false},
        {"lower-case type letter", "A", 'c', false},
        {"memo is a known letter", "A", 'M', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DbfSpec spec;
        spec.fields = {{c.name, c.type, 3, 0}};
        spec.records = {{"abc"}};
        table_.Close();
        EXPECT_EQ(OpenSpec(spec), c.opens);
    }
}

// 260 fields of 255 bytes and the flag byte make 66301, more than the 65535 a 16-bit record length
// can hold. BuildDbf's cast leaves 66301 - 65536 = 765 in the header, so the fields no longer fit
// the declared record.
TEST_F(DbfReaderTest, TooLongRecordIsRefused) {
    DbfSpec spec;
    for (int i = 0; i < 260; ++i) spec.fields.push_back({std::string(1, 'F').append(std::to_string(i)), 'C', 255, 0});
    EXPECT_FALSE(OpenSpec(spec));
}

// The type reported depends on the letter together with the decimals: N with none is an Integer, N
// with two a Double. Width and decimals come back as the descriptor has them.
TEST_F(DbfReaderTest, FieldDescriptions) {
    ASSERT_TRUE(OpenSpec(SampleSpec()));
    auto record = Record(0);
    struct Case {
        int index;
        const char* name;
        int type;
        int width;
        int decimals;
    };
    const Case cases[] = {
        {0, "NAME", FieldType::Char, 12, 0},     {1, "COUNT", FieldType::Integer, 11, 0},
        {2, "AREA", FieldType::Double, 10, 2},   {3, "RATIO", FieldType::Double, 10, 2},
        {5, "OK", FieldType::Boolean, 1, 0},     {6, "WHEN", FieldType::Date, 8, 0},
        {7, "MY", FieldType::Char, 4, 0},  // cut at the blank
    };
    ASSERT_EQ(record->GetFieldCount(), 8);
    for (const Case& c : cases) {
        EXPECT_EQ(testsupport::FieldName(record.get(), c.index), c.name);
        EXPECT_EQ(record->GetFieldType(c.index), c.type) << c.name;
        EXPECT_EQ(record->GetFieldWidth(c.index), c.width) << c.name;
        EXPECT_EQ(record->GetFieldDecimals(c.index), c.decimals) << c.name;
    }
    EXPECT_EQ(record->GetFieldType(99), 0);
    EXPECT_EQ(table_.GetCodePage(), 1252);
}

// Values follow the field type, and a missing number, flag or date becomes a zero of that type,
// not a null: blank AREA reads 0.0 and a question mark in OK reads false.
TEST_F(DbfReaderTest, TypedValues) {
    ASSERT_TRUE(OpenSpec(SampleSpec()));
    VARIANT v;
    VariantInit(&v);
    auto r0 = Record(0);
    auto r1 = Record(1);
    auto r2 = Record(2);

    ASSERT_TRUE(r0->GetValue(1, &v));
    EXPECT_EQ(v.vt, VT_I4);
    EXPECT_EQ(v.lVal, -5);
    // 12345678901 is beyond 32 bits, so the integer field answers with a DECIMAL, which stores the
    // magnitude in Lo64 and the sign apart.
    ASSERT_TRUE(r1->GetValue(1, &v));
    ASSERT_EQ(v.vt, VT_DECIMAL);
    EXPECT_EQ(v.decVal.scale, 0);
    EXPECT_EQ(v.decVal.sign, 0);
    EXPECT_EQ(v.decVal.Lo64, 12345678901ull);
    ASSERT_TRUE(r2->GetValue(1, &v));
    EXPECT_EQ(v.vt, VT_I4) << "2^31 - 1 still fits";
    EXPECT_EQ(v.lVal, 2147483647);
    auto r3 = Record(3);
    // -2147483648 would fit an int32_t, yet the limit is on the magnitude: 2147483648 is one above
    // 2^31 - 1, so this value goes to DECIMAL as well.
    ASSERT_TRUE(r3->GetValue(1, &v));
    ASSERT_EQ(v.vt, VT_DECIMAL) << "a magnitude of 2^31 does not";
    EXPECT_EQ(v.decVal.sign, DECIMAL_NEG);
    EXPECT_EQ(v.decVal.Lo64, 2147483648ull);

    ASSERT_TRUE(r2->GetValue(2, &v));
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, -0.25);
    ASSERT_TRUE(r1->GetValue(2, &v));
    EXPECT_EQ(v.dblVal, 0.0);

    ASSERT_TRUE(r0->GetValue(5, &v));
    EXPECT_EQ(v.vt, VT_BOOL);
    EXPECT_EQ(v.boolVal, VARIANT_TRUE) << "a lower-case y";
    ASSERT_TRUE(r1->GetValue(5, &v));
    EXPECT_EQ(v.boolVal, VARIANT_FALSE) << "a question mark";
    ASSERT_TRUE(r2->GetValue(5, &v));
    EXPECT_EQ(v.boolVal, VARIANT_TRUE);

    ASSERT_TRUE(r0->GetValue(6, &v));
    EXPECT_EQ(v.vt, VT_DATE);
    OleDateParts parts;
    ASSERT_TRUE(OleDateToParts(v.date, parts));
    EXPECT_EQ(parts.year, 2024);
    EXPECT_EQ(parts.month, 2);
    EXPECT_EQ(parts.day, 29);
    ASSERT_TRUE(r1->GetValue(6, &v));
    EXPECT_EQ(v.date, 0.0) << "blanks";
    // OLE dates count days from 30 December 1899, so 1 January 1900 is 2. The 0.0 of a missing
    // date is therefore the same number as that first day.
    ASSERT_TRUE(r2->GetValue(6, &v));
    EXPECT_EQ(v.date, 2.0) << "1 January 1900";
    ASSERT_TRUE(r3->GetValue(6, &v));
    EXPECT_EQ(v.date, 0.0) << "zeros for a missing date read like blanks";

    ASSERT_TRUE(r0->GetValue(0, &v));
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.bstrVal), u"Alpha");
    ASSERT_TRUE(r2->GetValue(0, &v));
    EXPECT_EQ(std::u16string(v.bstrVal), u"padded") << "blanks at both ends are dropped";
    VariantClear(&v);

    int32_t i = 0;
    double d = 0;
    // An integer asked from the Double field AREA loses its fraction: 12.50 gives 12.
    ASSERT_TRUE(r0->GetInteger(2, &i));
    EXPECT_EQ(i, 12);
    ASSERT_TRUE(r0->GetDouble(3, &d));
    EXPECT_EQ(d, 1234.56);
    ASSERT_TRUE(r0->GetFeatureID(&v));
    EXPECT_EQ(v.vt, VT_I4);
    ASSERT_TRUE(r2->GetFeatureID(&v));
    EXPECT_EQ(v.lVal, 2);
}

// Floating-point fields are formatted again from their value, not copied from the file: RATIO has
// two decimals, so -0.5 comes back as -0.50, and WHOLE has none, so 123.0 comes back as 123.
TEST_F(DbfReaderTest, StringsOfEveryType) {
    ASSERT_TRUE(OpenSpec(SampleSpec()));
    auto r0 = Record(0);
    auto r2 = Record(2);
    struct Case {
        IShapeAttr* record;
        int field;
        const char16_t* text;
    };
    const Case cases[] = {
        // "F" keeps its decimals as fixed-point: no digit goes to an exponent.
        {r0.get(), 3, u"1234.56"},
        {r0.get(), 4, u"123"},
        {r2.get(), 3, u"-0.50"},
        {r0.get(), 1, u"-5"},
        {r0.get(), 6, u"20240229"},
        {r2.get(), 0, u"padded"},
    };
    for (const Case& c : cases) {
        CIStr text;
        ASSERT_EQ(c.record->GetString(c.field, &text), 1) << c.field;
        EXPECT_EQ(text.Text(), c.text) << c.field;
    }
    // An empty text keeps what the holder had.
    auto r1 = Record(1);
    CIStr text(u"before");
    EXPECT_EQ(r1->GetString(0, &text), 0);
    EXPECT_EQ(text.Text(), u"before");
}

// A record cuts each field's text out when first asked for: whatever the
// order of the reads and however often, every field reads the same.
TEST_F(DbfReaderTest, FieldsReadInAnyOrderReadTheSame) {
    const DbfSpec spec = SampleSpec();
    ASSERT_TRUE(OpenSpec(spec));
    const int fields = int(spec.fields.size());
    for (int32_t n = 0; n < int32_t(spec.records.size()); ++n) {
        SCOPED_TRACE(n);
        // Two records are asked for under the same number, so the backward reads do not start from
        // texts the forward pass has already cut out.
        ComPtr<CxBaseRecord> forward = ComPtr<CxBaseRecord>::Adopt(table_.GetRecord(n));
        ComPtr<CxBaseRecord> backward = ComPtr<CxBaseRecord>::Adopt(table_.GetRecord(n));
        std::vector<std::string> seen;
        for (int f = 0; f < fields; ++f) seen.emplace_back(forward->Text(f));
        for (int f = fields - 1; f >= 0; --f) {
            EXPECT_EQ(backward->Text(f), seen[size_t(f)]) << f;
            EXPECT_EQ(backward->Text(f), seen[size_t(f)]) << f << " again";
        }
        // The trimmed texts the fixture was written with, blanks and all.
        EXPECT_EQ(seen[0], n == 2 ? "padded" : spec.records[size_t(n)][0]);
        CIStr name;
        if (!seen[0].empty()) {
            ASSERT_EQ(backward->GetString(0, &name), 1);
            // Widening byte by byte is right here because the sample names are plain ASCII; other
            // text would need the table's code page.
            EXPECT_EQ(name.Text(), std::u16string(seen[0].begin(), seen[0].end()));
        }
    }
}

TEST_F(DbfReaderTest, RecordNumbersOutOfRange) {
    ASSERT_TRUE(OpenSpec(SampleSpec()));
    EXPECT_THROW(table_.GetRecord(4), CNotSupportedException);
    EXPECT_THROW(table_.GetRecord(-1), CNotSupportedException);
}

TEST_F(DbfReaderTest, PaddingAfterTheTerminatorIsSkipped) {
    // Some writers pad the header after its terminator and say so in the
    // header length; the records start there.
    DbfSpec spec = SampleSpec();
    // Written with a count, since a literal holding just a zero byte would convert to an empty
    // string. The header grows from 289 to 290 bytes and still gives (290 - 33) / 32 = 8 fields;
    // records read from 289 would come out shifted by one byte.
    spec.afterTerminator = std::string(1, '\0');
    ASSERT_TRUE(OpenSpec(spec));
    CIStr text;
    ASSERT_EQ(Record(0)->GetString(0, &text), 1);
    EXPECT_EQ(text.Text(), u"Alpha");
    ASSERT_EQ(Record(2)->GetString(3, &text), 1);
    EXPECT_EQ(text.Text(), u"-0.50");
}

TEST_F(DbfReaderTest, TruncatedRecordsFail) {
    std::string bytes = BuildDbf(SampleSpec());
    // The file has 289 + 4 * 65 + 1 = 550 bytes, and 470 remain. Record 0 ends at 354 and is
    // whole; record 2 runs from 419 to 484 and lacks its last 14 bytes. Opening still succeeds,
    // and the failure comes when the record is fetched.
    bytes.resize(bytes.size() - 80);
    temp_.Write("t.dbf", bytes);
    table_.Open(temp_.Wide("t.dbf"), CSysFile::shareDenyNone, u"");
    EXPECT_NO_THROW(Record(0));
    EXPECT_THROW(Record(2), CArchiveException);
}

// A .cpg whose text is understood beats the driver id in the header; one that is empty or names no
// known page leaves the driver's page standing.
TEST_F(DbfReaderTest, CodePageFromDriverAndCpg) {
    struct Case {
        const char* why;
        uint8_t driver;
        bool withCpg;
        std::string cpg;
        int codePage;
    };
    // Page numbers for ISO names are 28590 plus the part, so ISO 88595 gives 28595. The sample's
    // text is plain ASCII, so driver 0 without a .cpg stays at 0 and is not taken for UTF-8.
    const Case cases[] = {
        {"driver 87", 87, false, "", 1252},
        {"driver 201", 201, false, "", 1251},
        {"driver 0 keeps 0", 0, false, "", 0},
        {"unknown driver keeps 0", 250, false, "", 0},
        {"utf-8 in lower case", 87, true, "utf-8", 65001},
        {"a number", 87, true, " 1251 \r\n", 1251},
        {"an empty .cpg keeps the driver's page", 201, true, "", 1251},
        {"text that is no page", 201, true, "Klingon", 1251},
        {"ISO-8859-1 as geopandas writes it", 87, true, "ISO-8859-1", 28591},
        {"ISO 88595", 0, true, "ISO 88595", 28595},
        {"ANSI is 1250", 87, true, "ANSI", 1250},
        {"ANSI 1251", 87, true, "ANSI 1251", 1251},
        {"OEM", 87, true, "OEM", 437},
        {"only the first line", 87, true, "UTF8\n1251", 65001},
        {"CP1257", 0, true, "CP1257", 1257},
        {"with a byte-order mark", 0, true, "\xEF\xBB\xBFUTF-8", 65001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DbfSpec spec = SampleSpec();
        spec.languageDriver = c.driver;
        table_.Close();
        // OpenSpec does not delete an old .cpg, so the case before would otherwise decide the
        // page. Removing a file that is not there is no error.
        std::filesystem::remove(temp_.Path() / "t.cpg");
        ASSERT_TRUE(OpenSpec(spec, c.cpg, c.withCpg));
        EXPECT_EQ(table_.GetCodePage(), c.codePage);
    }
}

TEST_F(DbfReaderTest, CpgIsFoundWhateverItsCase) {
    DbfSpec spec = SampleSpec();
    // These three bytes are При in 1251 and Ïðè in 1252, so the text shows which page was applied;
    // the sample's driver 87 alone would give 1252.
    spec.records[0][0] = "\xCF\xF0\xE8";
    temp_.Write("T.CPG", "1251");
    ASSERT_TRUE(OpenSpec(spec));
    EXPECT_EQ(table_.GetCodePage(), 1251);
    CIStr text;
    ASSERT_EQ(Record(0)->GetString(0, &text), 1);
    EXPECT_EQ(text.Text(), u"При");
    // The code page can be changed after opening.
    table_.SetCodePage(1252);
    ASSERT_EQ(Record(0)->GetString(0, &text), 1);
    EXPECT_EQ(text.Text(), u"Ïðè");
}

// Tables written with driver id 0 and no ".cpg" are read as UTF-8 when
// their text is UTF-8 with at least one multi-byte sequence; everything else
// keeps the rules above. GDAL, told the encoding, reads the same text.
TEST_F(DbfReaderTest, Utf8TextWithoutCpgIsDetected) {
    struct Case {
        const char* why;
        uint8_t driver;
        std::vector<std::string> names;
        const char* cpg;  // null: no ".cpg"
        int codePage;
        const char16_t* first;  // the first record's name as read
        const char* gdalEncoding;
    };
    // The literal is split because b, e and c are hex digits too and would be taken into the
    // escape after A9.
    const std::string quebec = "Qu\xC3\xA9" "bec";
    // The verdict covers the whole table: one malformed sequence in one record rules UTF-8 out
    // even when another record is valid, as with C0 AF next to a good Québec. ASCII alone proves
    // nothing and leaves 0, and under page 0 the bytes read as in 1252: E9 gives é.
    const Case cases[] = {
        {"UTF-8 without .cpg", 0, {"Ontario", quebec, "S\xC3\xA3o Paulo"}, nullptr, 65001, u"Ontario", "UTF-8"},
        {"UTF-8 first", 0, {quebec, "Ontario"}, nullptr, 65001, u"Qu\u00e9bec", "UTF-8"},
        {"CP1252 with accents", 0, {"Qu\xE9" "bec", "M\xFCnchen"}, nullptr, 0, u"Qu\u00e9bec", "CP1252"},
        {"CP1252 bytes that happen to pair up once", 0, {"\xC3\xA9t\xE9"}, nullptr, 0, u"\u00c3\u00a9t\u00e9",
         "CP1252"},
        {"pure ASCII", 0, {"Ontario", "Quebec"}, nullptr, 0, u"Ontario", "CP1252"},
        {"a .cpg present wins", 0, {quebec}, "1252", 1252, u"Qu\u00c3\u00a9bec", "CP1252"},
        {"an unreadable .cpg is still a .cpg", 0, {quebec}, "Klingon", 0, u"Qu\u00c3\u00a9bec", "CP1252"},
        {"a driver id wins", 87, {quebec}, nullptr, 1252, u"Qu\u00c3\u00a9bec", "CP1252"},
        {"overlong form is no UTF-8", 0, {"\xC0\xAF", quebec}, nullptr, 0, u"\u00c0\u00af", "CP1252"},
        {"truncated sequence is no UTF-8", 0, {quebec, "ab\xE2\x82"}, nullptr, 0, u"Qu\u00c3\u00a9bec", "CP1252"},
    };
    const bool haveOgrinfo = std::system("command -v ogrinfo >/dev/null 2>&1") == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        DbfSpec spec;
        spec.fields = {{"NAME", 'C', 20, 0}, {"N", 'N', 5, 0}};
        for (const std::string& name : c.names) spec.records.push_back({name, "1"});
        spec.languageDriver = c.driver;
        table_.Close();
        std::filesystem::remove(temp_.Path() / "t.cpg");
        ASSERT_TRUE(OpenSpec(spec, c.cpg ? c.cpg : "", c.cpg != nullptr));
        EXPECT_EQ(table_.GetCodePage(), c.codePage);
        CIStr text;
        ASSERT_EQ(Record(0)->GetString(0, &text), 1);
        EXPECT_EQ(text.Text(), c.first);
        if (haveOgrinfo) {
            // The open option tells GDAL which encoding to assume. grep stops at the first match,
            // the first record's name, which is the one read above.
            const std::string command = "ogrinfo -ro -q -al -oo ENCODING=" + std::string(c.gdalEncoding) + " '" +
                                        (temp_.Path() / "t.dbf").string() + "' 2>/dev/null | grep -m1 'NAME (String) = '";
            std::string line;
            if (FILE* out = popen(command.c_str(), "r")) {
                char buffer[256];
                while (fgets(buffer, sizeof buffer, out)) line += buffer;
                pclose(out);
            }
            const std::string prefix = "NAME (String) = ";
            const size_t at = line.find(prefix);
            ASSERT_NE(at, std::string::npos) << line;
            std::string value = line.substr(at + prefix.size());
            while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
            EXPECT_EQ(FromUtf8(value), text.Text()) << "GDAL reads it so";
        }
    }
    // A code page set after opening still wins over the detected one.
    DbfSpec spec;
    spec.fields = {{"NAME", 'C', 20, 0}};
    spec.records = {{quebec}};
    table_.Close();
    std::filesystem::remove(temp_.Path() / "t.cpg");
    ASSERT_TRUE(OpenSpec(spec));
    EXPECT_EQ(table_.GetCodePage(), 65001);
    table_.SetCodePage(1252);
    CIStr text;
    ASSERT_EQ(Record(0)->GetString(0, &text), 1);
    EXPECT_EQ(text.Text(), u"Qu\u00c3\u00a9bec");
}

// Parsing stops at the first character that cannot continue the number, and text with no number
// gives 0. The integer versions know no point or exponent: -0.125e2 is -12.5 as a double but 0 as
// an integer, and 1e400 is 1.
TEST(DbfNumberTest, ParsesAsTheCLibraryDoes) {
    struct Case {
        const char* text;
        double asDouble;
        int32_t asInt32;
        int64_t asInt64;
    };
    // Integers out of range stop at the limits: 99999999999 gives INT32_MAX yet fits 64 bits, and
    // twenty nines give INT64_MAX. A double overflows to HUGE_VAL and underflows to 0.
    const Case cases[] = {
        {"", 0, 0, 0},
        {"  42", 42, 42, 42},
        {"+7.5", 7.5, 7, 7},
        {"-0.125e2", -12.5, 0, 0},
        {"12abc", 12, 12, 12},
        {"abc", 0, 0, 0},
        {"*******", 0, 0, 0},
        {"99999999999", 99999999999.0, INT32_MAX, 99999999999},
        {"-99999999999", -99999999999.0, INT32_MIN, -99999999999},
        {"99999999999999999999", 1e20, INT32_MAX, INT64_MAX},
        {"1e400", HUGE_VAL, 1, 1},
        {"1e-400", 0, 1, 1},
        {"--5", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DbfTextToDouble(c.text), c.asDouble) << c.text;
        EXPECT_EQ(DbfTextToInt32(c.text), c.asInt32) << c.text;
        EXPECT_EQ(DbfTextToInt64(c.text), c.asInt64) << c.text;
    }
}

}  // namespace
}  // namespace korvel
