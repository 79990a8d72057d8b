// Rectangle helpers of the window manager.
#include "platform/gdil/Gdi.h"

#include <algorithm>

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
    // Null is the only failure. The corners are stored as given, so an inverted rectangle is kept
    // and not reordered.
    if (!rect) return 0;
    *rect = RECT{left, top, right, bottom};
    return 1;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* target, const RECT* source) {
    if (!target || !source) return 0;
    *target = *source;
    return 1;
}

// Null counts as empty, and so does an inverted rectangle: {10, 0, 5, 5} has right 5 <= left 10.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }

BOOL EqualRect(const RECT* a, const RECT* b) {
    if (!a || !b) return 0;
    return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Every edge moves outward, so the width grows by twice dx. Negative amounts shrink and may cross
// the edges: {10, 10, 20, 20} with dx -6 gets left 16 and right 14, which IsRectEmpty then reports
// as empty.
BOOL InflateRect(RECT* rect, int dx, int dy) {
    if (!rect) return 0;
    // Wraps like 32-bit arithmetic instead of overflowing.
    rect->left = static_cast<LONG>(static_cast<int64_t>(rect->left) - dx);
    rect->top = static_cast<LONG>(static_cast<int64_t>(rect->top) - dy);
    rect->right = static_cast<LONG>(static_cast<int64_t>(rect->right) + dx);
    rect->bottom = static_cast<LONG>(static_cast<int64_t>(rect->bottom) + dy);
    return 1;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
    if (!rect) return 0;
    // The sum is formed in 64 bits for the same reason as in InflateRect: a signed 32-bit overflow
    // would be undefined behaviour.
    rect->left = static_cast<LONG>(static_cast<int64_t>(rect->left) + dx);
    rect->top = static_cast<LONG>(static_cast<int64_t>(rect->top) + dy);
    rect->right = static_cast<LONG>(static_cast<int64_t>(rect->right) + dx);
    rect->bottom = static_cast<LONG>(static_cast<int64_t>(rect->bottom) + dy);
    return 1;
}

BOOL IntersectRect(RECT* target, const RECT* a, const RECT* b) {
    if (!target || !a || !b) return 0;
    // The result is built in a local, so target may be the same rectangle as a or b. {0, 0, 10,
    // 10} and {10, 0, 20, 10} only touch: left and right both become 10, and the intersection
    // counts as empty.
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    // Empty operands and disjoint ones give the empty rectangle.
    if (IsRectEmpty(a) || IsRectEmpty(b) || IsRectEmpty(&r)) {
        *target = RECT{0, 0, 0, 0};
        return 0;
    }
    *target = r;
    return 1;
}

BOOL UnionRect(RECT* target, const RECT* a, const RECT* b) {
    if (!target || !a || !b) return 0;
    // Empty rectangles do not widen the union.
    bool emptyA = IsRectEmpty(a);
    bool emptyB = IsRectEmpty(b);
    // Both tests are made before target is written, because target may alias an operand.
    if (emptyA && emptyB) {
        *target = RECT{0, 0, 0, 0};
        return 0;
    }
    if (emptyA) {
        *target = *b;
        return 1;
    }
    if (emptyB) {
        *target = *a;
        return 1;
    }
    *target = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                   std::max(a->bottom, b->bottom)};
    return 1;
}

// Left and top are inside, right and bottom are not, so a point on the edge shared by two adjacent
// rectangles belongs to just one of them.
BOOL PtInRect(const RECT* rect, POINT point) {
    return rect && point.x >= rect->left && point.x < rect->right && point.y >= rect->top && point.y < rect->bottom;
}
