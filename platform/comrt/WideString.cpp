/*
 * Converts text between UTF-16 and UTF-8 and folds, compares and trims UTF-16 text. The two
 * converters replace malformed input with U+FFFD and carry on, so they report no error. Case work
 * is done one UTF-16 unit at a time through ToLowerUnit and ToUpperUnit, which keeps the length of
 * the text; beyond ASCII both depend on one locale object that is created on first use and shared
 * from then on.
 */
#include "platform/comrt/WideString.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

namespace korvel {

namespace {

// Case mapping beyond ASCII needs a Unicode locale; the process locale is
// left alone (numbers are always read and written in the C locale).
locale_t UnicodeLocale() {
    // Created once, on first use, and kept for the life of the process. Null when the system lacks
    // this locale; case mapping then covers ASCII only.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l;
    }();
    return locale;
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

std::u16string FromUtf8(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0;
        size_t extra = 0;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            cp = b & 0x1F;
            extra = 1;
        } else if ((b & 0xF0) == 0xE0) {
            cp = b & 0x0F;
            extra = 2;
        } else if ((b & 0xF8) == 0xF0) {
            cp = b & 0x07;
            extra = 3;
        } else {
            // A stray continuation byte, or a lead byte of F8 and above, cannot start a sequence.
            out += u'\uFFFD';
            ++i;
            continue;
        }
        // The last byte of the sequence must lie inside the text; a sequence cut off at the end is
        // malformed.
        bool ok = i + extra < text.size();
        for (size_t k = 1; ok && k <= extra; ++k) {
            const auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point that needs each number of extra bytes. It rejects overlong forms: C0
        // 80 decodes to 0, below 0x80.
        static constexpr uint32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
        if (!ok || cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out += u'\uFFFD';
            // Only the lead byte is skipped, so the bytes after it are examined afresh: E2 41
            // gives U+FFFD and then "A", while C0 80 gives two U+FFFD.
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            // Splits into a surrogate pair: 0x1F600 leaves 0xF600, whose upper bits give D83D and
            // lower ten bits DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += extra + 1;
    }
    return out;
}

char16_t ToLowerUnit(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    // Half of a surrogate pair has no case of its own, so characters beyond the basic plane keep
    // their case.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const locale_t l = UnicodeLocale();
    if (!l) return c;
    const wint_t low = towlower_l(static_cast<wint_t>(c), l);
    // A mapping that does not fit one unit is dropped and the character stays as it is.
    return low > 0xFFFF ? c : static_cast<char16_t>(low);
}

char16_t ToUpperUnit(char16_t c) {
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const locale_t l = UnicodeLocale();
    if (!l) return c;
    const wint_t up = towupper_l(static_cast<wint_t>(c), l);
    return up > 0xFFFF ? c : static_cast<char16_t>(up);
}

std::u16string ToLower(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) c = ToLowerUnit(c);
    return out;
}

std::u16string ToUpper(std::u16string_view text) {
    std::u16string out(text);
    for (auto& c : out) c = ToUpperUnit(c);
    return out;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) {
    // Folding never changes the number of units, so texts of different length cannot be equal.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && ToLowerUnit(a[i]) != ToLowerUnit(b[i])) return false;
    return true;
}

// Orders by the numeric value of the folded units, not by any language's sorting rules. When one
// text is a prefix of the other, the shorter comes first: "AB" sorts before "abc".
int CompareNoCase(std::u16string_view a, std::u16string_view b) {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
        const char16_t x = ToLowerUnit(a[i]);
        const char16_t y = ToLowerUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string Trim(std::u16string_view text) {
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    // Text made only of blanks ends with b equal to e and gives an empty string.
    return std::u16string(text.substr(b, e - b));
}

std::u16string WidenAscii(std::string_view text) {
    std::u16string out(text.size(), u'\0');
    // The unsigned cast stops sign extension where char is signed: byte E9 becomes U+00E9, not
    // U+FFE9.
    for (size_t i = 0; i < text.size(); ++i) out[i] = static_cast<unsigned char>(text[i]);
    return out;
}

}  // namespace korvel
