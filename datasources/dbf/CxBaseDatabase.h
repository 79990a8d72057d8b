// A dBASE table opened read-only: its field layout, code page and records.
//
// The table is read through a cached (for protected layers, deciphering)
// window. Format errors raise CArchiveException (bad format, no file name).
#ifndef KORVEL_DATASOURCES_DBF_CXBASEDATABASE_H
#define KORVEL_DATASOURCES_DBF_CXBASEDATABASE_H

#include "datasources/files/CSysFile.h"
#include "geometry/IFile.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace korvel {

class CxBaseRecord;

// One field as the table keeps it.
struct XBaseField {
    char name[11] = {};  // NUL-terminated, cut at the first blank
    char type = 'C';     // one of "CNLMGDFP"
    uint16_t offset = 0;  // in the record, after the flag byte
    uint16_t length = 0;
    uint16_t decimals = 0;
};

// One field as the table hands it out.
struct XBaseFieldInfo {
    char name[128] = {};
    char type = 'C';
    uint16_t width = 0;
    uint16_t decimals = 0;
};

class CxBaseDatabase {
public:
    static constexpr int64_t kWindowCapacity = 10240;

    CxBaseDatabase() = default;
    ~CxBaseDatabase();
    CxBaseDatabase(const CxBaseDatabase&) = delete;
    CxBaseDatabase& operator=(const CxBaseDatabase&) = delete;

    // Opens the table at `path` (exactly as given). A non-empty password
    // deciphers it. Raises CNotSupportedException when already open,
    // CArchiveException (bad format) when the file cannot be opened or its
    // header or field descriptors are damaged; the table then stays closed.
    void Open(std::u16string_view path, uint32_t shareFlags, std::u16string_view password);
    // Closes the file and forgets the layout. Never raises.
    void Close() noexcept;
    [[nodiscard]] bool IsOpen() const { return open_; }

    [[nodiscard]] int GetFieldCount() const { return static_cast<int>(fields_.size()); }
    [[nodiscard]] int32_t GetRecordCount() const { return recordCount_; }
    [[nodiscard]] uint16_t GetRecordLength() const { return recordLength_; }
    [[nodiscard]] uint8_t GetVersion() const { return version_; }
    [[nodiscard]] const XBaseField& GetField(int index) const { return fields_[static_cast<size_t>(index)]; }
    void GetFieldInfo(int index, XBaseFieldInfo* info) const;

    [[nodiscard]] int GetCodePage() const { return codePage_; }
    void SetCodePage(int codePage) { codePage_ = codePage; }

    // A new record object with one reference. Raises CNotSupportedException
    // for a number not below the record count and the read errors of the
    // file; the record must be released before the table.
    CxBaseRecord* GetRecord(int32_t record);

    // Reads the whole record `record` into `buffer` (record length bytes).
    // Raises CArchiveException on a short read.
    void ReadRecordBytes(int32_t record, uint8_t* buffer);

private:
    // Whether the text fields of a sample of the records read as UTF-8.
    bool SampleIsUtf8();

    bool open_ = false;
    int codePage_ = 0;
    std::unique_ptr<CSysFile> file_;
    std::unique_ptr<IFile> cached_;
    int64_t openPosition_ = 0;
    int64_t dataStart_ = 0;
    uint16_t recordLength_ = 0;
    int32_t recordCount_ = 0;
    uint8_t version_ = 0;
    std::vector<XBaseField> fields_;
};

}  // namespace korvel

#endif
