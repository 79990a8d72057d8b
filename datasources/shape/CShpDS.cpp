/*
 * Reads a shapefile set: geometry from the main file, record positions from the record index,
 * attributes from the table, and optionally a spatial index and a projection. Open must succeed on
 * the main file and the record index; trouble with the other members costs only that member and
 * may leave a warning. Searches return cursors that call back here by record number. Those calls
 * share the position of one main file, so each of them seeks first and then reads.
 */
#include "datasources/shape/CShpDS.h"

#include "datasources/cursors/CQuickRecset.h"
#include "datasources/cursors/CShapeRecset.h"
#include "datasources/cursors/RegionSearch.h"
#include "datasources/dbf/CxBaseRecord.h"
#include "datasources/files/CCachedFile.h"
#include "datasources/files/CEncCachedFile.h"
#include "datasources/shape/ShapefileLimits.h"
#include "geometry/common/Exceptions.h"
#include "geometry/FiniteRect.h"
#include "geometry/coordsys/ICoordSys.h"
#include "geometry/common/PathHelpers.h"
#include "geometry/shape/Bytes.h"
#include "geometry/shape/ShapeRecord.h"
#include "platform/comrt/ComPtr.h"
#include "platform/kernel/FileSystem.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvel {

namespace {

constexpr int32_t kFileCode = 9994;

// Turns a short read into an exception, so callers need not deal with half-filled buffers.
void ReadExactly(IFile& file, void* buffer, uint32_t count) {
    if (file.Read(buffer, count) != count) throw CArchiveException(CArchiveException::badFormat);
}

// Finite, and not inverted (a single point is a rectangle here).
bool IsUsableBox(const DRect& box) {
    return IsFiniteRect(box) && !box.IsEmpty();
}

// Opens a member of the set for reading; refuses it, before anything is
// read, when it is larger than its format can hold.
void OpenMember(CSysFile& file, std::u16string_view path, int64_t mostBytes) {
    CFileException error;
    if (!file.Open(path, CSysFile::modeRead | CSysFile::shareDenyWrite, &error)) throw error;
    if (file.GetLength() > mostBytes) throw TooLargeFileException(path, mostBytes);
}

void AddWarning(std::u16string& warnings, std::u16string_view warning) {
    if (!warnings.empty()) warnings += u" ";
    warnings += warning;
}

}  // namespace

// Without a match the answer is the expected path, not an empty one, so the caller's open fails on
// a real name.
std::u16string FindCompanionFile(std::u16string_view path, std::u16string_view extension) {
    std::u16string wanted = ChangeFileExtension(path, extension);
    std::u16string found = kernel::FindFileNoCase(wanted);
    return found.empty() ? wanted : found;
}

CShpDS::CShpDS() : CBaseDirectAccess(static_cast<IGeoDS*>(this)) {}

// The cached files work on plain pointers to `mainFile_` and `indexFile_`, so they must go before
// those are aborted.
CShpDS::~CShpDS() {
    index_.Close();
    main_.reset();
    recordIndex_.reset();
    table_.Close();
    if (mainFile_) mainFile_->Abort();
    if (indexFile_) indexFile_->Abort();
}

