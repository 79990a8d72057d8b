/*
 * Finds the code page of a dBASE table and tests whether its text is UTF-8. An id is looked up in
 * a fixed table, while ".cpg" text goes through a chain that ends at the first match: exact names,
 * ISO 8859 spellings, prefixed numbers, then plain digits. ReadCpgCodePage feeds the first line of
 * the file beside the table into that chain, and 0 means "no page" throughout. CUtf8Evidence
 * stands apart from this: it gathers its verdict over many calls of Add, and one invalid value
 * settles it for good.
 */
#include "datasources/dbf/DbfCodePage.h"

#include "geometry/common/PathHelpers.h"
#include "platform/kernel/FileSystem.h"

#include <cctype>
#include <string>
#include <utility>

namespace korvel {

namespace {

// Several ids share a page (1, 9 and 11 all give 437), so the table can be read from id to page
// but not back to a single id.
constexpr std::pair<uint8_t, int16_t> kLanguageDrivers[] = {
    {1, 437},    {2, 850},    {3, 1252},   {8, 865},    {9, 437},    {10, 850},   {11, 437},   {13, 437},
    {14, 850},   {15, 437},   {16, 850},   {17, 437},   {18, 850},   {19, 932},   {20, 850},   {21, 437},
    {22, 850},   {23, 865},   {24, 437},   {25, 437},   {26, 850},   {27, 437},   {28, 863},   {29, 850},
    {31, 852},   {34, 852},   {35, 852},   {36, 860},   {37, 850},   {38, 866},   {55, 850},   {64, 852},
    {77, 936},   {78, 949},   {79, 950},   {80, 874},   {87, 1252},  {88, 1252},  {89, 1252},  {100, 852},
    {101, 866},  {102, 865},  {103, 861},  {106, 737},  {107, 857},  {108, 863},  {120, 950},  {121, 949},
    {122, 936},  {123, 932},  {124, 874},  {134, 737},  {135, 852},  {136, 857},  {200, 1250}, {201, 1251},
    {202, 1254}, {203, 1253}, {204, 1257},
};
static_assert(std::size(kLanguageDrivers) == 59);

std::string Upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Leading decimal digits as a number (at most 9 of them); -1 when there are
// none or anything but digits follows.
int WholeNumber(std::string_view text) {
    // Nine digits at most, so the largest result, 999999999, fits an int and the loop needs no
    // overflow check.
    if (text.empty() || text.size() > 9) return -1;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// "ISO-8859-5", "ISO8859-5", "ISO_8859_5", "ISO 8859-5", "8859-5", "88595".
int IsoPartCodePage(std::string_view name) {
    std::string compact;
    for (char c : name)
        if (c != '-' && c != '_' && c != ' ') compact.push_back(c);
    std::string_view rest = compact;
    if (rest.starts_with("ISO")) rest.remove_prefix(3);
    if (!rest.starts_with("8859")) return 0;
    rest.remove_prefix(4);
    const int part = WholeNumber(rest);
    // "ISO_8859-5" is compacted to "ISO88595", leaves "5" after both prefixes and gives 28595. A
    // missing part number or one above 16 gives 0, and the caller tries its next reading.
    return part >= 1 && part <= 16 ? 28590 + part : 0;
}

// "CP1252", "CP-1252", "WINDOWS-1252", "WIN1252", "ANSI 1252", "MS1252",
// "IBM437", "DOS850".
int PrefixedCodePage(std::string_view name) {
    for (std::string_view prefix : {"WINDOWS", "CP", "WIN", "ANSI", "MS", "IBM", "DOS", "OEM"}) {
        if (!name.starts_with(prefix)) continue;
        std::string_view rest = name.substr(prefix.size());
        while (!rest.empty() && (rest.front() == '-' || rest.front() == '_' || rest.front() == ' ')) rest.remove_prefix(1);
        const int page = WholeNumber(rest);
        // A prefix followed by something other than a number does not end the search; the
        // remaining prefixes are still tried.
        if (page > 0) return page;
    }
    return 0;
}

}  // namespace

int CodePageFromLanguageDriver(uint8_t id) {
    for (const auto& [driver, page] : kLanguageDrivers)
        if (driver == id) return page;
    return 0;
}

int CodePageFromCpgText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    if (text.empty()) return 0;
    const std::string name = Upper(text);

