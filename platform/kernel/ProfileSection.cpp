#include "platform/kernel/ProfileSection.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/CodePage.h"
#include "platform/kernel/FileSystem.h"

#include <optional>

namespace korvel::kernel {

namespace {

std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < out.size(); ++i) {
        const auto a = static_cast<unsigned char>(bytes[2 * i]);
        const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
        out[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    }
    return out;
}

std::u16string DecodeProfileText(std::string_view bytes) {
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE)
        return DecodeUtf16(bytes.substr(2), false);
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF)
        return DecodeUtf16(bytes.substr(2), true);
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return FromUtf8(bytes.substr(3));
    std::u16string text = FromUtf8(bytes);
    // Valid UTF-8 survives the round trip unchanged; anything else was
    // written in the ANSI page.
    if (ToUtf8(text) == bytes) return text;
    return MultiByteToWide(1252, bytes);
}

// Line by line over text ending in CR, LF or CR LF. A zero unit also ends a
// line, so no entry can carry one into the zero-separated result.
class LineReader {
public:
    explicit LineReader(std::u16string_view text) : text_(text) {}
    std::optional<std::u16string_view> Next() {
        if (pos_ >= text_.size()) return std::nullopt;
        size_t end = pos_;
        while (end < text_.size() && text_[end] != u'\n' && text_[end] != u'\r' && text_[end] != u'\0') ++end;
        const std::u16string_view line = text_.substr(pos_, end - pos_);
        pos_ = end;
        if (pos_ < text_.size()) {
            if (text_[pos_] == u'\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == u'\n') ++pos_;
            ++pos_;
        }
        return line;
    }

private:
    std::u16string_view text_;
    size_t pos_ = 0;
};

std::u16string SectionName(std::u16string_view header) {
    // "[name]"; text after the closing bracket is ignored, and a header
    // without one runs to the end of the line.
    header.remove_prefix(1);
    const size_t close = header.find(u']');
    if (close != std::u16string_view::npos) header = header.substr(0, close);
    return Trim(header);
}

}  // namespace

std::u16string GetPrivateProfileSection(std::u16string_view section, std::u16string_view path, size_t capacity) {
    if (capacity < 2) return {};
    const std::optional<std::string> bytes = ReadRegularFile(path, kMostProfileFileBytes);
    if (!bytes) return {};
    const std::u16string text = DecodeProfileText(*bytes);
    const std::u16string wanted = Trim(section);

    std::u16string list;
    bool inSection = false;
    bool found = false;
    LineReader lines(text);
    while (const auto raw = lines.Next()) {
        const std::u16string line = Trim(*raw);
        if (!line.empty() && line.front() == u'[') {
            if (found) break;  // only the first section of that name counts
            inSection = EqualsNoCase(SectionName(line), wanted);
            found = inSection;
            continue;
        }
        if (!inSection || line.empty() || line.front() == u';') continue;
        const size_t equals = line.find(u'=');
        if (equals == std::u16string::npos) {
            list += line;
        } else {
            list += Trim(std::u16string_view(line).substr(0, equals));
            list += u'=';
            list += Trim(std::u16string_view(line).substr(equals + 1));
        }
        list += u'\0';
    }
    if (list.empty()) return {};
    list += u'\0';
    if (list.size() > capacity) {
        list.resize(capacity - 2);
        list += u'\0';
        list += u'\0';
    }
    return list;
}

}  // namespace korvel::kernel
