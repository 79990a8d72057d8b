/*
 * Checks how one section of an ini file is read into a single string of entries, each closed by a
 * zero, with one more zero ending the list. Each test writes small files into its own temporary
 * folder and reads them back through GetPrivateProfileSection. They cover the parsing rules, the
 * file encodings, the cut at a given capacity and paths that cannot be read.
 */
#include "platform/kernel/ProfileSection.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

using namespace korvel::kernel;
using korvel::testsupport::TempFolder;

namespace {

// The zero-separated list as readable text: "a=1|b=2|" for u"a=1\0b=2\0\0".
std::string Show(const std::u16string& list) {
    // Characters from 0x80 up become '#', so the result stays plain ASCII.
    std::string out;
    for (char16_t c : list) out += c == u'\0' ? '|' : (c < 0x80 ? static_cast<char>(c) : '#');
    return out;
}

struct Case {
    const char* why;
    std::string file;
    std::u16string section;
    std::string expected;
};

// A filled list ends in "||": the last entry's own zero, then the list's. A missing section and
// one without entries both give an empty string with no zeros at all.
const Case kCases[] = {
    {"plain entries", "[RoadClasses]\n1=60\n2=50\nmotorway=120\n", u"RoadClasses", "1=60|2=50|motorway=120||"},
    {"section name without regard to case", "[RoadClasses]\na=1\n", u"roadCLASSES", "a=1||"},
    {"blanks around key, value and line", "[s]\n  key  =  some value \t\n", u"s", "key=some value||"},
    {"blanks inside the brackets", "[ s ]\na=1\n", u"s", "a=1||"},
    {"comments and blank lines skipped", "[s]\n; note=x\n\n  ;x\na=1\n", u"s", "a=1||"},
    {"a line without = is kept", "[s]\nlonely\na=1\n", u"s", "lonely|a=1||"},
    {"later = belong to the value", "[s]\na = b = c\n", u"s", "a=b = c||"},
    {"stops at the next section", "[s]\na=1\n[t]\nb=2\n", u"s", "a=1||"},
    {"the second of two sections", "[s]\na=1\n[t]\nb=2\n", u"t", "b=2||"},
    {"the first of two same-named sections", "[s]\na=1\n[S]\nb=2\n", u"s", "a=1||"},
    {"entries before any section belong to none", "a=1\n[s]\nb=2\n", u"s", "b=2||"},
    {"CR LF and lone CR line ends", "[s]\r\na=1\r\nb=2\rc=3", u"s", "a=1|b=2|c=3||"},
    {"missing section", "[s]\na=1\n", u"x", ""},
    {"empty section", "[s]\n[t]\na=1\n", u"s", ""},
    {"only comments", "[s]\n;a=1\n", u"s", ""},
    {"a zero byte ends a line", std::string("[s]\na=1\0b=2\n", 12), u"s", "a=1|b=2||"},
    {"text after the bracket ignored", "[s] trailing\na=1\n", u"s", "a=1||"},
};

TEST(ProfileSection, ParsesLikeTheWindowsCall) {
    TempFolder folder;
    for (const auto& c : kCases) {
        folder.Write("t.ini", c.file);
        EXPECT_EQ(Show(GetPrivateProfileSection(c.section, folder.Wide("t.ini"), 64000)), c.expected) << c.why;
    }
}

TEST(ProfileSection, ReadsEncodings) {
    TempFolder folder;
    const std::u16string wanted = u"name=\u00E9t\u00E9";
    const std::u16string expected = wanted + std::u16string(2, u'\0');
    folder.Write("utf8.ini", "[s]\nname=\xC3\xA9t\xC3\xA9\n");
    folder.Write("bom.ini", "\xEF\xBB\xBF[s]\nname=\xC3\xA9t\xC3\xA9\n");
    // A lone 0xE9 is not valid UTF-8, so this file has to be read in the single-byte code page,
    // where it is the same accented e.
    folder.Write("ansi.ini", "[s]\nname=\xE9t\xE9\n");
    std::string utf16 = "\xFF\xFE";
    for (char16_t c : std::u16string(u"[s]\r\nname=\u00E9t\u00E9\r\n")) {
        // The low byte goes first, to match the FF FE mark: U+00E9 becomes E9 00.
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    folder.Write("utf16.ini", utf16);
    for (const char* name : {"utf8.ini", "bom.ini", "ansi.ini", "utf16.ini"})
        EXPECT_EQ(GetPrivateProfileSection(u"s", folder.Wide(name), 64000), expected) << name;
}

// The capacity counts both closing zeros. The full list needs 5+1+5+1+1 = 13; with 12, ten
// characters stay and two zeros follow, giving "abc=1|def=||". A cut may fall inside an entry.
// Below 2 the zeros do not fit, and nothing is returned.
TEST(ProfileSection, TruncatesAtCapacityWithTwoZeros) {
    TempFolder folder;
    folder.Write("t.ini", "[s]\nabc=1\ndef=2\n");
    struct {
        size_t capacity;
        std::string expected;
    } cases[] = {
        {12, "abc=1|def=||"},  // the full list needs 13
        {13, "abc=1|def=2||"},
        {20, "abc=1|def=2||"},
        {8, "abc=1|||"},
        {6, "abc=||"},
        {2, "||"},
        {1, ""},
        {0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Show(GetPrivateProfileSection(u"s", folder.Wide("t.ini"), c.capacity)), c.expected) << c.capacity;
}

TEST(ProfileSection, MissingFileGivesNothing) {
    TempFolder folder;
    EXPECT_TRUE(GetPrivateProfileSection(u"s", folder.Wide("none.ini"), 64000).empty());
    // Wide() without a name gives the path of the folder itself.
    EXPECT_TRUE(GetPrivateProfileSection(u"s", folder.Wide(), 64000).empty()) << "a folder is not a file";
}

}  // namespace
