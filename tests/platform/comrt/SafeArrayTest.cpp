/*
 * Tests SAFEARRAY creation, indexing, locking, copying and resizing through the automation
 * functions. Callers give bounds and indices from the left-most dimension, while the descriptor
 * stores them in reverse, and several cases pin down that difference. For strings, interfaces and
 * variants the array owns its elements, which CountingObject makes visible through its reference
 * count. Arrays must be unlocked before they are destroyed or resized.
 */
#include <gtest/gtest.h>
#include <korvel/automation.h>

#include <string>

#include "tests/platform/comrt/CountingObject.h"

namespace {

// Drops the result of SafeArrayDestroy, so an array held by ArrayPtr has to be unlocked by the
// time it goes; a locked one would be refused and stay allocated.
struct ArrayDeleter {
    void operator()(SAFEARRAY* a) const { SafeArrayDestroy(a); }
};
using ArrayPtr = std::unique_ptr<SAFEARRAY, ArrayDeleter>;

TEST(SafeArray, BoundsCountFromTheLeftMostDimension) {
    // Dimensions as a caller writes them: (1 To 3, 0 To 1, -2 To 2).
    SAFEARRAYBOUND bounds[] = {{3, 1}, {2, 0}, {5, -2}};
    // 3 × 2 × 5 gives 30 elements, with offsets from 0 to 29.
    ArrayPtr a(SafeArrayCreate(VT_I4, 3, bounds));
    ASSERT_TRUE(a);
    EXPECT_EQ(SafeArrayGetDim(a.get()), 3u);
    EXPECT_EQ(SafeArrayGetElemsize(a.get()), 4u);
    // Stored the usual way: the right-most dimension first.
    EXPECT_EQ(a->rgsabound[0].cElements, 5u);
    EXPECT_EQ(a->rgsabound[2].cElements, 3u);

    struct Case {
        UINT dim;
        HRESULT hr;
        LONG lower, upper;
    } cases[] = {
        {1, S_OK, 1, 3}, {2, S_OK, 0, 1}, {3, S_OK, -2, 2}, {0, DISP_E_BADINDEX, 0, 0}, {4, DISP_E_BADINDEX, 0, 0},
    };
    for (const Case& c : cases) {
        // The 99s are placeholders; the outputs are compared only for dimensions that exist,
        // numbered from 1.
        LONG lower = 99, upper = 99;
        EXPECT_EQ(SafeArrayGetLBound(a.get(), c.dim, &lower), c.hr) << c.dim;
        EXPECT_EQ(SafeArrayGetUBound(a.get(), c.dim, &upper), c.hr) << c.dim;
        if (c.hr == S_OK) {
            EXPECT_EQ(lower, c.lower) << c.dim;
            EXPECT_EQ(upper, c.upper) << c.dim;
        }
    }

    // The left-most index varies fastest in memory.
    LONG first[] = {2, 0, -2};
    LONG second[] = {1, 1, -2};
    LONG last[] = {3, 1, 2};
    // Steps in memory are 1, 3 and 3 × 2 = 6 elements. With the lower bounds taken off, (2, 0, -2)
    // is at 1, (1, 1, -2) is at 3, and (3, 1, 2) is at 2 + 3 + 4 × 6 = 29, the last element.
    void *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *data = nullptr;
    ASSERT_EQ(SafeArrayPtrOfIndex(a.get(), first, &p1), S_OK);
    ASSERT_EQ(SafeArrayPtrOfIndex(a.get(), second, &p2), S_OK);
    ASSERT_EQ(SafeArrayPtrOfIndex(a.get(), last, &p3), S_OK);
    ASSERT_EQ(SafeArrayAccessData(a.get(), &data), S_OK);
    EXPECT_EQ(static_cast<int32_t*>(p1) - static_cast<int32_t*>(data), 1);
    EXPECT_EQ(static_cast<int32_t*>(p2) - static_cast<int32_t*>(data), 3);
    EXPECT_EQ(static_cast<int32_t*>(p3) - static_cast<int32_t*>(data), 29);
    ASSERT_EQ(SafeArrayUnaccessData(a.get()), S_OK);

    int32_t value = 77;
    ASSERT_EQ(SafeArrayPutElement(a.get(), last, &value), S_OK);
    int32_t read = 0;
    ASSERT_EQ(SafeArrayGetElement(a.get(), last, &read), S_OK);
    EXPECT_EQ(read, 77);

    // Each row puts a single index just past one of its bounds and keeps the other two valid, so
    // no dimension can hide behind another's check.
    LONG outside[][3] = {{0, 0, 0}, {4, 0, 0}, {1, 2, 0}, {1, 0, -3}, {1, 0, 3}};
    for (auto& index : outside) {
        EXPECT_EQ(SafeArrayGetElement(a.get(), index, &read), DISP_E_BADINDEX);
        EXPECT_EQ(SafeArrayPutElement(a.get(), index, &value), DISP_E_BADINDEX);
    }
}

TEST(SafeArray, LocksGuardDestroyAndRedim) {
    // Held as a raw pointer because the test itself tries to destroy the array at several points.
    SAFEARRAY* a = SafeArrayCreateVector(VT_UI1, 0, 8);
    ASSERT_NE(a, nullptr);
    void* data = nullptr;
    ASSERT_EQ(SafeArrayAccessData(a, &data), S_OK);
    // Accessing the data already took one lock, so the count is now 2 and both must be undone
    // before the array can go.
    ASSERT_EQ(SafeArrayLock(a), S_OK);
    SAFEARRAYBOUND bigger{16, 0};
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayRedim(a, &bigger), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(SafeArrayUnlock(a), S_OK);
    EXPECT_EQ(SafeArrayDestroy(a), DISP_E_ARRAYISLOCKED) << "still accessed";
    EXPECT_EQ(SafeArrayUnaccessData(a), S_OK);
    // The refused unlock must not take the count below zero, as the destroy that follows still has
    // to succeed.
    EXPECT_EQ(SafeArrayUnlock(a), E_UNEXPECTED) << "more unlocks than locks";
    EXPECT_EQ(SafeArrayDestroy(a), S_OK);

    EXPECT_EQ(SafeArrayDestroy(nullptr), S_OK);
    EXPECT_EQ(SafeArrayLock(nullptr), E_INVALIDARG);
    EXPECT_EQ(SafeArrayGetDim(nullptr), 0u);
}

TEST(SafeArray, CreateRefusesWhatCannotBeStored) {
    SAFEARRAYBOUND bound{4, 0};
    EXPECT_EQ(SafeArrayCreate(VT_EMPTY, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_NULL, 1, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 0, &bound), nullptr);
    EXPECT_EQ(SafeArrayCreate(VT_I4, 1, nullptr), nullptr);
    // 2^32 × 2^32 elements do not fit memory: refused, not wrapped around.
    SAFEARRAYBOUND huge[] = {{0xFFFFFFFFu, 0}, {0xFFFFFFFFu, 0}};
    EXPECT_EQ(SafeArrayCreate(VT_VARIANT, 2, huge), nullptr);

    // Zero elements are allowed: the upper bound is 5 + 0 - 1 = 4, so a loop from lower to upper
    // runs no times.
    ArrayPtr empty(SafeArrayCreateVector(VT_R8, 5, 0));
    ASSERT_TRUE(empty);
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(empty.get(), 1, &lower);
    SafeArrayGetUBound(empty.get(), 1, &upper);
    EXPECT_EQ(lower, 5);
    EXPECT_EQ(upper, 4) << "an empty dimension ends one below its start";
}

TEST(SafeArray, OwnsStringsVariantsAndInterfaces) {
    // Declared outside the block so that it outlives the arrays, whose destruction at the closing
    // brace releases their references to it.
    korvel::test::CountingObject object;
    {
        ArrayPtr strings(SafeArrayCreateVector(VT_BSTR, 0, 2));
        BSTR text = SysAllocString(u"abc");
        LONG i = 1;
        // Strings and interfaces go in as themselves, not through a pointer.
        ASSERT_EQ(SafeArrayPutElement(strings.get(), &i, text), S_OK);
        SysFreeString(text);  // the array keeps its own copy
        BSTR out = nullptr;
        ASSERT_EQ(SafeArrayGetElement(strings.get(), &i, &out), S_OK);
        EXPECT_EQ(std::u16string(out), u"abc");
        // Getting an element hands out a copy, which the caller must free as well.
        SysFreeString(out);

        ArrayPtr objects(SafeArrayCreateVector(VT_DISPATCH, 0, 1));
        i = 0;
        ASSERT_EQ(SafeArrayPutElement(objects.get(), &i, static_cast<IDispatch*>(&object)), S_OK);
        // One reference belongs to the test and one to the array.
        EXPECT_EQ(object.references, 2u);
        IDispatch* got = nullptr;
        ASSERT_EQ(SafeArrayGetElement(objects.get(), &i, &got), S_OK);
        EXPECT_EQ(object.references, 3u);
        got->Release();

        ArrayPtr variants(SafeArrayCreateVector(VT_VARIANT, 0, 2));
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_DISPATCH;
        // The variant borrows the object without adding a reference, so it is not cleared here;
        // clearing it would release a reference it never took.
        v.pdispVal = &object;
        ASSERT_EQ(SafeArrayPutElement(variants.get(), &i, &v), S_OK);
        // The references are the test's own, the one in objects and the one in variants.
        EXPECT_EQ(object.references, 3u);

        SAFEARRAY* copy = nullptr;
        // The copy is deep: its variant adds a reference of its own, which destroying the copy
        // gives back.
        ASSERT_EQ(SafeArrayCopy(variants.get(), &copy), S_OK);
        EXPECT_EQ(object.references, 4u);
        VARTYPE vt = VT_EMPTY;
        ASSERT_EQ(SafeArrayGetVartype(copy, &vt), S_OK);
        EXPECT_EQ(vt, VT_VARIANT);
        EXPECT_EQ(SafeArrayDestroy(copy), S_OK);
        EXPECT_EQ(object.references, 3u);
    }
    EXPECT_EQ(object.references, 1u) << "destroying the arrays released every element";
}

TEST(SafeArray, RedimChangesTheRightMostDimension) {
    korvel::test::CountingObject object;
    SAFEARRAYBOUND bounds[] = {{2, 0}, {3, 0}};
    ArrayPtr a(SafeArrayCreate(VT_UNKNOWN, 2, bounds));
    for (LONG row = 0; row < 2; ++row) {
        for (LONG column = 0; column < 3; ++column) {
            LONG index[] = {row, column};
            ASSERT_EQ(SafeArrayPutElement(a.get(), index, static_cast<IUnknown*>(&object)), S_OK);
        }
    }
    // Six elements hold one reference each, and the test holds the seventh.
    EXPECT_EQ(object.references, 7u);

    // The count comes first and the lower bound second, so the columns become 1 To 2. The
    // right-most dimension varies slowest, so the dropped column is the last two elements in
    // memory, and the count falls from 7 to 5.
    SAFEARRAYBOUND fewer{2, 1};
    ASSERT_EQ(SafeArrayRedim(a.get(), &fewer), S_OK);
    EXPECT_EQ(object.references, 5u) << "the dropped column released its two elements";
    LONG lower = 0, upper = 0;
    SafeArrayGetLBound(a.get(), 2, &lower);
    SafeArrayGetUBound(a.get(), 2, &upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 2);
    SafeArrayGetUBound(a.get(), 1, &upper);
    EXPECT_EQ(upper, 1) << "the left-most dimension is unchanged";

    SAFEARRAYBOUND more{5, 1};
    ASSERT_EQ(SafeArrayRedim(a.get(), &more), S_OK);
    // Row 1 and column 5 are the far corner of the grown array, whose columns now run from 1 to 5.
    LONG added[] = {1, 5};
    // Starts non-null so the check proves the null was written. An empty element brings no
    // reference to release.
    IUnknown* got = &object;
    ASSERT_EQ(SafeArrayGetElement(a.get(), added, &got), S_OK);
    EXPECT_EQ(got, nullptr) << "new elements start empty";
    a.reset();
    EXPECT_EQ(object.references, 1u);
}

}  // namespace