    struct Named {
        const char* name;
        int page;
    };
    static constexpr Named kNames[] = {
        {"OEM", 437},         {"ANSI", 1250},      {"SJIS", 932},      {"ISO", 28591},      {"UTF-8", 65001},
        {"UTF8", 65001},      {"UTF_8", 65001},    {"LATIN1", 28591},  {"LATIN-1", 28591},  {"ASCII", 20127},
        {"US-ASCII", 20127},  {"KOI8-R", 20866},   {"KOI8R", 20866},   {"KOI8-U", 21866},   {"KOI8U", 21866},
        {"BIG5", 950},        {"BIG-5", 950},      {"GBK", 936},       {"GB2312", 936},     {"GB18030", 54936},
        {"SHIFT_JIS", 932},   {"SHIFT-JIS", 932},  {"EUC-JP", 51932},  {"EUC-KR", 949},     {"MACINTOSH", 10000},
    };
    // Whole names come first: "ANSI" alone is 1250 here, whereas "ANSI 1252" matches no entry and
    // gets its page from the prefix step.
    for (const Named& n : kNames)
        if (name == n.name) return n.page;
    // This has to precede the plain number below, which would read "88595" as page 88595 instead
    // of 28595.
    if (int page = IsoPartCodePage(name)) return page;
    if (int page = PrefixedCodePage(name)) return page;
    // Anything else is read as a number; text that is none gives 0.
    int value = 0;
    for (char c : name) {
        // Digits count up to the first other character, so "1252 WEST" gives 1252.
        if (c < '0' || c > '9') break;
        // Checked before multiplying: a tenth significant digit gives 0 rather than overflowing
        // the int.
        if (value > 99999999) return 0;
        value = value * 10 + (c - '0');
    }
    return value;
}

int ReadCpgCodePage(std::u16string_view tablePath) {
    const std::u16string cpg = kernel::FindFileNoCase(ChangeFileExtension(tablePath, u".cpg"));
    if (cpg.empty()) return 0;
    // A code page name is short; a large file, a pipe or a device is no ".cpg".
    const auto bytes = kernel::ReadRegularFile(cpg, kMostCodePageFileBytes);
    if (!bytes) return 0;
    std::string_view text = *bytes;
    // A UTF-8 byte order mark would otherwise stick to the name and keep it from matching.
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    const size_t end = text.find_first_of("\r\n");
    if (end != std::string_view::npos) text = text.substr(0, end);
    return CodePageFromCpgText(text);
}

}  // namespace korvel

namespace korvel {

bool HasCpgFile(std::u16string_view tablePath) {
    return !kernel::FindFileNoCase(ChangeFileExtension(tablePath, u".cpg")).empty();
}

// Decodes one value sequence by sequence. Each value is judged alone, so a character cannot
// continue from one call into the next. Once valid_ is false, later calls return without looking
// at their text.
void CUtf8Evidence::Add(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (valid_ && p < end) {
        const unsigned char lead = *p;
        if (lead < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        uint32_t value = 0;
        // Leads 0xC0 and 0xC1 could only start overlong two-byte forms, so they are refused here
        // and the later overlong test covers just lengths 3 and 4.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            value = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            value = lead & 0x0Fu;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            value = lead & 0x07u;
        } else {
            valid_ = false;
            break;
        }
        // A sequence cut off by the end of the value counts as invalid; the test also keeps the
        // loop below inside the text.
        if (end - p < length) {
            valid_ = false;
            break;
        }
        for (int i = 1; i < length; ++i) {
            if ((p[i] & 0xC0u) != 0x80u) {
                valid_ = false;
                break;
            }
            // Each continuation byte adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
            value = (value << 6) | (p[i] & 0x3Fu);
        }
        // The break inside the for loop leaves only that loop, so the outer one has to be left
        // here.
        if (!valid_) break;
        const bool overlong = (length == 3 && value < 0x800) || (length == 4 && value < 0x10000);
        if (overlong || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) {
            valid_ = false;
            break;
        }
        multiByte_ = true;
        p += length;
    }
}

}  // namespace korvel
