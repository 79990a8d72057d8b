/*
 * Turns a WKT text into a tree and answers lookups by keyword path. Import cuts the text at its
 * first NUL, and a recursive parser builds the nodes while moving one shared position forward. The
 * finished tree is put into a fixed child order before it is stored in root_, so a lookup does not
 * meet a half-read one. Lookups hand out pointers into that tree, which die with the next Import.
 */
#include "geometry/coordsys/CWktSpatialReference.h"

#include <clocale>
#include <cstdlib>
#include <locale.h>
#include <utility>

namespace korvel {

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool IsDelimiter(char c) { return c == '(' || c == ')' || c == ',' || c == '[' || c == ']'; }

// Requiring children keeps a quoted name from passing as a keyword: in GEOGCS["Datum",DATUM[...]]
// the first child is a leaf and is passed over.
bool IsKeyword(const CWktNode& node, std::string_view name) { return node.HasChildren() && EqualNoCase(node.Value(), name); }

// Child order rules: the position of each keyword within its parent.
struct SChildOrder {
    std::string_view parent;
    // A keyword's index here is its rank. Shorter rules end in empty views, which the matching
    // loop skips.
    std::string_view children[6];
};

constexpr SChildOrder kChildOrders[] = {
    {"PROJCS", {"GEOGCS", "PROJECTION", "PARAMETER", "UNIT", "AXIS", "AUTHORITY"}},
    {"GEOGCS", {"DATUM", "PRIMEM", "UNIT", "AXIS", "AUTHORITY"}},
    {"DATUM", {"SPHEROID", "TOWGS84", "AUTHORITY"}},
};

}  // namespace

// Reads nodes recursively from a position in the text.
class CWktParser {
public:
    explicit CWktParser(std::string_view text) : text_(text) {}

    // On success pos_ stands on the delimiter after a leaf, or just past the closing bracket of a
    // keyword node; the child loop relies on both. Text that ends before a delimiter fails, so a
    // bare word is refused.
    bool ReadNode(CWktNode& node, int depth) {
        if (depth > CWktSpatialReference::kMaximumDepth) return false;
        bool quoted = false;
        for (;;) {
            if (pos_ >= text_.size()) return false;
            const char c = text_[pos_];
            if (c == '"') {
                quoted = !quoted;
                ++pos_;
                continue;
            }
            if (!quoted) {
                if (IsBlank(c)) {
                    ++pos_;
                    continue;
                }
                if (IsDelimiter(c)) break;
            }
            if (node.value_.size() >= CWktSpatialReference::kMaximumValueLength) return false;
            node.value_ += c;
            ++pos_;
        }
        const char opener = text_[pos_];
        if (opener != '[' && opener != '(') return true;  // a leaf; the delimiter stays
        for (;;) {
            // A comma sends the loop back here with pos_ still on it. Empty brackets yield one
            // child with an empty value, so A[] still has children.
            ++pos_;  // the opener or the comma
            auto child = std::make_unique<CWktNode>(&node);
            if (!ReadNode(*child, depth + 1)) return false;
            node.children_.push_back(std::move(child));
            // Blanks after a closed child are allowed: projection files
            // written with line breaks and indentation have them there.
            while (pos_ < text_.size() && IsBlank(text_[pos_])) ++pos_;
            if (pos_ >= text_.size()) return false;
            const char c = text_[pos_];
            if (c == ',') continue;
            if (c == ']' || c == ')') {
                ++pos_;
                return true;
            }
            return false;
        }
    }

