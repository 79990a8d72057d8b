// The rewriting of field names into f(k) and the wildcard matching behind
// LIKE, as case tables; the matcher is also checked against the original
// recursive algorithm over every short text and pattern.
#include "datasources/expression/TranslateExpression.h"
#include "datasources/expression/WildcardMatch.h"
#include "tests/datasources/expression/RecordFixture.h"

#include <functional>
#include <string>

namespace korvel {
namespace {

using namespace testsupport;

// Checks the two text steps behind expressions: TranslateExpression, which turns field names into
// f(k), and WildcardMatch. The translation tests share a fixture record whose order of fields
// fixes every expected k. The matcher is tested first against a table of hand-picked cases, then
// against a simple recursive matcher on all short inputs, and last on long inputs that the
// recursive one could not finish.
struct Translation {
    const char16_t* text;
    const char16_t* expected;
    const char* why;
};

// Holds a record whose fields have names but empty values, since translating needs only the names.
// The order of adding gives the indices the tests expect: ID is 0, AREA 1, AND 2, NAME 3, LEN 4,
// up to ID_2 at 10. A new name belongs at the end, or the expected texts shift.
class Translate : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char16_t* name : {u"ID", u"AREA", u"AND", u"NAME", u"LEN", u"\u0413\u043E\u0440\u043E\u0434",
                                     u"\u540D\u524D", u"\u00C4rea", u"dup", u"DUP", u"ID_2"})
            fields.Add(name, TypedValue(VT_EMPTY));
    }
    FakeRecord fields;
};

// Compares the whole output, so blanks, quotes and operators must come through unchanged too. In
// the case with AND and LEN, the operator And also matches field 2 and becomes f(2), and LEN(NAME)
// becomes f(4)(f(3)): the lookup knows no keywords.
TEST_F(Translate, RewritesFieldNamesAndLeavesTheRest) {
    const Translation cases[] = {
        {u"NAME = \"Wake\"", u"f(3) = \"Wake\"", "a field compared with a text"},
        {u"NAME = \"NAME and AREA\"", u"f(3) = \"NAME and AREA\"", "quoted text is never translated"},
        {u"name = \"x\" Or Name = \"y\"", u"f(3) = \"x\" Or f(3) = \"y\"", "field names match without regard to case"},
        {u"LIKE(NAME, \"W*\")", u"f.Like(f(3), \"W*\")", "LIKE( becomes f.Like("},
        {u"like(NAME, \"W*\")", u"f.Like(f(3), \"W*\")", "in any case"},
        {u"LIKE (NAME, \"W*\")", u"LIKE (f(3), \"W*\")", "not with a blank before the bracket"},
        {u"FeatureID > 10", u"f(999999) > 10", "the feature id"},
        {u"AND > 1 And LEN(NAME) > 2", u"f(2) > 1 f(2) f(4)(f(3)) > 2", "fields named like keywords still win"},
        {u"\u0413\u043E\u0440\u043E\u0434 > 5", u"f(5) > 5", "Cyrillic field names"},
        {u"\u540D\u524D = \"x\"", u"f(6) = \"x\"", "CJK field names"},
        {u"\u00C4REA < 1", u"f(7) < 1", "Latin-1 names, folded beyond ASCII"},
        {u"\u0413\u043E\u0440\u043E\u0434X > 5", u"\u0413\u043E\u0440\u043E\u0434X > 5",
         "a name runs over every unit from U+0080 up"},
        {u"DUP + dup", u"f(8) + f(8)", "the first of two equal names wins"},
        {u"ID_2 = ID", u"f(10) = f(0)", "a name runs over letters, digits and _"},
        {u"1.5 + AREA", u"1.5 + f(1)", "numbers pass as names that match no field"},
        {u"NAME\"x\"", u"NAME\"x\"", "a name glued to a following quote is kept"},
        {u"\"x\"NAME", u"\"x\"NAME", "a name glued to a preceding quote is kept"},
        {u"'NAME", u"'NAME", "an apostrophe before the name keeps it"},
        {u"NAME' remark", u"NAME' remark", "an apostrophe after the name keeps it"},
        {u"\"open NAME", u"\"open NAME", "text ending inside quotes is copied"},
        {u"Other + 1", u"Other + 1", "unknown names stay for the compiler to refuse"},
        {u"", u"", "nothing"},
    };
    for (const auto& c : cases) EXPECT_EQ(TranslateExpression(&fields, c.text), c.expected) << c.why;
}

// FeatureId is a fallback: a field of that name is found first, here at index 1, and only a record
// without one gives kFeatureIdField. An empty or unknown name and a null record all give -1, and
// translating with a null record returns the text as it was.
TEST_F(Translate, FeatureIdYieldsToARealField) {
    FakeRecord withId;
    withId.Add(u"A", TypedValue(VT_EMPTY)).Add(u"FEATUREID", TypedValue(VT_EMPTY));
    EXPECT_EQ(TranslateExpression(&withId, u"featureid > 10"), u"f(1) > 10");
    EXPECT_EQ(LookUpField(&withId, u"FeatureId"), 1);
    EXPECT_EQ(LookUpField(&fields, u"FeatureId"), kFeatureIdField);
    EXPECT_EQ(LookUpField(&fields, u""), -1);
    EXPECT_EQ(LookUpField(&fields, u"nope"), -1);
    EXPECT_EQ(LookUpField(nullptr, u"NAME"), -1);
    EXPECT_EQ(TranslateExpression(nullptr, u"NAME > 1"), u"NAME > 1");
}

