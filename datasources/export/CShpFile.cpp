/*
 * Writes a shapefile set: geometry and index records are built byte by byte here, while shapelib
 * writes the attribute table. Create opens temporary files for the members, then come AddField for
 * the columns, BeginRecords, and for each feature NextRecord with one shape and its column values.
 * Running totals (record count, length in 16-bit words, bounding box, first shape type) gather
 * along the way, because the headers that need them are written only in Close. Close also adds the
 * companion files and commits the set as its last step. Errors are thrown as runtime_error, and
 * Abort, which the destructor calls too, drops what was not committed.
 */
#include "datasources/export/CShpFile.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileSystem.h"

#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace korvel {

namespace {

// Bytes in the header of the main file and of the index file. Lengths in both are counted in
// 16-bit words, hence the 50 that Abort and Close start from.
constexpr int kHeaderSize = 100;
constexpr int kMaxCharacterWidth = 254;
constexpr int kMaxFieldWidth = 255;
constexpr int kDefaultIntegerWidth = 11;
constexpr int kDefaultDoubleWidth = 20;
constexpr int kDefaultDoubleDecimals = 6;
constexpr int kMaxDecimals = 15;

[[noreturn]] void Fail(const char* what) { throw std::runtime_error(what); }

DBFHandle Dbf(void* handle) { return static_cast<DBFHandle>(handle); }

// The format mixes byte orders: record headers, index entries and file lengths are big-endian,
// while shape types, counts and coordinates are little-endian. The shifts make the result
// independent of the machine: 50 becomes 00 00 00 32.
void PutBigEndian(std::vector<char>& out, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    const char b[4] = {char(u >> 24), char(u >> 16), char(u >> 8), char(u)};
    out.insert(out.end(), b, b + 4);
}
void PutLittle(std::vector<char>& out, int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    const char b[4] = {char(u), char(u >> 8), char(u >> 16), char(u >> 24)};
    out.insert(out.end(), b, b + 4);
}
void PutDouble(std::vector<char>& out, double value) {
    char b[8];
    std::memcpy(b, &value, 8);  // the build is little-endian only
    out.insert(out.end(), b, b + 8);
}
void PutBox(std::vector<char>& out, const DRect& box) {
    PutDouble(out, box.xmin);
    PutDouble(out, box.ymin);
    PutDouble(out, box.xmax);
    PutDouble(out, box.ymax);
}

// A box that starts from its first point: (0, 0) is a point like any other.
struct BoxBuilder {
    DRect box{0, 0, 0, 0};
    bool set = false;
    void Add(double x, double y) {
        if (!set) {
            box = DRect(x, y, x, y);
            set = true;
            return;
        }
        box.xmin = std::min(box.xmin, x);
        box.xmax = std::max(box.xmax, x);
        box.ymin = std::min(box.ymin, y);
        box.ymax = std::max(box.ymax, y);
    }
};

// The language driver id and ".cpg" text recorded for a code page.
struct CodePageRecord {
    int languageDriver;
    std::string cpg;
};

// Gives the two marks a reader may use to learn the table's code page. A page without a driver id
// gets id 0, so only the ".cpg" text names it; 1252 gives 87 and "1252", 28595 gives 0 and
// "ISO-8859-5".
CodePageRecord RecordOf(int codePage) {
    if (codePage < 0) return {0, "ISO-8859-1"};  // the low bytes of each unit
    // The values 0 to 3 are the Windows placeholders for a system default page, not real page
    // numbers, so a concrete page is recorded in their place.
    if (codePage == 0 || codePage == 3) codePage = 1252;
    if (codePage == 1) codePage = 437;
    if (codePage == 2) codePage = 10000;
    struct Driver {
        int page;
        int id;
    };
    static constexpr Driver kDrivers[] = {{437, 1},    {850, 2},    {1252, 87},  {865, 8},    {932, 19},
                                          {863, 28},   {852, 100},  {866, 101},  {861, 103},  {737, 106},
                                          {857, 107},  {936, 77},   {949, 78},   {950, 79},   {874, 80},
                                          {1250, 200}, {1251, 201}, {1254, 202}, {1253, 203}, {1257, 204}};
    int id = 0;
    for (const Driver& d : kDrivers)
        if (d.page == codePage) id = d.id;
    if (codePage == 65001) return {0, "UTF-8"};
    if (codePage > 28590 && codePage <= 28606) return {id, "ISO-8859-" + std::to_string(codePage - 28590)};
    return {id, std::to_string(codePage)};
}

// shapelib opens the table by a name it derives from ours; these hooks
// send it to the temporary file made for it instead, and keep it from
// touching any other file.
thread_local const char* tableScratch = nullptr;
// Set by the error hook and cleared in Create. Close reads it after DBFClose, which returns no
// result of its own.
thread_local bool tableWriteFailed = false;

SAFile OpenTableScratch(const char* name, const char* access) {
    const std::string_view n(name ? name : "");
    // tableScratch is set only while Create runs DBFCreateLL. At other times, or for a name that
    // is not the table's, the open is refused with null.
    if (!tableScratch || !n.ends_with(".dbf")) return nullptr;
    return reinterpret_cast<SAFile>(std::fopen(tableScratch, access));
}
// Answers success without deleting anything.
int KeepFile(const char*) { return 0; }
void NoteTableError(const char*) { tableWriteFailed = true; }

}  // namespace

