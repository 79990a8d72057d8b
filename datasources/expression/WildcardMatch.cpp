#include "datasources/expression/WildcardMatch.h"

#include <string>
#include <string_view>
#include <vector>

#include "platform/comrt/WideString.h"

namespace korvel {

namespace {

bool SegmentMatchesAt(std::u16string_view text, size_t at, std::u16string_view segment) {
    if (at + segment.size() > text.size()) return false;
    for (size_t i = 0; i < segment.size(); ++i)
        if (segment[i] != u'?' && segment[i] != text[at + i]) return false;
    return true;
}

// Leftmost position at or after `from` where `segment` matches, ending no
// later than `end`; npos when none. Segments without "?" use KMP.
size_t FindSegment(std::u16string_view text, size_t from, size_t end, std::u16string_view segment) {
    if (segment.empty()) return from <= end ? from : std::u16string_view::npos;
    if (end < segment.size() || from > end - segment.size()) return std::u16string_view::npos;
    if (segment.find(u'?') != std::u16string_view::npos) {
        for (size_t at = from; at + segment.size() <= end; ++at)
            if (SegmentMatchesAt(text, at, segment)) return at;
        return std::u16string_view::npos;
    }
    std::vector<size_t> failure(segment.size(), 0);
    for (size_t i = 1, k = 0; i < segment.size(); ++i) {
        while (k > 0 && segment[i] != segment[k]) k = failure[k - 1];
        if (segment[i] == segment[k]) ++k;
        failure[i] = k;
    }
    for (size_t i = from, k = 0; i < end; ++i) {
        while (k > 0 && text[i] != segment[k]) k = failure[k - 1];
        if (text[i] == segment[k]) ++k;
        if (k == segment.size()) return i + 1 - k;
    }
    return std::u16string_view::npos;
}

// Ordinary glob matching: the first segment anchors at the start, the last
// at the end, and the ones between are taken leftmost in order, which finds
// a match whenever one exists.
bool Glob(std::u16string_view text, std::u16string_view pattern) {
    std::vector<std::u16string_view> segments;
    size_t start = 0;
    while (true) {
        const size_t star = pattern.find(u'*', start);
        if (star == std::u16string_view::npos) {
            segments.push_back(pattern.substr(start));
            break;
        }
        segments.push_back(pattern.substr(start, star - start));
        start = star + 1;
    }
    if (segments.size() == 1) return text.size() == pattern.size() && SegmentMatchesAt(text, 0, pattern);
    const std::u16string_view first = segments.front(), last = segments.back();
    if (first.size() + last.size() > text.size()) return false;
    if (!SegmentMatchesAt(text, 0, first)) return false;
    if (!SegmentMatchesAt(text, text.size() - last.size(), last)) return false;
    size_t at = first.size();
    const size_t end = text.size() - last.size();
    for (size_t i = 1; i + 1 < segments.size(); ++i) {
        const size_t found = FindSegment(text, at, end, segments[i]);
        if (found == std::u16string_view::npos) return false;
        at = found + segments[i].size();
    }
    return true;
}

}  // namespace

bool WildcardMatch(const char16_t* text, const char16_t* pattern) {
    if (!text || !pattern) return false;
    const std::u16string t = ToLower(text);
    std::u16string p = ToLower(pattern);
    // A trailing run of two or more stars must still cover at least one
    // character (the original only accepted a single "*" once the text had
    // run out); "?*" says exactly that.
    size_t stars = 0;
    while (stars < p.size() && p[p.size() - 1 - stars] == u'*') ++stars;
    if (stars >= 2) p.replace(p.size() - stars, stars, u"?*");
    return Glob(t, p);
}

}  // namespace korvel
