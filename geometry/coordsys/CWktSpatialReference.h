// A WKT coordinate-system description read into a tree of nodes.
//
// A node with no children is a leaf (a name, number or quoted text); a node
// with children is a keyword node, its first child usually the name. Names
// and keywords are compared without regard to (ASCII) case.
#ifndef KORVEL_GEOMETRY_COORDSYS_CWKTSPATIALREFERENCE_H
#define KORVEL_GEOMETRY_COORDSYS_CWKTSPATIALREFERENCE_H

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace korvel {

class CWktNode {
public:
    explicit CWktNode(CWktNode* parent) : parent_(parent) {}

    [[nodiscard]] const std::string& Value() const { return value_; }
    [[nodiscard]] int ChildCount() const { return static_cast<int>(children_.size()); }
    // Null outside 0..ChildCount()-1.
    [[nodiscard]] const CWktNode* Child(int index) const;
    [[nodiscard]] const CWktNode* Parent() const { return parent_; }
    [[nodiscard]] bool HasChildren() const { return !children_.empty(); }

    // This node when its value is `name` and it has children; else a direct
    // child of that name with children; else the first such node found by
    // searching each child in turn.
    [[nodiscard]] const CWktNode* FindNode(std::string_view name) const;

private:
    friend class CWktSpatialReference;
    friend class CWktParser;

    std::string value_;
    std::vector<std::unique_ptr<CWktNode>> children_;
    CWktNode* parent_;
};

class CWktSpatialReference {
public:
    // Parses `text` (up to its first NUL), replacing any previous tree.
    // Answers 0 on a syntax error and then holds no tree. Blanks, tabs and
    // line ends outside quotes are ignored between tokens. Nesting deeper
    // than kMaximumDepth and values longer than 510 characters are refused,
    // so no input can exhaust the stack or memory.
    int Import(std::string_view text);
    // Narrows each UTF-16 unit to its low byte first.
    int Import(const char16_t* text);

    [[nodiscard]] const CWktNode* Root() const { return root_.get(); }
    // Set by the projection-name read when the name is exactly "Albers".
    bool albers = false;

    // The node at a path of names separated by "|", each searched (FindNode)
    // below the previous one, starting at the root.
    [[nodiscard]] const CWktNode* GetAttrNode(std::string_view path) const;
    // The value of child `index` of that node, or null.
    [[nodiscard]] const std::string* GetAttrValue(std::string_view path, int index) const;

    static constexpr int kMaximumDepth = 64;
    static constexpr size_t kMaximumValueLength = 510;

private:
    std::unique_ptr<CWktNode> root_;
};

// ASCII comparison without regard to case, independent of the locale.
[[nodiscard]] bool EqualNoCase(std::string_view a, std::string_view b);

// The longest leading decimal number of the text (sign, digits, point,
// exponent), read in the C locale; 0 when there is none.
[[nodiscard]] double LeadingNumber(std::string_view text);

// Each UTF-16 unit to its low byte, up to the terminating zero.
[[nodiscard]] std::string NarrowWkt(const char16_t* text);

}  // namespace korvel

#endif
