// Where the code page of a dBASE table comes from: the language driver id of
// its header, and the ".cpg" file beside it, which wins when it names a page.
#ifndef KORVEL_DATASOURCES_DBF_DBFCODEPAGE_H
#define KORVEL_DATASOURCES_DBF_DBFCODEPAGE_H

#include <cstdint>
#include <string_view>

namespace korvel {

// The code page of a language driver id; 0 for id 0 and ids not known.
[[nodiscard]] int CodePageFromLanguageDriver(uint8_t id);

// The code page a ".cpg" line names, compared without regard to case and
// trimmed of blanks: "OEM" 437, "ANSI" 1250, "SJIS" 932, "ISO" 28591,
// "UTF-8" 65001, the names real files carry ("UTF8", "ISO-8859-n" and its
// spellings, "LATIN1", "CP1252", "WINDOWS-1252", "ANSI 1252", "ASCII",
// "KOI8-R", "BIG5", "GBK", "SHIFT_JIS", ...), or a decimal number. 0 when the
// text names nothing.
[[nodiscard]] int CodePageFromCpgText(std::string_view text);

// A code page name is short: a larger ".cpg" is no such file.
inline constexpr int64_t kMostCodePageFileBytes = 4096;

// The code page named by the ".cpg" beside `tablePath` (found whatever its
// letter case); 0 when there is none, it cannot be read or names nothing.
[[nodiscard]] int ReadCpgCodePage(std::u16string_view tablePath);

// Whether a ".cpg" file lies beside `tablePath` (whatever its letter case),
// even one that names no code page.
[[nodiscard]] bool HasCpgFile(std::u16string_view tablePath);

// Tallies the text of a table's records to tell UTF-8 from a single-byte
// code page: text is taken for UTF-8 when every value added is valid UTF-8
// (no overlong forms, surrogates or values above U+10FFFF) and at least one
// holds a multi-byte sequence. Pure ASCII proves nothing either way.
class CUtf8Evidence {
public:
    void Add(std::string_view text);
    [[nodiscard]] bool IsUtf8() const { return valid_ && multiByte_; }
    // False once a value was not UTF-8: further values cannot change that.
    [[nodiscard]] bool Undecided() const { return valid_; }

private:
    bool valid_ = true;
    bool multiByte_ = false;
};

}  // namespace korvel

#endif