// Throws when the main file or the record index is missing, too large or malformed. The path is
// corrected for letter case first, because all companion paths are derived from it.
void CShpDS::Open(std::u16string_view path, std::u16string_view password, bool useIndex) {
    path_ = path;
    if (!kernel::PathExists(path_)) {
        std::u16string found = kernel::FindFileNoCase(path_);
        if (!found.empty()) path_ = std::move(found);
    }

    mainFile_ = std::make_unique<CSysFile>();
    OpenMember(*mainFile_, path_, kMostMainFileBytes);
    if (password.empty())
        main_ = std::make_unique<CCachedFile>(mainFile_.get(), kMainWindow);
    else
        main_ = std::make_unique<CEncCachedFile>(mainFile_.get(), kMainWindow, password);
    main_->Seek(0, 0);
    if (main_->Read(header_, sizeof header_) != sizeof header_ || bytes::LoadI32BE(header_) != kFileCode)
        throw CArchiveException(CArchiveException::badFormat, path_);
    shapeKind_ = ShpTypeToShapeKind(bytes::LoadI32(header_ + 32));
    double box[4];
    for (int i = 0; i < 4; ++i) box[i] = bytes::LoadF64(header_ + 36 + 8 * i);
    extent_ = RectFromShpBox(box);
    // Only noted here: the fallback reads records, which needs the record index and the record
    // count set further down.
    const bool headerBoxUsable = IsUsableBox(extent_);

    const std::u16string indexPath = FindCompanionFile(path_, u".shx");
    indexFile_ = std::make_unique<CSysFile>();
    OpenMember(*indexFile_, indexPath, kMostRecordIndexBytes);
    recordIndex_ = std::make_unique<CCachedFile>(indexFile_.get(), kIndexWindow);
    int64_t indexLength = indexFile_->GetLength();
    // A record index without its header is no record index.
    if (indexLength < 100) throw CArchiveException(CArchiveException::badFormat, indexPath);
    // Bytes past the length the index's header declares (in 16-bit words)
    // are not entries: counting them would make records that fail when
    // read. A file shorter than declared still has only what it holds.
    uint8_t indexHeader[100];
    recordIndex_->Seek(0, 0);
    ReadExactly(*recordIndex_, indexHeader, sizeof indexHeader);
    // Widened before doubling, so a large word count cannot overflow. A negative one ends below
    // 100 and is refused.
    const int64_t declaredLength = 2 * int64_t{bytes::LoadI32BE(indexHeader + 24)};
    if (declaredLength < 100) throw CArchiveException(CArchiveException::badFormat, indexPath);
    indexLength = std::min(indexLength, declaredLength);
    // A declared length of 90 words is 180 bytes, which gives (180 - 100) / 8 = 10 records. If the
    // file holds only 170 bytes, 70 / 8 gives 8 and the cut-off entry is dropped.
    recordCount_ = static_cast<int32_t>(std::min<int64_t>((indexLength - 100) / 8, std::numeric_limits<int32_t>::max()));
    // A header box that is not a finite, ordered rectangle would become the
    // layer's extent and poison the Map's full extent: take the records'.
    if (!headerBoxUsable) extent_ = ExtentFromRecords();

    // From here on the source opens with whatever it gets.
    // A table that is there but cannot be read is left out, and the host
    // told why.
    const std::u16string tablePath = FindCompanionFile(path_, u".dbf");
    try {
        table_.Open(tablePath, CSysFile::shareDenyNone, password);
        // Comes after the table is open, because the code page is taken from it.
        SetCodePage(table_.GetCodePage());
    } catch (const CArchiveException& e) {
        table_.Close();
        // A missing table is normal and passes silently. For one that exists, the exception is
        // made anew with the table's path so that the message is about that file.
        if (kernel::PathExists(tablePath))
            AddWarning(openWarning_,
                       u"The attribute table cannot be read: " + CArchiveException(e.Cause(), tablePath).Message());
    } catch (const CException& e) {
        table_.Close();
        if (kernel::PathExists(tablePath))
            AddWarning(openWarning_, u"The attribute table cannot be read: " + e.Message());
    } catch (const std::exception&) {
        table_.Close();
    }
    if (useIndex) {
        try {
            const std::u16string stx = kernel::FindFileNoCase(ChangeFileExtension(path_, u".stx"));
            std::u16string refusal;
            std::chrono::system_clock::time_point stxTime, mainTime;
            // The index is used only if it is at least as new as the main file. If either time
            // cannot be read, the source works without it.
            if (!stx.empty() && GetLastWriteTime(stx, &stxTime) && GetLastWriteTime(path_, &mainTime) &&
                stxTime >= mainTime && index_.Open(stx, &refusal)) {
                // An index built for another number of records belongs to
                // another file: its ids cannot be trusted.
                if (index_.GetRecordCount() != recordCount_) index_.Close();
            }
            if (!refusal.empty()) AddWarning(openWarning_, u"The spatial index cannot be read: " + refusal);
        } catch (const std::exception&) {
            index_.Close();
        }
    }
    try {
        const std::u16string prj = kernel::FindFileNoCase(ChangeFileExtension(path_, u".prj"));
        if (!prj.empty()) {
            ICoordSys* system = nullptr;
            std::u16string refusal;
            if (CreateCoordSysFromFile(prj.c_str(), &system, &refusal) && system) {
                SetCoordSys(system);
                // Gives back the reference that came with the new coordinate system.
                system->Release();
            } else if (!refusal.empty()) {
                AddWarning(openWarning_, u"The projection file cannot be read: " + refusal);
            }
        }
    } catch (const std::exception&) {
    }
}

