/*
 * Finds the character set name in the first bytes of a table or MIF file and maps such names to
 * code pages. ReadMapInfoCharset walks the header line by line, AfterCharsetWord locates the
 * keyword and NameAfter takes the word behind it. The name it returns can be passed to
 * MapInfoCharsetCodePage, which looks it up in a fixed list.
 */
#include "datasources/mapinfo/MapInfoCharset.h"

#include "datasources/files/CSysFile.h"

#include <algorithm>
#include <cctype>

namespace korvel {

namespace {

struct CharsetEntry {
    std::string_view name;
    int codePage;
};

constexpr CharsetEntry kCharsets[] = {
    {"Neutral", -1},          {"ANSI", 0},
    {"ISO8859_1", 28591},     {"ISO8859_2", 28592},       {"ISO8859_3", 28593},
    {"ISO8859_4", 28594},     {"ISO8859_5", 28595},       {"ISO8859_6", 28596},
    {"ISO8859_7", 28597},     {"ISO8859_8", 28598},       {"ISO8859_9", 28599},
    {"PackedEUCJapanese", 51932},
    {"WindowsLatin1", 1252},  {"WindowsLatin2", 1250},    {"WindowsArabic", 1256},
    {"WindowsCyrillic", 1251}, {"WindowsGreek", 1253},    {"WindowsHebrew", 1255},
    {"WindowsTurkish", 1254}, {"WindowsTradChinese", 950}, {"WindowsSimpChinese", 936},
    {"WindowsJapanese", 932}, {"WindowsKorean", 949},
    {"CodePage437", 437},     {"CodePage850", 850},       {"CodePage852", 852},
    {"CodePage855", 855},     {"CodePage857", 857},       {"CodePage860", 860},
    {"CodePage861", 861},     {"CodePage863", 863},       {"CodePage864", 864},
    {"CodePage865", 865},     {"CodePage869", 869},
    // Tables of newer MapInfo versions store their text as UTF-8.
    {"UTF-8", 65001},
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts matter: tolower is undefined for a negative char, which bytes above 127
               // can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// The word after position `at`: a quoted name or the next run of non-blanks.
std::string NameAfter(std::string_view line, size_t at) {
    std::string_view rest = Trim(line.substr(at));
    if (!rest.empty() && rest.front() == '"') {
        rest.remove_prefix(1);
        // Without a closing quote find answers npos, and the rest of the line becomes the name.
        return std::string(rest.substr(0, rest.find('"')));
    }
    size_t end = 0;
    while (end < rest.size() && !std::isspace(static_cast<unsigned char>(rest[end]))) ++end;
    return std::string(rest.substr(0, end));
}

// The position just after the word "charset" in the line, compared without
// regard to case; npos when the line has none.
size_t AfterCharsetWord(std::string_view line) {
    constexpr std::string_view kWord = "charset";
    for (size_t i = 0; i + kWord.size() <= line.size(); ++i) {
        if (!EqualNoCase(line.substr(i, kWord.size()), kWord)) continue;
        // The neighbours must not be letters or digits. In "!charset WindowsLatin1" the match is
        // at 1, the '!' before it is allowed and the answer is 8; "charsets" is passed over.
        const bool startsWord = i == 0 || !std::isalnum(static_cast<unsigned char>(line[i - 1]));
        const size_t end = i + kWord.size();
        const bool endsWord = end == line.size() || !std::isalnum(static_cast<unsigned char>(line[end]));
        if (startsWord && endsWord) return end;
    }
    return std::string_view::npos;
}

}  // namespace

int MapInfoCharsetCodePage(std::string_view name) {
    name = Trim(name);
    for (const CharsetEntry& entry : kCharsets)
        if (EqualNoCase(entry.name, name)) return entry.codePage;
    return 0;
}

std::string ReadMapInfoCharset(std::u16string_view path) {
    // The header sits at the start: a table's lines before its field list,
    // a MIF file's lines before "Data".
    constexpr uint32_t kHeaderBytes = 16384;
    std::string header(kHeaderBytes, '\0');
    try {
        CSysFile file;
        if (!file.Open(path, CSysFile::modeRead | CSysFile::shareDenyNone)) return {};
        // Cut to the bytes actually read, so a short file is not scanned on into the zero padding.
        header.resize(file.Read(header.data(), kHeaderBytes));
    } catch (const std::exception&) {
        return {};
    }
    std::string_view text(header);
    while (!text.empty()) {
        const size_t eol = text.find_first_of("\r\n");
        const std::string_view line = Trim(text.substr(0, eol));
        // A CR LF pair ends the line at the CR; the LF then yields an empty line on the next turn,
        // which matches nothing. Without a line end the remaining text is used up, which ends the
        // loop.
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        // Stopping here keeps the word "charset" in a MIF file's own data from being taken for the
        // header clause.
        if (EqualNoCase(line, "Data")) break;
        const size_t at = AfterCharsetWord(line);
        if (at == std::string_view::npos) continue;
        std::string name = NameAfter(line, at);
        // A keyword with no name behind it does not end the search; later lines are still tried.
        if (!name.empty()) return name;
    }
    return {};
}

}  // namespace korvel