CShpFile::CShpFile() = default;

CShpFile::~CShpFile() { Abort(); }

// Starts a new set, dropping one still in progress. The code page is checked before a file is
// made, and a negative one means that text keeps the low byte of each unit. A failure after the
// first member leaves a partly built object, which the next Create, Abort or the destructor
// clears.
void CShpFile::Create(std::u16string_view path, int codePage) {
    Abort();
    // A page we cannot narrow to would write every text as nothing.
    if (codePage >= 0 && !kernel::IsValidCodePage(codePage)) Fail("unknown code page");
    codePage_ = codePage;
    const std::filesystem::path target(ToUtf8(path));
    if (target.filename().empty()) Fail("no file name");
    std::filesystem::path base = target;
    // Only the last extension goes: "roads.v2.shp" gives the base "roads.v2", to which each
    // member's own extension is added.
    base.replace_extension();
    finalBase_ = base.string();

    // Every member goes to a temporary file of the set first; a target that
    // cannot take a file (a folder, a socket) fails here, before any work.
    auto addMember = [this](const char* extension) {
        kernel::FileError why;
        const kernel::TemporaryFile made = set_.Add(FromUtf8(finalBase_ + extension), &why);
        if (made.descriptor < 0) Fail(("cannot write the set: " + ToUtf8(why.text)).c_str());
        return made;
    };
    auto openScratch = [](const kernel::TemporaryFile& scratch) {
        // The stream gets a duplicate descriptor, so closing it leaves the one in the
        // TemporaryFile open. If fdopen fails, the duplicate has no owner and is closed by hand.
        const int own = dup(scratch.descriptor);
        std::FILE* file = own >= 0 ? fdopen(own, "wb") : nullptr;
        if (!file && own >= 0) close(own);
        return file;
    };
    const kernel::TemporaryFile shpScratch = addMember(".shp");
    const kernel::TemporaryFile shxScratch = addMember(".shx");
    const kernel::TemporaryFile dbfScratch = addMember(".dbf");
    shp_.reset(openScratch(shpScratch));
    if (!shp_) Fail("cannot create the main file");
    shx_.reset(openScratch(shxScratch));
    if (!shx_) Fail("cannot create the index file");
    // Room for the headers, written at close.
    const char zeros[kHeaderSize] = {};
    if (std::fwrite(zeros, 1, kHeaderSize, shp_.get()) != kHeaderSize ||
        std::fwrite(zeros, 1, kHeaderSize, shx_.get()) != kHeaderSize)
        Fail("cannot write");

    // shapelib writes the language driver byte; the ".cpg" we write
    // ourselves at close, since it keeps only one of the two.
    const CodePageRecord record = RecordOf(codePage);
    const std::string ldid = "LDID/" + std::to_string(record.languageDriver);
    const std::string table = kernel::OsPath(dbfScratch.path);
    SAHooks hooks;
    SASetupDefaultHooks(&hooks);
    hooks.FOpen = OpenTableScratch;
    hooks.Remove = KeepFile;
    hooks.Error = NoteTableError;
    // The pointer refers to the local string `table`, so it must be cleared again before Create
    // returns.
    tableScratch = table.c_str();
    tableWriteFailed = false;
    // The ".dbf" added to the temporary path is what OpenTableScratch looks for; the hook then
    // opens the temporary path itself, without that ending.
    dbf_ = DBFCreateLL((table + ".dbf").c_str(), ldid.c_str(), &hooks);
    tableScratch = nullptr;
    if (!dbf_) Fail("cannot create the table");
    cpg_ = record.cpg;
}

