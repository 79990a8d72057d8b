/*
 * Builds, loads and queries a sorted table of forbidden turns. BuildIndex reads the XML through
 * XmlPullParser, turns road ids into record numbers with CSegmentLookup, sorts the records and
 * writes them to the index file. LoadIndex reads such a file back and checks it before replacing
 * records_, which IsTurnAllowed searches by link pair. Building uses records_ as its work area and
 * leaves it empty, so turns are restricted only after a successful LoadIndex. The sort, the order
 * check and the search must share CompareRestrictionKeys.
 */
#include "routing/turns/CTurnRestrictionsImpl.h"

#include "datasources/IRecset.h"
#include "datasources/files/CSysFile.h"
#include "datasources/shape/OpenVectorDataSource.h"
#include "geometry/common/Exceptions.h"
#include "platform/comrt/ComPtr.h"
#include "platform/comrt/WideString.h"
#include "platform/kernel/FileSystem.h"
#include "platform/kernel/SystemError.h"
#include "routing/RoadFields.h"
#include "routing/turns/XmlPullParser.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ext/stdio_filebuf.h>
#include <istream>
#include <unordered_map>

namespace korvel {

namespace {

// Counted in UTF-16 units.
constexpr size_t kMaxErrorLength = 260;

bool IsBlank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

// Reads an integer as "%d" does: blanks skipped, an optional sign, digits;
// whatever follows is left. False when there are no digits.
bool ScanInt(std::u16string_view text, size_t* pos, int64_t* value) {
    size_t i = *pos;
    while (i < text.size() && IsBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    const size_t digits = i;
    int64_t v = 0;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        // The value is held at 2147483648, so a long run of digits cannot overflow int64_t yet
        // still fails the callers' range checks.
        v = std::min<int64_t>(v * 10 + (text[i] - u'0'), INT32_MAX + int64_t(1));
        ++i;
    }
    if (i == digits) return false;
    *value = negative ? -v : v;
    *pos = i;
    return true;
}

// Both ends belong to the window. When on is greater than off it wraps: days 5 to 1 take in 5, 6,
// 0 and 1, but not 3.
bool InsideWindow(int64_t value, int64_t on, int64_t off) {
    return on <= off ? (on <= value && value <= off) : (value >= on || value <= off);
}

std::u16string Limited(std::u16string text) {
    if (text.size() > kMaxErrorLength) text.resize(kMaxErrorLength);
    return text;
}

}  // namespace

// The first two letters decide a name, so "Monday" and "mo" both give 1. Any other text is read as
// a number from 0 to 6.
int8_t ParseDay(std::u16string_view text) {
    if (text.empty()) return -1;
    static constexpr std::u16string_view kDays[7] = {u"su", u"mo", u"tu", u"we", u"th", u"fr", u"sa"};
    if (text.size() >= 2)
        for (int8_t day = 0; day < 7; ++day)
            if (EqualsNoCase(text.substr(0, 2), kDays[day])) return day;
    size_t pos = 0;
    int64_t value = -1;
    if (!ScanInt(text, &pos, &value) || value < 0 || value > 6)
        ThrowGenericErrorFmt(u"XML error: dayOn(dayOff) value is out of range (0-6) or (Sun-Sat)", text);
    return int8_t(value);
}

void ParseTime(std::u16string_view text, int8_t* hour, int8_t* minute) {
    *hour = -1;
    *minute = -1;
    if (text.empty()) return;
    size_t pos = 0;
    int64_t h = -1, m = -1;
    // Each step starts where the one before stopped, and pos++ passes the colon. "8:30" gives 8
    // and 30; "8" fails for want of a colon, "24:00" on the range.
    const bool read = ScanInt(text, &pos, &h) && pos < text.size() && text[pos++] == u':' && ScanInt(text, &pos, &m);
    if (!read || h < 0 || h > 23 || m < 0 || m > 59)
        ThrowGenericErrorFmt(u"XML error: timeOn(timeOff) value is out of range min. (00:00) max. (23:59)", text);
    *hour = int8_t(h);
    *minute = int8_t(m);
}

// Finds a road's record number by its segment id: the first record, in
// record order, whose value equals the id without regard to case. Records
// are read once, as far as the lookups so far needed, and remembered.
class CTurnRestrictionsImpl::CSegmentLookup {
public:
    // The cursor is borrowed: it must outlive the lookup, and nothing else may move it meanwhile,
    // since next_ counts its steps.
    CSegmentLookup(IRecset* cursor, int field) : cursor_(cursor), field_(field) {}

