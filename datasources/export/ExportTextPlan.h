// How the text columns of an exported table are written so that no
// character is lost: in the code page asked for while every text fits it,
// in UTF-8 as soon as one does not (the ".cpg" and the language driver then
// say so); and how many bytes each column's longest text takes in the
// encoding chosen, for sizing the columns.
#ifndef KORVEL_DATASOURCES_EXPORT_EXPORTTEXTPLAN_H
#define KORVEL_DATASOURCES_EXPORT_EXPORTTEXTPLAN_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace korvel {

class CExportTextPlan {
public:
    // `codePage` as CShpFile::Create takes it (0 the ANSI page, negative
    // the low byte of each unit).
    CExportTextPlan(int codePage, size_t columns);

    void Add(size_t column, std::u16string_view text);

    // The page asked for, or 65001 (UTF-8) when a text added does not fit it.
    int CodePage() const;
    // Bytes of the longest text added to `column`, written in CodePage().
    size_t LongestBytes(size_t column) const;

private:
    struct Longest {
        size_t inPage = 0;
        size_t inUtf8 = 0;
    };
    int codePage_;
    bool fits_ = true;
    std::vector<Longest> longest_;
};

}  // namespace korvel

#endif