// Adds a column and returns its index, which the Write methods take. Types 2 and 3 become numeric
// columns, 4 a logical one, and 5 and the rest character columns. Widths out of range are replaced
// or limited, not refused.
int CShpFile::AddField(std::u16string_view name, int fieldType, int width, int decimals) {
    if (!dbf_) Fail("not created");
    // Field names are ASCII in practice; other units keep their low byte.
    std::string narrow;
    for (char16_t unit : name) narrow.push_back(static_cast<char>(unit & 0xFF));
    Column column{'C', width, 0};
    switch (fieldType) {
        case 2:
            column = {'N', width > 0 && width <= kMaxFieldWidth ? width : kDefaultIntegerWidth, 0};
            break;
        case 3: {
            // Room for values up to 1e13 at six decimals: narrower sources
            // (MapInfo's 16.6 reals) hold values their own width cannot.
            const int d = decimals >= 0 && decimals <= kMaxDecimals ? decimals
                          : width <= 0                              ? kDefaultDoubleDecimals
                                                                    : kMaxDecimals;
            // A width below 20 is raised to 20: a source field of width 16 with 6 decimals becomes
            // N 20.6. A width above 255 is cut to 255.
            column = {'N', std::max(width > 0 ? width : kDefaultDoubleWidth, kDefaultDoubleWidth), d};
            if (column.width > kMaxFieldWidth) column.width = kMaxFieldWidth;
            break;
        }
        case 4:
            column = {'L', 1, 0};
            break;
        case 5:
            // Dates are written as their text, which may be longer than the
            // eight digits of a dBASE date.
            column = {'C', std::clamp(std::max(width, 10), 1, kMaxCharacterWidth), 0};
            break;
        default:
            column = {'C', width > 0 && width <= kMaxCharacterWidth ? width : kMaxCharacterWidth, 0};
            break;
    }
    const int index = DBFAddNativeFieldType(Dbf(dbf_), narrow.c_str(), column.type, column.width, column.decimals);
    if (index < 0) Fail("the table refused a column");
    // Recorded only after shapelib has accepted the column, which keeps positions in columns_
    // equal to the table's column indexes.
    columns_.push_back(column);
    return index;
}

// Call this after the last AddField and before the first NextRecord. With record_ at -1, the first
// NextRecord moves to row 0, so the numbers in an added FID column start at 0 as well.
void CShpFile::BeginRecords() {
    // A table needs a column to hold records: as other writers do, a source
    // without attributes gets the record number.
    if (columns_.empty()) {
        AddField(u"FID", 2, kDefaultIntegerWidth, 0);
        numberColumn_ = 0;
    }
    record_ = -1;
}

// Moves to the next table row only. Shapes are counted separately in recordCount_, so the caller
// has to write exactly one shape, a null one if need be, for each row to keep geometry and
// attributes paired.
void CShpFile::NextRecord() {
    ++record_;
    if (numberColumn_ >= 0) WriteInteger(numberColumn_, record_);
}

void CShpFile::BeginRecord(int type, std::vector<char>& content) {
    content.clear();
    PutLittle(content, type);
    // The first type that is not null becomes the file's type in both headers. Null records leave
    // it open, so a set may begin with them.
    if (headerType_ < 0 && type != ShpType::Null) headerType_ = type;
}

// Writes a finished record to the main file and its entry to the index. Both hold the content
// length in words without the 8-byte record header, and record numbers start at 1.
void CShpFile::AppendRecord(const std::vector<char>& content) {
    if (content.size() / 2 > 0x3FFFFFFF || shpLengthWords_ + 4 + content.size() / 2 > INT32_MAX)
        Fail("the main file would exceed its 2 GB limit");
    ++recordCount_;
    const int32_t contentWords = static_cast<int32_t>(content.size() / 2);
    std::vector<char> header;
    PutBigEndian(header, recordCount_);
    PutBigEndian(header, contentWords);
    std::vector<char> index;
    // The record's offset is the main file's length before it is added. A first point has 20 bytes
    // of content, or 10 words: its offset is 50, and the next record starts at 50 + 4 + 10 = 64.
    PutBigEndian(index, static_cast<int32_t>(shpLengthWords_));
    PutBigEndian(index, contentWords);
    if (std::fwrite(header.data(), 1, 8, shp_.get()) != 8 ||
        std::fwrite(content.data(), 1, content.size(), shp_.get()) != content.size() ||
        std::fwrite(index.data(), 1, 8, shx_.get()) != 8)
        Fail("cannot write a record");
    shpLengthWords_ += 4 + contentWords;
}

