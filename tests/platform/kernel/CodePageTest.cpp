/*
 * Checks conversion between code page bytes and UTF-16 in both directions. Two tables pin exact
 * results for single-byte, double-byte and UTF-8 pages, including what malformed input and
 * unmappable characters turn into. The remaining tests cover what a table shows badly: whole-page
 * round trips, input of many thousand bytes, page numbers that are refused, and conversions
 * running in several threads at once.
 */
#include "platform/kernel/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

using namespace korvel::kernel;

namespace {

// The texts are string objects rather than char pointers so that a case can hold an embedded zero;
// such a case must pass its length explicitly, or the literal ends at the zero.
struct DecodeCase {
    int page;
    std::string bytes;
    std::u16string expected;
    const char* why;
};

// Expected text worked out with Python's codecs, an implementation
// independent of the C library's tables.
const DecodeCase kDecodeCases[] = {
    {1252, "\x80 caf\xE9", u"\u20AC caf\u00E9", "euro sign and e acute"},
    {0, "caf\xE9", u"caf\u00E9", "page 0 is 1252"},
    {1252, "\x81\x8D\x8F\x90\x9D", u"\u0081\u008D\u008F\u0090\u009D", "unassigned bytes keep their value"},
    {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\u041F\u0440\u0438\u0432\u0435\u0442", "Cyrillic"},
    {1251, "\x98", u"\u0098", "the one unassigned byte of 1251"},
    {932, "\x93\xFA\x96\x7B\x8C\xEA", u"\u65E5\u672C\u8A9E", "Shift-JIS double bytes"},
    {932, "A\xB1", u"A\uFF71", "half-width katakana"},
    {932, "ab\x93", u"ab\uFFFD", "lead byte cut off at the end"},
    {932, "\x81\x20x", u"\uFFFD x", "lead byte with a bad trail byte"},
    {936, "\xC4\xE3", u"\u4F60", "GBK"},
    {949, "\xC7\xD1", u"\uD55C", "Unified Hangul"},
    {950, "\xA4\xA4", u"\u4E2D", "Big5"},
    {874, "\xA1", u"\u0E01", "Thai"},
    {437, "\x82", u"\u00E9", "DOS Latin US"},
    {850, "\x9B", u"\u00F8", "DOS Latin 1"},
    {866, "\x8F", u"\u041F", "DOS Cyrillic"},
    {28595, "\xBF", u"\u041F", "ISO-8859-5"},
    {10000, "\x8E", u"\u00E9", "Mac Roman"},
    {20127, "a\xE9", u"a\uFFFD", "bytes above 127 are not ASCII"},
    {65001, "\xC3\xA9\xFF", u"\u00E9\uFFFD", "UTF-8 with a stray byte"},
    {1252, std::string("a\0b", 3), std::u16string(u"a\0b", 3), "an embedded zero does not end the text"},
};

TEST(CodePage, DecodesRealPages) {
    for (const auto& c : kDecodeCases) {
        EXPECT_EQ(MultiByteToWide(c.page, c.bytes), c.expected) << c.page << ": " << c.why;
    }
}

// Kept apart from the decode table because encoding loses information: "?" stands for whatever the
// page lacks, so these rows cannot simply be run backwards.
struct EncodeCase {
    int page;
    std::u16string text;
    std::string expected;
    const char* why;
};

// A hex escape takes in every hex digit that follows, so a literal must be split where the next
// letter is one: "\xDF" "e" is two characters, while "\xDFe" would be a single escape too large
// for a char.
const EncodeCase kEncodeCases[] = {
    {1251, u"\u041F\u0440\u0438\u0432\u0435\u0442 \u043C\u0438\u0440", "\xCF\xF0\xE8\xE2\xE5\xF2 \xEC\xE8\xF0", "Cyrillic"},
    {1252, u"Stra\u00DFe \u0416 \u20AC", "Stra\xDF" "e ? \x80", "a character the page lacks becomes ?"},
    {1252, u"\u00E9t\u00E9", "\xE9t\xE9", "no best fit needed"},
    {1252, u"x\U0001F600y", "x?y", "a surrogate pair is one character"},
    {1252, u"x\xD800y", "x?y", "an unpaired surrogate"},
    {1252, u"\u0081", "\x81", "the control from an unassigned byte goes back to it"},
    {1251, u"\u0081", "?", "0x81 is assigned in 1251, so U+0081 has no byte"},
    {932, u"\u65E5\u672C", "\x93\xFA\x96\x7B", "Shift-JIS"},
    {932, u"\u0416\u00E9", "\x84\x47?", "Cyrillic exists in 932, e acute does not"},
    {20127, u"na\u00EFve", "na?ve", "ASCII"},
    {65001, u"\u00E9", "\xC3\xA9", "UTF-8"},
};

TEST(CodePage, EncodesWithQuestionMarks) {
    for (const auto& c : kEncodeCases) {
        EXPECT_EQ(WideToMultiByte(c.page, c.text), c.expected) << c.page << ": " << c.why;
    }
}

TEST(CodePage, EveryByteOfWindowsPagesSurvivesARoundTrip) {
    for (int page : {1250, 1251, 1252, 1254}) {
        std::string all;
        // Starts at 1, which gives 255 bytes, each value once.
        for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
        const std::u16string wide = MultiByteToWide(page, all);
        // These pages are single-byte, so 255 bytes must give 255 UTF-16 units. A wrong count ends
        // the test here, before the comparison of the way back.
        ASSERT_EQ(wide.size(), all.size()) << page;
        EXPECT_EQ(WideToMultiByte(page, wide), all) << page;
    }
}

TEST(CodePage, LongTextIsNeitherCutNorPadded) {
    // Longer than the converter's working buffer, in both directions.
    std::string bytes;
    // Every seventh byte, from the first on, is 0x81 and the others are 0xCF. The period of seven
    // shares no factor with a power of two, so a piece dropped or repeated at such a boundary also
    // disturbs the pattern.
    for (int i = 0; i < 20000; ++i) bytes += (i % 7 == 0) ? '\x81' : '\xCF';
    const std::u16string wide = MultiByteToWide(1251, bytes);
    EXPECT_EQ(wide.size(), bytes.size());
    EXPECT_EQ(WideToMultiByte(1251, wide), bytes);

    std::string japanese;
    // 10000 bytes make 5000 characters. A lead byte parted from its trail byte between two rounds
    // of conversion would show up as a wrong character.
    for (int i = 0; i < 5000; ++i) japanese += "\x93\xFA";
    EXPECT_EQ(MultiByteToWide(932, japanese), std::u16string(5000, u'\u65E5'));
}

TEST(CodePage, UnknownPagesGiveNothing) {
    for (int page : {-1, 12345, 99999, 65000}) {
        EXPECT_FALSE(IsValidCodePage(page)) << page;
        EXPECT_TRUE(MultiByteToWide(page, "abc").empty()) << page;
        EXPECT_TRUE(WideToMultiByte(page, u"abc").empty()) << page;
    }
    // The accepted pages need only be recognised here; not all of them have a conversion case
    // above.
    for (int page : {0, 1, 2, 3, 437, 850, 866, 874, 932, 936, 949, 950, 1250, 1258, 10000, 20127, 20866, 28591,
                     28599, 28605, 51932, 65001}) {
        EXPECT_TRUE(IsValidCodePage(page)) << page;
    }
}

TEST(CodePage, ThreadsConvertAtTheSameTime) {
    // Each thread has its own converters; shared ones would corrupt shift
    // state or crash.
    std::vector<std::thread> threads;
    // Sized before any thread starts and never resized, so each thread can count in its own
    // element without a lock.
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 300; ++i) {
                if (MultiByteToWide(932, "\x93\xFA\x96\x7B") != u"\u65E5\u672C") ++failures[t];
                if (WideToMultiByte(1251, u"\u041F") != "\xCF") ++failures[t];
            }
        });
    }
    // Joining comes before the counts are read; it makes the threads' writes visible here, and a
    // thread destroyed while still joinable would terminate the program.
    for (auto& thread : threads) thread.join();
    for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
