// Writes one shapefile set: ".shp" and ".shx" with our own writer, ".dbf"
// through shapelib, and a ".cpg" naming the text's code page.
//
// Every member is written under a temporary name beside its target and Close
// puts the whole set in place at once, by the rules of kernel::FileSet (a
// link keeps pointing at the new file, a pipe receives the bytes, a folder
// or a device that is not a character device is refused), so a failed or
// abandoned export leaves no new files and leaves a set that already had
// the target's name exactly as it was.
//
// Failures throw std::runtime_error (or std::bad_alloc); the destructor
// abandons whatever Close did not finish.
#ifndef KORVEL_DATASOURCES_EXPORT_CSHPFILE_H
#define KORVEL_DATASOURCES_EXPORT_CSHPFILE_H

#include "geometry/DRect.h"
#include "geometry/IShape.h"
#include "platform/kernel/FileSystem.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

// Shape types of the main file.
namespace ShpType {
inline constexpr int Null = 0;
inline constexpr int Point = 1;
inline constexpr int PolyLine = 3;
inline constexpr int Polygon = 5;
inline constexpr int MultiPoint = 8;
}  // namespace ShpType

class CShpFile {
public:
    CShpFile();
    ~CShpFile();
    CShpFile(const CShpFile&) = delete;
    CShpFile& operator=(const CShpFile&) = delete;

    // Starts the set for `path` (its directory and title; the extension is
    // replaced). `codePage` is how text will be narrowed: it is recorded as
    // the table's language driver and in the ".cpg"; 0 is the ANSI page
    // (1252), a negative page writes the low bytes of each unit (Latin-1);
    // a page that cannot be converted to fails.
    void Create(std::u16string_view path, int codePage);

    // Adds a column and answers its index. Field types: 2 integer N(w,0),
    // 3 double N(w,d), 4 logical L(1), 1, 5 and 0 (unknown types, written as
    // their text) character C(w). A width the format cannot hold is
    // replaced by a sensible one.
    int AddField(std::u16string_view name, int fieldType, int width, int decimals);

    // Call after the last AddField. A set without columns gets "FID", the
    // record number, since a table cannot hold records without one.
    void BeginRecords();
    void NextRecord();

    // The main file's shape type; by default that of the first record with
    // a shape (point when there is none).
    void SetShapeType(int type) { headerType_ = type; }

    void WritePoint(double x, double y);
    // Multipoints become a multipoint record of their first part; lines and
    // polygons a record with one part per shape part; shapes of other kinds
    // and shapes without points a null record.
    void WriteShape(IShape* shape);
    void WriteNull();

    // Attributes of the current record. A value the column cannot hold (a
    // number too wide, a logical that is neither true nor false) is written
    // as null rather than failing the record; text is cut at a character
    // boundary.
    void WriteInteger(int column, int64_t value);
    void WriteDouble(int column, double value);
    void WriteString(int column, std::u16string_view text);
    // 'T', 'F' or null for anything else.
    void WriteLogical(int column, std::u16string_view text);
    void WriteNullValue(int column);

    // The WKT text of the set's coordinate system, written as its ".prj";
    // empty: the set has none, and Close removes a ".prj" the target name
    // had, which would describe other data.
    void SetProjection(std::string text) { projection_ = std::move(text); }

    // Writes the headers and moves the set into place.
    void Close();
    // Deletes whatever was written.
    void Abort();

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    using File = std::unique_ptr<std::FILE, FileCloser>;

    void BeginRecord(int type, std::vector<char>& content);
    void AppendRecord(const std::vector<char>& content);
    void ExtendFileBox(const DRect& box);
    void WriteHeader(std::FILE* file, int32_t lengthWords);
    void WriteColumn(int column, const std::string& bytes);
    std::string Narrow(std::u16string_view text) const;
    std::string CutToWidth(std::u16string_view text, int width) const;
    void WriteCompanion(const char* extension, const std::string& content);

    std::string projection_;
    std::string cpg_;
    std::string finalBase_;
    kernel::FileSet set_;
    File shp_;
    File shx_;
    void* dbf_ = nullptr;  // shapelib's DBFHandle
    int codePage_ = 0;
    int record_ = -1;
    int32_t recordCount_ = 0;
    int64_t shpLengthWords_ = 50;
    int headerType_ = -1;
    DRect fileBox_;
    bool fileBoxSet_ = false;
    struct Column {
        char type;
        int width;
        int decimals;
    };
    std::vector<Column> columns_;
    int numberColumn_ = -1;  // the added record-number column, if any
};

}  // namespace korvel

#endif