void CShpFile::ExtendFileBox(const DRect& box) {
    // The first box is taken whole. Merging it with the initial zeros would stretch the extent to
    // the origin.
    if (!fileBoxSet_) {
        fileBox_ = box;
        fileBoxSet_ = true;
        return;
    }
    fileBox_.xmin = std::min(fileBox_.xmin, box.xmin);
    fileBox_.xmax = std::max(fileBox_.xmax, box.xmax);
    fileBox_.ymin = std::min(fileBox_.ymin, box.ymin);
    fileBox_.ymax = std::max(fileBox_.ymax, box.ymax);
}

void CShpFile::WritePoint(double x, double y) {
    if (!shp_) Fail("not created");
    std::vector<char> content;
    BeginRecord(ShpType::Point, content);
    PutDouble(content, x);
    PutDouble(content, y);
    AppendRecord(content);
    // A point record holds no box of its own, so the point enters the file's extent as a box of
    // zero size.
    ExtendFileBox(DRect(x, y, x, y));
}

void CShpFile::WriteNull() {
    if (!shp_) Fail("not created");
    std::vector<char> content;
    BeginRecord(ShpType::Null, content);
    AppendRecord(content);
}

// Turns a shape into one record. A null pointer, a shape without points or an unknown kind becomes
// a null record, so the count of shapes still matches the rows. Null and point records return
// early, because WriteNull and WritePoint append their own record; going on to the end would
// append a second.
void CShpFile::WriteShape(IShape* shape) {
    if (!shp_) Fail("not created");
    if (!shape) return WriteNull();
    const int kind = shape->GetShapeType();
    std::vector<char> content;
    BoxBuilder box;
    if (kind == ShapeKind::MultiPoint) {
        int n = 0;
        shape->GetPartPointCount(0, &n);
        const CPointFloat64* points = shape->GetPartPoints(0);
        if (n <= 0) return WriteNull();
        if (!points) Fail("a multipoint without points");
        for (int i = 0; i < n; ++i) box.Add(points[i].x, points[i].y);
        BeginRecord(ShpType::MultiPoint, content);
        PutBox(content, box.box);
        PutLittle(content, n);
        for (int i = 0; i < n; ++i) {
            PutDouble(content, points[i].x);
            PutDouble(content, points[i].y);
        }
    } else if (kind == ShapeKind::Line || kind == ShapeKind::Polygon) {
        const int parts = shape->GetPartCount();
        std::vector<int32_t> starts;
        // Coordinates are collected apart from the content, since the box, the part count and the
        // point total come before them in the record and are known only after the last part.
        std::vector<char> points;
        int32_t total = 0;
        for (int p = 0; p < parts; ++p) {
            int n = 0;
            if (!shape->GetPartPointCount(p, &n) || n < 0) Fail("a part that cannot be read");
            const CPointFloat64* pts = shape->GetPartPoints(p);
            if (n > 0 && !pts) Fail("a part without points");
            // Each part is recorded by the index of its first point: parts of 5 and 4 points give
            // starts 0 and 5 and a total of 9.
            starts.push_back(total);
            for (int i = 0; i < n; ++i) {
                box.Add(pts[i].x, pts[i].y);
                PutDouble(points, pts[i].x);
                PutDouble(points, pts[i].y);
            }
            total += n;
        }
        if (total == 0) return WriteNull();
        BeginRecord(kind == ShapeKind::Line ? ShpType::PolyLine : ShpType::Polygon, content);
        PutBox(content, box.box);
        PutLittle(content, static_cast<int32_t>(starts.size()));
        PutLittle(content, total);
        for (int32_t start : starts) PutLittle(content, start);
        content.insert(content.end(), points.begin(), points.end());
    } else if (kind == ShapeKind::Point) {
        int n = 0;
        shape->GetPartPointCount(0, &n);
        const CPointFloat64* points = shape->GetPartPoints(0);
        if (n <= 0 || !points) return WriteNull();
        return WritePoint(points[0].x, points[0].y);
    } else {
        return WriteNull();
    }
    AppendRecord(content);
    ExtendFileBox(box.box);
}