    // Reads on only until the id turns up. With values A, B, A, a search for b reads two records
    // and returns 1; a later search for a gets 0 from seen_ without reading. -1 means an empty id
    // or one found in no record.
    int32_t Find(std::u16string_view id) {
        if (id.empty()) return -1;
        const std::u16string key = ToLower(id);
        if (const auto it = seen_.find(key); it != seen_.end()) return it->second;
        while (!done_) {
            const int moved = started_ ? cursor_->MoveNext() : cursor_->MoveFirst();
            started_ = true;
            if (!moved) {
                done_ = true;
                break;
            }
            // Positions count from 0 and become the link numbers of a restriction; the error text
            // counts from 1.
            const int32_t position = next_++;
            ComPtr<IShapeAttr> attributes;
            std::u16string value;
            if (!cursor_->GetAttributes(attributes.put()) || !ReadFieldText(attributes.get(), field_, &value))
                ThrowGenericErrorNum(u"Cannot access the map file record", position + 1);
            const std::u16string valueKey = ToLower(value);
            // emplace keeps an entry already there, so a repeated id stays with its first record.
            seen_.emplace(valueKey, position);
            if (valueKey == key) return position;
        }
        return -1;
    }

private:
    IRecset* cursor_;
    int field_;
    std::unordered_map<std::u16string, int32_t> seen_;
    int32_t next_ = 0;
    bool started_ = false;
    // Set once the cursor runs out; from then on seen_ alone answers.
    bool done_ = false;
};

// Appends to records_ in document order and stops at the first event that is not a start element,
// without pulling it. A throw leaves the records read so far for BuildIndex to clear.
void CTurnRestrictionsImpl::ReadXml(std::istream& input, CSegmentLookup& segments, IRouteProgress* progress) {
    XmlPullParser parser(input, "XML");
    parser.next_expect(XmlPullParser::StartElement, "TurnRestrictions", XmlPullParser::Complex);
    // A list without any "tr" is a list of no restrictions.
    while (parser.peek() == XmlPullParser::StartElement) {
        parser.next_expect(XmlPullParser::StartElement, "tr", XmlPullParser::Empty);
        SRestriction record;
        const int32_t from = segments.Find(FromUtf8(parser.attribute("from", "")));
        // With from unknown, to is not looked up, which can spare a read through the whole map.
        const int32_t to = from < 0 ? -1 : segments.Find(FromUtf8(parser.attribute("to", "")));
        if (to < 0) {
            // An unknown road passes the whole element over, whatever else
            // it carries.
            parser.attribute_map();
            // attribute_map has marked every attribute handled; without that, this pull would
            // raise "unexpected attribute" for those not read.
            parser.next_expect(XmlPullParser::EndElement, "tr");
            continue;
        }
        record.fromLink = from;
        record.toLink = to;
        // Only the low byte is kept, 257 becoming 1; IsTurnAllowed cuts the asked mode the same
        // way. A missing mode is 0, which matches every mode.
        record.mode = uint8_t(parser.attribute_int("mode", 0) & 0xFF);
        record.dayOn = ParseDay(FromUtf8(parser.attribute("dayOn", "")));
        record.dayOff = ParseDay(FromUtf8(parser.attribute("dayOff", "")));
        ParseTime(FromUtf8(parser.attribute("timeOn", "")), &record.timeOnHour, &record.timeOnMinute);
        ParseTime(FromUtf8(parser.attribute("timeOff", "")), &record.timeOffHour, &record.timeOffMinute);
        // A window needs both ends or neither. ParseTime sets hour and minute together, so the
        // hour alone shows whether a time is given.
        const bool dayHalf = (record.dayOn >= 0) != (record.dayOff >= 0);
        const bool timeHalf = (record.timeOnHour >= 0) != (record.timeOffHour >= 0);
        if (dayHalf || timeHalf) {
            const char* what = timeHalf ? "timeOn(dayOff) is not defined" : "dayOn(dayOff) is not defined";
            char message[160];
            std::snprintf(message, sizeof message, "XML error: %s at line: %d\n", what, int(parser.line()));
            ThrowGenericError(FromUtf8(message));
        }
        // This pull also rejects attributes not read above, so a record is stored only after that
        // check.
        parser.next_expect(XmlPullParser::EndElement, "tr");
        records_.push_back(record);
        if (progress) {
            // Cancelling throws before SaveIndex is reached, so the index file stays as it was.
            if (progress->IsCancelled()) ThrowGenericError(u"Processing aborted");
            progress->Step();
        }
    }
}

// Expects records_ to be sorted already and writes them as they stand.
void CTurnRestrictionsImpl::SaveIndex(std::u16string_view indexFile) {
    kernel::FileError why;
    if (records_.empty()) {
        // Without restrictions there must be no index in force: an earlier
        // one would still forbid its turns. Nothing to load (no file, a
        // dangling link, a folder) already says so; a regular file goes.
        const auto status = kernel::GetFileStatus(indexFile);
        if (!status || status->isDirectory) return;
        if (kernel::RemoveRegularFile(indexFile)) return;
        // EINVAL is taken to mean that the path is no regular file and leads on to the rewrite
        // below; other errors are raised.
        if (errno != EINVAL)
            ThrowGenericErrorFmt(u"Cannot remove the old index",
                                 std::u16string(indexFile) + u": " + kernel::SystemErrorText(errno));
        // A link (or a pipe, a device) is never removed: the file it names
        // gets an index without records, which loads as none.
        const bool emptied = kernel::ReplaceFileWith(
            indexFile,
            [indexFile](int descriptor) {
                return WriteThroughDescriptor(descriptor, indexFile, [](CSysFile& file) {
                    const uint32_t count = 0;
                    file.Write(kTurnIndexMagic, 4);
                    file.Write(&count, 4);
                    return true;
                });
            },
            &why);
        if (!emptied) ThrowGenericErrorFmt(u"Cannot create the file", why.text);
        return;
    }
    const bool saved = kernel::ReplaceFileWith(
        indexFile,
        [this, indexFile](int descriptor) {
            return WriteThroughDescriptor(descriptor, indexFile, [this](CSysFile& file) {
                const uint32_t count = uint32_t(records_.size());
                file.Write(kTurnIndexMagic, 4);
                file.Write(&count, 4);
                // The packed structs go out as they lie in memory, 15 bytes each: two records make
                // a file of 4 + 4 + 30 = 38 bytes.
                file.Write(records_.data(), uint32_t(records_.size() * sizeof(SRestriction)));
                return true;
            });
        },
        &why);
    if (!saved) ThrowGenericErrorFmt(u"Cannot create the file", why.text);
}

// Returns the number of records written, 0 for a list without usable restrictions, or -1 on a
// reported failure, with the reason in error unless that is null. An index loaded earlier into
// this object must be loaded again after a build.
int64_t CTurnRestrictionsImpl::BuildIndex(std::u16string_view mapFile, std::u16string_view segmentIdField,
                                          std::u16string_view xmlFile, std::u16string_view indexFile,
                                          IString* error, IRouteProgress* progress) {
    int64_t result = -1;
    records_.clear();
    auto report = [error](const std::u16string& text) {
        if (error) error->SetText(Limited(text).c_str());
    };
    try {
        ComPtr<IGeoDS> source;
        if (!OpenVectorDataSource(mapFile, u"", source.put(), nullptr))
            ThrowGenericErrorFmt(u"Cannot open the map file", mapFile);
        ComPtr<IRecset> cursor;
        if (!source->GetAllRecords(cursor.put())) ThrowGenericError(u"The map file is empty");
        const int field = FindRoadField(source->GetFieldDesc(), segmentIdField);
        if (field < 0) ThrowGenericError(u"Segment ID field no found");
        kernel::FileError why;
        const int descriptor = kernel::OpenRegularFile(xmlFile, &why);
        if (descriptor < 0) {
            // These two codes keep their own reason; other open failures are reported as file not
            // found.
            if (why.code == EISDIR || why.code == EINVAL) throw FileExceptionFrom(why, xmlFile);
            throw CFileException(CFileException::fileNotFound, -1, xmlFile);
        }
        __gnu_cxx::stdio_filebuf<char> file(descriptor, std::ios::in | std::ios::binary);  // closes it
        std::istream input(&file);
        CSegmentLookup segments(cursor.get(), field);
        ReadXml(input, segments, progress);
        // LoadIndex refuses a file out of key order. Records for the same link pair keep their XML
        // order.
        std::stable_sort(records_.begin(), records_.end(), [](const SRestriction& a, const SRestriction& b) {
            return CompareRestrictionKeys(a, b) < 0;
        });
        SaveIndex(indexFile);
        // Set last, so that an exception from any step above leaves -1.
        result = int64_t(records_.size());
    } catch (const XmlParsingError& e) {
        report(FromUtf8(e.what()));
    } catch (const CException& e) {
        report(e.Message());
    } catch (const std::bad_alloc&) {
        report(CMemoryException().Message());
    }
    // A failure leaves an earlier index as it was.
    records_.clear();
    return result;
}

// Returns 1 when the file's records are now in force and 0 otherwise; exceptions from reading end
// in the handler below.
int CTurnRestrictionsImpl::LoadIndex(std::u16string_view indexFile) {
    try {
        CSysFile file;
        if (!file.Open(indexFile, CSysFile::modeRead | CSysFile::shareDenyWrite)) return 0;
        char magic[4] = {};
        if (file.Read(magic, 4) != 4 || std::memcmp(magic, kTurnIndexMagic, 4) != 0) return 0;
        uint32_t count = 0;
        if (file.Read(&count, 4) != 4) throw CArchiveException(CArchiveException::endOfFile, indexFile);
        // Thrown rather than returned, so that the handler empties records_.
        if (count == 0) throw CUserException();
        // The count must fit the file before it sizes anything.
        const auto length = file.GetRegularFileLength();
        // The header takes 8 bytes. A count of 2 needs 30 more, so a file known to be shorter than
        // 38 is refused before memory is set aside. Without a known length, the short read below
        // catches it.
        if (length && int64_t(count) * int64_t(sizeof(SRestriction)) > *length - 8)
            throw CArchiveException(CArchiveException::endOfFile, indexFile);
        std::vector<SRestriction> records(count);
        const uint64_t bytes = uint64_t(count) * sizeof(SRestriction);
        // The size is passed as 32 bits, hence the limit before the cast.
        if (bytes > UINT32_MAX || file.Read(records.data(), uint32_t(bytes)) != bytes)
            throw CArchiveException(CArchiveException::endOfFile, indexFile);
        // Lookups are binary searches: an index out of order would answer
        // wrongly, so it is refused as damaged.
        for (size_t i = 1; i < records.size(); ++i)
            if (CompareRestrictionKeys(records[i - 1], records[i]) > 0)
                throw CArchiveException(CArchiveException::badFormat, indexFile);
        records_ = std::move(records);
        return 1;
    } catch (...) {
        records_.clear();
        return 0;
    }
}

// Returns 0 for a forbidden turn and 1 for an allowed one. A single record that applies is enough
// to forbid.
int CTurnRestrictionsImpl::IsTurnAllowed(int32_t fromLink, int32_t toLink, const SRouteOptions& options) {
    if (records_.empty()) return 1;
    SRestriction key;
    key.fromLink = fromLink;
    key.toLink = toLink;
    // Only the two link numbers are compared, so the other fields of key can keep their defaults
    // and the range holds every record for this pair.
    const auto [first, last] =
        std::equal_range(records_.begin(), records_.end(), key, [](const SRestriction& a, const SRestriction& b) {
            return CompareRestrictionKeys(a, b) < 0;
        });
    const uint8_t mode = uint8_t(options.transportationMode & 0xFF);
    for (auto it = first; it != last; ++it) {
        const SRestriction& r = *it;
        if (r.mode != 0 && r.mode != mode) continue;
        // A window is tested only when both the query and the record give it; a negative weekday
        // or hour in the options counts as not given.
        const bool dayCheck = options.weekday >= 0 && r.dayOn >= 0 && r.dayOff >= 0;
        const bool timeCheck = options.hour >= 0 && r.timeOnHour >= 0 && r.timeOffHour >= 0;
        // With nothing to test, the record forbids outright. That covers a record without windows
        // and one whose windows the query gives no day or time for.
        if (!dayCheck && !timeCheck) return 0;
        bool inside = true;
        if (dayCheck) inside = InsideWindow(options.weekday, r.dayOn, r.dayOff);
        if (timeCheck) {
            // Times are compared as seconds of the day. A window from 22:00 to 6:00 is 79200 to
            // 21600 and wraps: 23:15 is 83700 and lies inside, 12:00 is 43200 and lies outside.
            const int64_t now = (int64_t(options.hour) * 60 + options.minute) * 60;
            const int64_t on = (int64_t(r.timeOnHour) * 60 + r.timeOnMinute) * 60;
            const int64_t off = (int64_t(r.timeOffHour) * 60 + r.timeOffMinute) * 60;
            // Where both windows are tested, both must hold: Monday to Friday, 7:00 to 9:00, does
            // not forbid the turn on Saturday at 8:00.
            inside = inside && InsideWindow(now, on, off);
        }
        if (inside) return 0;
    }
    return 1;
}

}  // namespace korvel