    // Children first, then this node: sorts the keyword children of PROJCS,
    // GEOGCS and DATUM into their rule order by adjacent swaps. The name
    // (child 0) never moves, and a child without a place in the rule is
    // never moved past.
    static void NormaliseOrder(CWktNode& node) {
        for (auto& child : node.children_) NormaliseOrder(*child);
        if (node.children_.size() <= 2) return;
        const SChildOrder* rule = nullptr;
        for (const SChildOrder& r : kChildOrders)
            if (EqualNoCase(node.value_, r.parent)) rule = &r;
        if (!rule) return;
        const size_t n = node.children_.size();
        std::vector<int> position(n, -1);
        for (size_t i = 1; i < n; ++i)
            for (int k = 0; k < 6; ++k)
                if (!rule->children[k].empty() && EqualNoCase(node.children_[i]->value_, rule->children[k])) {
                    position[i] = k;
                    break;
                }
        // With UNIT, PRIMEM, DATUM the ranks 2, 1, 0 become 1, 0, 2 after the first pass and 0, 1,
        // 2 after the second. Equal ranks are not swapped, so repeated PARAMETER or AXIS nodes
        // keep their written order. The ranks must move together with the children, or later
        // comparisons would use stale ones.
        for (size_t last = n - 1; last > 1; --last) {
            bool swapped = false;
            for (size_t j = 1; j < last; ++j) {
                if (position[j] >= 0 && position[j + 1] >= 0 && position[j + 1] < position[j]) {
                    std::swap(node.children_[j], node.children_[j + 1]);
                    std::swap(position[j], position[j + 1]);
                    swapped = true;
                }
            }
            if (!swapped) break;
        }
    }

private:
    std::string_view text_;
    size_t pos_ = 0;
};

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// The span is measured by hand because strtod alone would also take leading blanks, hexadecimal,
// "inf" and "nan". Here "6378137abc" gives 6378137 and " 5" gives 0.
double LeadingNumber(std::string_view text) {
    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digitsStart = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    size_t mantissaDigits = i - digitsStart;
    if (i < text.size() && text[i] == '.') {
        ++i;
        const size_t fractionStart = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        mantissaDigits += i - fractionStart;
    }
    if (mantissaDigits == 0) return 0.0;
    size_t end = i;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const size_t exponentStart = j;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        // An exponent needs at least one digit to count: "12e+" ends before the e and reads as 12.
        if (j > exponentStart) end = j;
    }
    // strtod_l of exactly that span: the C locale whatever the host's, and
    // overflow and underflow rounded the way strtod rounds them.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const std::string number(text.substr(0, end));
    const double value = strtod_l(number.c_str(), nullptr, cLocale);
    return value;
}

std::string NarrowWkt(const char16_t* text) {
    std::string narrow;
    if (!text) return narrow;
    // A unit whose low byte is zero, such as U+0100, becomes a NUL inside the string, and Import
    // then stops there.
    for (const char16_t* p = text; *p; ++p) narrow += static_cast<char>(*p & 0xFF);
    return narrow;
}

const CWktNode* CWktNode::Child(int index) const {
    return index >= 0 && index < ChildCount() ? children_[static_cast<size_t>(index)].get() : nullptr;
}

const CWktNode* CWktNode::FindNode(std::string_view name) const {
    if (IsKeyword(*this, name)) return this;
    // Direct children are tried before any deeper search. In a PROJCS holding both GEOGCS and its
    // own UNIT, "UNIT" finds the linear unit, although the angular one inside GEOGCS comes earlier
    // in the text. Without a direct UNIT the angular one is the answer.
    for (const auto& child : children_)
        if (IsKeyword(*child, name)) return child.get();
    for (const auto& child : children_)
        if (const CWktNode* found = child->FindNode(name)) return found;
    return nullptr;
}

int CWktSpatialReference::Import(std::string_view text) {
    root_.reset();
    albers = false;
    const size_t end = text.find('\0');
    if (end != std::string_view::npos) text = text.substr(0, end);
    auto root = std::make_unique<CWktNode>(nullptr);
    CWktParser parser(text);
    if (!parser.ReadNode(*root, 0)) return 0;
    CWktParser::NormaliseOrder(*root);
    root_ = std::move(root);
    return 1;
}

int CWktSpatialReference::Import(const char16_t* text) { return Import(NarrowWkt(text)); }

const CWktNode* CWktSpatialReference::GetAttrNode(std::string_view path) const {
    const CWktNode* node = root_.get();
    while (node) {
        const size_t bar = path.find('|');
        // FindNode may answer the node it starts from, so a path can begin with the root's own
        // keyword: "PROJCS|GEOGCS" starts at a PROJCS root and steps down. Without a bar, substr
        // takes the whole rest.
        node = node->FindNode(path.substr(0, bar));
        if (bar == std::string_view::npos) break;
        path.remove_prefix(bar + 1);
    }
    return node;
}

// Child 0 is usually the name, so the factor in UNIT["grad",0.0157] is index 1.
const std::string* CWktSpatialReference::GetAttrValue(std::string_view path, int index) const {
    const CWktNode* node = GetAttrNode(path);
    const CWktNode* child = node ? node->Child(index) : nullptr;
    return child ? &child->Value() : nullptr;
}

}  // namespace korvel