// Reads the box of every record, so the cost grows with the file. Null shapes, unreadable records
// and boxes that are not finite or are inverted add nothing.
DRect CShpDS::ExtentFromRecords() {
    DRect extent;
    for (int record = 0; record < recordCount_; ++record) {
        DRect bounds;
        if (GetBounds(record, &bounds) && IsUsableBox(bounds)) extent.Union(bounds);
    }
    return extent;
}

int CShpDS::GetExtent(DRect* extent) {
    if (!extent) return 0;
    *extent = extent_;
    return 1;
}

CShapeImpl* CShpDS::CursorShape() {
    if (cursorShape_) {
        // AddRef and Release serve to read the count, as Release returns what remains. An answer
        // of 1 means that only `cursorShape_` holds the shape; with one cursor still using it the
        // answer is 2.
        cursorShape_->AddRef();
        // Still in the hands of a cursor or a caller: the new cursor makes
        // its own.
        if (cursorShape_->Release() != 1) return nullptr;
    } else {
        cursorShape_ = ComPtr<CShapeImpl>(new CShapeImpl());
    }
    return cursorShape_.get();
}

int CShpDS::SearchRect(const DRect& query, IRecset** result) {
    if (!result) return 0;
    *result = nullptr;
    try {
        const DRect& e = extent_;
        // The query must pass the extent on all four sides or equal it. For an extent of 0 to 10
        // both ways, -1 to 11 covers it; 0 to 11 does not and takes the slower paths, since one
        // side only touches.
        const bool covers = (query.xmin < e.xmin && query.xmax > e.xmax && query.ymax > e.ymax && query.ymin < e.ymin) ||
                            query == e;
        IDirectAccess* self = static_cast<IDirectAccess*>(this);
        if (covers) {
            ComPtr<IRecset> all(new CShapeRecset(0, query, self, CursorShape()));
            *result = all.detach();
            return 1;
        }
        if (index_.IsOpen()) {
            ComPtr<CQuickRecset> quick(new CQuickRecset(self, query, CursorShape()));
            // If the index search fails, control falls through to the cursor that tests records
            // against the query.
            if (index_.Search(query, &quick->Bits())) {
                *result = quick.detach();
                return 1;
            }
        }
        ComPtr<IRecset> filtered(new CShapeRecset(1, query, self, CursorShape()));
        *result = filtered.detach();
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CShpDS::SearchRegion(const SearchArgs& args, IRecset** result) {
    return RunRegionSearch(this, static_cast<IDirectAccess*>(this), args, result);
}

// Passing the extent itself meets the equality test in SearchRect, so neither the spatial index
// nor the record filter is used.
int CShpDS::GetAllRecords(IRecset** result) { return SearchRect(extent_, result); }

// The two files are closed in separate blocks so that a failure of one does not keep the other
// open. With the count at 0, SeekRecord refuses every record, so cursors still alive get 0 from
// ReadShape and GetBounds.
void CShpDS::Close() {
    index_.Close();
    table_.Close();
    try {
        if (main_) main_->Close();
    } catch (const std::exception&) {
    }
    try {
        if (recordIndex_) recordIndex_->Close();
    } catch (const std::exception&) {
    }
    recordOffsets_.Clear();
    recordCount_ = 0;
}

// A negative code page is ignored. The table gets the same value as the base class, so field names
// and table contents are decoded alike.
void CShpDS::SetCodePage(int codePage) {
    if (codePage < 0) return;
    CBaseGeoDS::SetCodePage(codePage);
    if (table_.IsOpen()) table_.SetCodePage(codePage);
}

int CShpDS::GetFieldCount() { return table_.IsOpen() ? table_.GetFieldCount() : 0; }

int CShpDS::GetFieldName(int index, IString* name) {
    if (!table_.IsOpen() || index < 0 || index >= table_.GetFieldCount() || !name) return 0;
    // The name is stored as bytes and converted at each call, so a later SetCodePage changes the
    // answer.
    return name->SetTextA(table_.GetField(index).name, GetCodePage());
}

int CShpDS::GetFieldWidth(int index) {
    if (!table_.IsOpen() || index < 0 || index >= table_.GetFieldCount()) return 0;
    return table_.GetField(index).length;
}

int CShpDS::GetFieldDecimals(int index) {
    if (!table_.IsOpen() || index < 0 || index >= table_.GetFieldCount()) return 0;
    return table_.GetField(index).decimals;
}

int CShpDS::GetFieldType(int index) {
    if (!table_.IsOpen() || index < 0 || index >= table_.GetFieldCount()) return 0;
    const XBaseField& field = table_.GetField(index);
    return FieldTypeFromDbfLetter(field.type, field.decimals);
}

// Leaves the main file at the start of the record's header, where ReadShape and GetBounds go on
// reading.
bool CShpDS::SeekRecord(int record) {
    if (record < 0 || record >= recordCount_ || !main_ || !recordIndex_) return false;
    if (!offsetsTried_) {
        // Set before loading, so a failed load is not repeated for each record; from then on
        // single entries are read from the record index.
        offsetsTried_ = true;
        recordOffsets_.Load(*recordIndex_, recordCount_);
    }
    if (recordOffsets_.IsLoaded()) {
        main_->Seek(2 * int64_t{recordOffsets_.WordsAt(record)}, 0);
        return true;
    }
    uint8_t entry[8];
    // Entries are 8 bytes after a 100-byte header: record 3 is at 124. The entry's first number is
    // an offset in 16-bit words, so 50 means byte 100 of the main file.
    recordIndex_->Seek(100 + 8 * int64_t{record}, 0);
    ReadExactly(*recordIndex_, entry, sizeof entry);
    main_->Seek(2 * int64_t{bytes::LoadI32BE(entry)}, 0);
    return true;
}

int CShpDS::ReadShape(int record, IShapeEx* shape) {
    if (!shape) return 0;
    try {
        if (!SeekRecord(record)) return 0;
        return shape->ReadRecord(main_.get());
    } catch (const std::exception&) {
        return 0;
    }
}

int CShpDS::GetAttributes(int record, IShapeAttr** attributes) {
    if (!attributes) return 0;
    *attributes = nullptr;
    if (!table_.IsOpen()) return 0;
    try {
        *attributes = table_.GetRecord(record);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

int CShpDS::GetBounds(int record, DRect* bounds) {
    if (!bounds) return 0;
    try {
        if (!SeekRecord(record)) return 0;
        // Eight bytes of record header, then the shape type.
        uint8_t head[12];
        ReadExactly(*main_, head, sizeof head);
        const int kind = ShpTypeToShapeKind(bytes::LoadI32(head + 8));
        if (kind == ShapeKind::Null) return 0;
        // A point record stores no box, only X and Y, so its bounds are a rectangle without width
        // or height.
        if (kind == ShapeKind::Point) {
            uint8_t xy[16];
            ReadExactly(*main_, xy, sizeof xy);
            const double x = bytes::LoadF64(xy);
            const double y = bytes::LoadF64(xy + 8);
            *bounds = DRect(x, y, x, y);
            return 1;
        }
        uint8_t raw[32];
        ReadExactly(*main_, raw, sizeof raw);
        double box[4];
        for (int i = 0; i < 4; ++i) box[i] = bytes::LoadF64(raw + 8 * i);
        *bounds = RectFromShpBox(box);
        return 1;
    } catch (const std::exception&) {
        return 0;
    }
}

}  // namespace korvel