std::string CShpFile::Narrow(std::u16string_view text) const {
    if (codePage_ < 0) {
        std::string out;
        out.reserve(text.size());
        for (char16_t unit : text) out.push_back(static_cast<char>(unit & 0xFF));
        return out;
    }
    return kernel::WideToMultiByte(codePage_, text);
}

// The width is in bytes of the target page, not in characters. In UTF-8, "aé" takes 3 bytes, so a
// width of 2 keeps just "a", and WriteString fills the byte left over with a blank.
std::string CShpFile::CutToWidth(std::u16string_view text, int width) const {
    std::string whole = Narrow(text);
    if (static_cast<int>(whole.size()) <= width) return whole;
    // Narrow one character at a time so that no multi-byte character is
    // split (the pages we write are stateless).
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        size_t n = 1;
        // A surrogate pair is converted as one piece, because neither half is a character by
        // itself.
        if (text[i] >= 0xD800 && text[i] < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] < 0xE000)
            n = 2;
        const std::string piece = Narrow(text.substr(i, n));
        if (out.size() + piece.size() > static_cast<size_t>(width)) break;
        out += piece;
        i += n;
    }
    return out;
}

// The common way into the table for values that are not null. It needs a current row, so it fails
// until NextRecord has been called.
void CShpFile::WriteColumn(int column, const std::string& bytes) {
    if (!dbf_ || column < 0 || column >= static_cast<int>(columns_.size()) || record_ < 0)
        Fail("no such column or record");
    if (!DBFWriteAttributeDirectly(Dbf(dbf_), record_, column, const_cast<char*>(bytes.c_str()))) Fail("the table refused a value");
}

void CShpFile::WriteNullValue(int column) {
    if (!dbf_ || column < 0 || column >= static_cast<int>(columns_.size()) || record_ < 0)
        Fail("no such column or record");
    if (!DBFWriteNULLAttribute(Dbf(dbf_), record_, column)) Fail("the table refused a value");
}

void CShpFile::WriteInteger(int column, int64_t value) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) Fail("no such column");
    const Column& c = columns_[static_cast<size_t>(column)];
    char text[64];
    std::snprintf(text, sizeof text, "%*lld", c.width, static_cast<long long>(value));
    // A number longer than its column is stored as null, since dropping digits would leave a
    // different number: 12345 in a width of 4 prints five characters.
    if (static_cast<int>(std::strlen(text)) > c.width) return WriteNullValue(column);
    WriteColumn(column, text);
}

void CShpFile::WriteDouble(int column, double value) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) Fail("no such column");
    const Column& c = columns_[static_cast<size_t>(column)];
    // Infinity and NaN have no form in a numeric column and are stored as null.
    if (!std::isfinite(value)) return WriteNullValue(column);
    // A value too wide for the column's decimals gives up decimals before
    // it gives up its value.
    char text[512];
    // With a width of 20 and 15 decimals, 123456.5 first prints as 22 characters, then 21, and
    // fits with 13 decimals. If even the whole number is too long, the value becomes null.
    for (int decimals = c.decimals; decimals >= 0; --decimals) {
        std::snprintf(text, sizeof text, "%*.*f", c.width, decimals, value);
        if (static_cast<int>(std::strlen(text)) <= c.width) return WriteColumn(column, text);
    }
    WriteNullValue(column);
}

void CShpFile::WriteString(int column, std::u16string_view text) {
    if (column < 0 || column >= static_cast<int>(columns_.size())) Fail("no such column");
    const Column& c = columns_[static_cast<size_t>(column)];
    if (c.type == 'L') return WriteLogical(column, text);
    if (c.type == 'N') Fail("text for a numeric column");
    std::string bytes = CutToWidth(text, c.width);
    // The table stops a value at its first zero byte.
    if (const size_t zero = bytes.find('\0'); zero != std::string::npos) bytes.resize(zero);
    // Blanks fill the column to its full width, including the part after a value cut at a zero
    // byte.
    bytes.resize(static_cast<size_t>(c.width), ' ');
    WriteColumn(column, bytes);
}

