#include "datasources/export/ExportTextPlan.h"

#include "platform/comrt/WideString.h"
#include "platform/kernel/CodePage.h"

#include <algorithm>

namespace korvel {

CExportTextPlan::CExportTextPlan(int codePage, size_t columns) : codePage_(codePage), longest_(columns) {}

void CExportTextPlan::Add(size_t column, std::u16string_view text) {
    if (column >= longest_.size()) return;
    Longest& longest = longest_[column];
    // Plain ASCII is one byte a character in every page we write.
    if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
        longest.inPage = std::max(longest.inPage, text.size());
        longest.inUtf8 = std::max(longest.inUtf8, text.size());
        return;
    }
    size_t inPage = text.size();
    if (codePage_ < 0) {
        // The low byte of each unit keeps only units below 0x100.
        if (fits_) fits_ = std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x100; });
    } else {
        // A character the page lacks narrows to "?": it fits when the text
        // reads back as it was.
        const std::string narrow = kernel::WideToMultiByte(codePage_, text);
        inPage = narrow.size();
        if (fits_) fits_ = kernel::MultiByteToWide(codePage_, narrow) == text;
    }
    longest.inPage = std::max(longest.inPage, inPage);
    longest.inUtf8 = std::max(longest.inUtf8, ToUtf8(text).size());
}

int CExportTextPlan::CodePage() const { return fits_ ? codePage_ : kernel::CP_UTF8; }

size_t CExportTextPlan::LongestBytes(size_t column) const {
    if (column >= longest_.size()) return 0;
    return fits_ ? longest_[column].inPage : longest_[column].inUtf8;
}

}  // namespace korvel
