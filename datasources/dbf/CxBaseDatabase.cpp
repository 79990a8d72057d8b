#include "datasources/dbf/CxBaseDatabase.h"

#include "datasources/dbf/CxBaseRecord.h"
#include "datasources/dbf/DbfCodePage.h"
#include "datasources/files/CCachedFile.h"
#include "datasources/files/CEncCachedFile.h"
#include "geometry/common/Exceptions.h"
#include "geometry/shape/Bytes.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

namespace korvel {

namespace {

[[noreturn]] void BadFormat() { throw CArchiveException(CArchiveException::badFormat); }

void ReadExactly(IFile* file, void* buffer, uint32_t count) {
    if (file->Read(buffer, count) != count) BadFormat();
}

constexpr std::string_view kFieldTypes = "CNLMGDFP";
constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;

}  // namespace

CxBaseDatabase::~CxBaseDatabase() { Close(); }

void CxBaseDatabase::Open(std::u16string_view path, uint32_t shareFlags, std::u16string_view password) {
    if (open_) throw CNotSupportedException();
    try {
        file_ = std::make_unique<CSysFile>();
        CFileException error;
        if (!file_->Open(path, CSysFile::modeRead | (shareFlags & 0x70u), &error)) {
            // What the file is (a folder, a pipe, a device) is worth telling.
            if (error.OsError() == EISDIR || error.OsError() == EINVAL) throw error;
            BadFormat();
        }
        if (password.empty())
            cached_ = std::make_unique<CCachedFile>(file_.get(), kWindowCapacity);
        else
            cached_ = std::make_unique<CEncCachedFile>(file_.get(), kWindowCapacity, password);

        openPosition_ = 0;
        cached_->Seek(openPosition_, 0);
        uint8_t header[kHeaderSize];
        ReadExactly(cached_.get(), header, sizeof header);
        version_ = header[0];
        recordCount_ = bytes::LoadI32(header + 4);
        uint16_t headerLength;
        std::memcpy(&headerLength, header + 8, 2);
        uint16_t declaredRecordLength;
        std::memcpy(&declaredRecordLength, header + 10, 2);
        const uint8_t languageDriver = header[29];

        // A header too short for one descriptor and its terminator holds no
        // field; computing the count from it would wrap to millions.
        if (recordCount_ < 0 || headerLength < kHeaderSize + kDescriptorSize + 1) BadFormat();
        const size_t fieldCount = (headerLength - kHeaderSize - 1) / kDescriptorSize;
        dataStart_ = openPosition_ + static_cast<int64_t>(kHeaderSize + 1 + kDescriptorSize * fieldCount);

        fields_.clear();
        fields_.reserve(fieldCount);
        uint32_t offset = 1;
        for (size_t i = 0; i < fieldCount; ++i) {
            uint8_t d[kDescriptorSize];
            ReadExactly(cached_.get(), d, sizeof d);
            const void* zero = std::memchr(d, 0, 11);
            if (!zero) BadFormat();
            if (kFieldTypes.find(static_cast<char>(d[11])) == std::string_view::npos || d[11] == 0) BadFormat();
            if (offset > 0xFFFF) BadFormat();
            XBaseField field;
            const size_t nameLength = static_cast<const uint8_t*>(zero) - d;
            std::memcpy(field.name, d, nameLength);
            // The name ends at its first blank.
            if (char* blank = static_cast<char*>(std::memchr(field.name, ' ', nameLength))) *blank = '\0';
            field.type = static_cast<char>(d[11]);
            field.offset = static_cast<uint16_t>(offset);
            field.length = d[16];
            field.decimals = d[17];
            offset += field.length;
            fields_.push_back(field);
        }
        if (offset >= 0x10000) BadFormat();
        // Records are read with the length the fields add up to. When that
        // is more than the writer's own record length, the fields overlap
        // the next record and every value read would be a mix of two:
        // such a table is damaged.
        if (offset > declaredRecordLength) BadFormat();
        uint8_t terminator = 0;
        ReadExactly(cached_.get(), &terminator, 1);
        if (terminator != 0x0D) BadFormat();
        recordLength_ = static_cast<uint16_t>(offset);
        // Records start at the header length. Writers that pad the header
        // after its terminator say so there; reading right after the
        // terminator would shift every field of every record.
        if (headerLength > dataStart_ - openPosition_) dataStart_ = openPosition_ + headerLength;

        if (const int page = CodePageFromLanguageDriver(languageDriver)) codePage_ = page;
        if (const int page = ReadCpgCodePage(path); page > 0) codePage_ = page;
        // Current GIS software writes UTF-8 with driver id 0 and often no
        // ".cpg"; read as code page 1252 its accented letters would come out
        // as two or three characters each, and searches would miss them.
        if (languageDriver == 0 && codePage_ == 0 && !HasCpgFile(path) && SampleIsUtf8()) codePage_ = 65001;
        open_ = true;
    } catch (...) {
        Close();
        throw;
    }
}

bool CxBaseDatabase::SampleIsUtf8() {
    // At most this many records, spread evenly over the table, so that a
    // large table opens as fast as a small one.
    constexpr int32_t kSampleRecords = 1000;
    std::vector<const XBaseField*> textFields;
    for (const XBaseField& field : fields_)
        if (field.type == 'C') textFields.push_back(&field);
    if (textFields.empty() || recordCount_ == 0 || recordLength_ == 0) return false;
    const int32_t samples = std::min(recordCount_, kSampleRecords);
    std::vector<uint8_t> record(recordLength_);
    CUtf8Evidence evidence;
    for (int32_t i = 0; i < samples && evidence.Undecided(); ++i) {
        const int64_t n = static_cast<int64_t>(i) * recordCount_ / samples;
        // A table cut short or unreadable still opens; its sample ends where
        // reading ends, and reading its records reports the fault.
        try {
            cached_->Seek(dataStart_ + n * recordLength_, 0);
            if (cached_->Read(record.data(), recordLength_) != recordLength_) break;
        } catch (...) {
            break;
        }
        for (const XBaseField* field : textFields)
            evidence.Add(std::string_view(reinterpret_cast<const char*>(record.data()) + field->offset, field->length));
    }
    return evidence.IsUtf8();
}

void CxBaseDatabase::Close() noexcept {
    if (file_ && file_->IsOpen()) {
        try {
            file_->Close();
        } catch (...) {
            file_->Abort();
        }
    }
    cached_.reset();
    file_.reset();
    fields_.clear();
    open_ = false;
    codePage_ = 0;
    recordLength_ = 0;
    recordCount_ = 0;
    dataStart_ = 0;
}

void CxBaseDatabase::GetFieldInfo(int index, XBaseFieldInfo* info) const {
    const XBaseField& field = GetField(index);
    *info = XBaseFieldInfo();
    std::memcpy(info->name, field.name, sizeof field.name);
    info->type = field.type;
    info->width = field.length;
    info->decimals = field.decimals;
}

CxBaseRecord* CxBaseDatabase::GetRecord(int32_t record) {
    if (!open_ || static_cast<uint32_t>(record) >= static_cast<uint32_t>(recordCount_)) throw CNotSupportedException();
    auto created = std::make_unique<CxBaseRecord>(this, record);
    CxBaseRecord* result = created.release();
    result->AddRef();
    return result;
}

void CxBaseDatabase::ReadRecordBytes(int32_t record, uint8_t* buffer) {
    if (!open_) throw CNotSupportedException();
    cached_->Seek(dataStart_ + static_cast<int64_t>(record) * recordLength_, 0);
    ReadExactly(cached_.get(), buffer, recordLength_);
}

}  // namespace korvel