// The first character decides, so "yes" and "10" are true and "no" is false. "-1" is the
// exception, compared as a whole text. Anything else, empty text included, is stored as null.
void CShpFile::WriteLogical(int column, std::u16string_view text) {
    const char16_t first = text.empty() ? u'\0' : text[0];
    char value = 0;
    if (first == u'T' || first == u't' || first == u'Y' || first == u'y' || first == u'1' || text == u"-1")
        value = 'T';
    else if (first == u'F' || first == u'f' || first == u'N' || first == u'n' || first == u'0')
        value = 'F';
    if (!value) return WriteNullValue(column);
    WriteColumn(column, std::string(1, value));
}

// Fills the room Create left at the start of a stream. The main and index headers differ only in
// their length, given in words.
void CShpFile::WriteHeader(std::FILE* file, int32_t lengthWords) {
    std::vector<char> header;
    PutBigEndian(header, 9994);
    // Zeros fill the unused fields up to byte 24, where the length belongs; the resize further
    // down does the same for the Z and M ranges after the box.
    header.resize(24, 0);
    PutBigEndian(header, lengthWords);
    PutLittle(header, 1000);
    // A set with no shape other than null ones is marked as points, with a box of zeros.
    PutLittle(header, headerType_ < 0 ? ShpType::Point : headerType_);
    PutBox(header, fileBoxSet_ ? fileBox_ : DRect(0, 0, 0, 0));
    header.resize(kHeaderSize, 0);
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fwrite(header.data(), 1, header.size(), file) != header.size())
        Fail("cannot write a header");
}

void CShpFile::WriteCompanion(const char* extension, const std::string& content) {
    kernel::FileError why;
    if (!set_.AddContent(FromUtf8(finalBase_ + extension), content, &why))
        Fail(("cannot write a companion file: " + ToUtf8(why.text)).c_str());
}

// Finishes the set. The headers need the final totals, so no shape can follow, and closing the
// streams flushes them before the commit. If a step throws, the commit is not reached or has
// failed, and Abort or the destructor discards the rest.
void CShpFile::Close() {
    if (!shp_ || !shx_ || !dbf_) Fail("not created");
    WriteHeader(shp_.get(), static_cast<int32_t>(shpLengthWords_));
    // Each index entry is 8 bytes, or 4 words: three records give 50 + 12 = 62 words.
    WriteHeader(shx_.get(), 50 + 4 * recordCount_);
    // release() hands the stream over to fclose, whose result shows whether the last buffered
    // bytes were written; the smart pointer then has nothing left to close.
    const bool closed = std::fclose(shp_.release()) == 0 && std::fclose(shx_.release()) == 0;
    DBFClose(Dbf(dbf_));
    // Cleared at once so that a later Abort does not close the same handle again.
    dbf_ = nullptr;
    if (!closed || tableWriteFailed) Fail("cannot close the set");
    WriteCompanion(".cpg", cpg_);
    if (!projection_.empty()) {
        WriteCompanion(".prj", projection_);
    } else {
        // A projection file left from an earlier set would describe this one
        // wrongly. What cannot be removed (a link) is emptied, which reads as
        // no projection.
        const std::u16string prj = FromUtf8(finalBase_ + ".prj");
        const auto status = kernel::GetFileStatus(prj);
        kernel::FileError why;
        if (status && !status->isDirectory && !set_.AddRemoval(prj, &why)) {
            if (why.code != EINVAL) Fail(("cannot remove the old projection file: " + ToUtf8(why.text)).c_str());
            WriteCompanion(".prj", std::string());
        }
    }
    // Committing comes last, when each member and companion has been written and closed without an
    // error.
    kernel::FileError why;
    if (!set_.Commit(&why)) Fail(("cannot move the set into place: " + ToUtf8(why.text)).c_str());
}

// Returns the object to the state before Create and may be called when nothing is open. The
// streams and the table are closed before the set is abandoned, as DBFClose may still write to its
// file. projection_ keeps its value, also through the Abort that Create begins with.
void CShpFile::Abort() {
    shp_.reset();
    shx_.reset();
    if (dbf_) DBFClose(Dbf(dbf_));
    dbf_ = nullptr;
    set_.Abandon();
    columns_.clear();
    numberColumn_ = -1;
    record_ = -1;
    recordCount_ = 0;
    shpLengthWords_ = 50;
    headerType_ = -1;
    fileBoxSet_ = false;
}

}  // namespace korvel