TEST_F(Translate, FieldNamesAreReadOncePerTranslation) {
    // Four names over eleven fields must cost eleven reads, not a new pass over the fields for
    // each name.
    fields.nameReads = 0;
    TranslateExpression(&fields, u"NAME + NAME + NAME + AREA");
    EXPECT_EQ(fields.nameReads, fields.GetFieldCount());
}

// The original matcher, kept as the oracle of results.
bool OriginalMatch(const char16_t* t, const char16_t* p) {
    while (*t) {
        if (!*p) return false;
        if (*p == u'?') {
            ++t, ++p;
            continue;
        }
        if (*p == u'*') {
            // A star that ends the pattern takes all the remaining text, so no recursion is
            // needed.
            if (!p[1]) return true;
            // Tries the rest of the pattern at each remaining unit but not at the end of the text.
            // So in "abc" ~ "ab**" the first star leaves "c" to the second and it matches.
            for (const char16_t* s = t; *s; ++s)
                if (OriginalMatch(s, p + 1)) return true;
            return false;
        }
        if (ToLowerUnit(*p) != ToLowerUnit(*t)) return false;
        ++t, ++p;
    }
    // With the text used up, only an empty rest or one final star matches: "ab" ~ "ab*" is true,
    // "ab" ~ "ab**" is false.
    return !*p || (p[0] == u'*' && !p[1]);
}

TEST(WildcardMatch, CaseTable) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        bool expected;
    };
    // "abcbc" ~ "a*bc" needs a second try: the first "bc" leaves text over, so the star must
    // stretch to the last one.
    const Case cases[] = {
        {u"abc", u"A?C", true},     {u"abc", u"ab", false},   {u"ab", u"ab*", true},
        {u"ab", u"ab**", false},    {u"abc", u"ab**", true},  {u"", u"*", true},
        {u"", u"", true},           {u"", u"**", false},      {u"", u"?", false},
        {u"a", u"", false},         {u"abc", u"*", true},     {u"abc", u"*c", true},
        {u"abc", u"*b", false},     {u"abcbc", u"a*bc", true}, {u"abc", u"a**c", true},
        {u"aXbXc", u"*x*x*", true}, {u"abc", u"a?", false},   {u"\u00C4b", u"\u00E4B", true},
        {u"\u0416x", u"\u0436?", true}, {u"a*b", u"a?b", true}, {u"Wake", u"w?KE", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern), c.expected) << ToUtf8(c.text) << " ~ " << ToUtf8(c.pattern);
    // A null text or pattern matches nothing, not even with "*".
    EXPECT_FALSE(WildcardMatch(nullptr, u"*"));
    EXPECT_FALSE(WildcardMatch(u"a", nullptr));
}

// Every text over {a, b} up to 6 characters against every pattern over
// {a, B, ?, *} up to 5: the same answers as the original.
TEST(WildcardMatch, AgreesWithTheOriginalOnEveryShortInput) {
    std::vector<std::u16string> texts, patterns;
    // Adds the prefix itself before extending it, so the empty string and all shorter ones are
    // included. It is a std::function because the lambda calls itself by name.
    const std::function<void(std::vector<std::u16string>&, const std::u16string&, std::u16string_view, size_t)> grow =
        [&](std::vector<std::u16string>& out, const std::u16string& prefix, std::u16string_view alphabet,
            size_t left) {
            out.push_back(prefix);
            if (left == 0) return;
            for (char16_t c : alphabet) grow(out, prefix + c, alphabet, left - 1);
        };
    // Gives 127 texts and 1365 patterns, about 173,000 pairs. The capital B against a lower-case b
    // brings case folding into the comparison.
    grow(texts, u"", u"ab", 6);
    grow(patterns, u"", u"aB?*", 5);
    // Every mismatch is counted, but only the first five are printed, so a broken matcher does not
    // flood the log.
    int disagreements = 0;
    for (const auto& p : patterns)
        for (const auto& t : texts)
            if (WildcardMatch(t.c_str(), p.c_str()) != OriginalMatch(t.c_str(), p.c_str()) && ++disagreements <= 5)
                ADD_FAILURE() << ToUtf8(t) << " ~ " << ToUtf8(p);
    EXPECT_EQ(disagreements, 0);
}

// The original tried every split for every star: this pair takes it about
// C(400, 15) steps; the matcher answers at once.
TEST(WildcardMatch, ManyStarsOverLongTextsFinish) {
    const std::u16string text(400, u'a');
    std::u16string pattern;
    for (int i = 0; i < 15; ++i) pattern += u"*a";
    // The text has no b, so a matcher that backtracks over every star would try all the splits
    // before giving up.
    EXPECT_FALSE(WildcardMatch(text.c_str(), (pattern + u"*b").c_str()));
    EXPECT_TRUE(WildcardMatch((text + u"b").c_str(), (pattern + u"*b").c_str()));
    EXPECT_FALSE(WildcardMatch(text.c_str(), (pattern + u"?*b?").c_str()));
    // The fifteen "*a" can be met early in the text, which leaves units for the double star; with
    // no text left it would fail.
    EXPECT_TRUE(WildcardMatch(text.c_str(), (pattern + u"**").c_str()));
}

}  // namespace
}  // namespace korvel
