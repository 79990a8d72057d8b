/*
 * Checks who owns what when VARIANTs are cleared, copied, dereferenced and converted, first
 * through the C functions and then through the korvel::Variant wrapper. Ownership shows up in two
 * ways: a CountingObject's reference count goes up and down with the VARIANTs that hold it, and
 * string or array pointers are compared to tell a copy from a shared value. VARIANTs are mostly
 * filled by hand, so a test has to set the type tag and the payload together and take any
 * reference itself. Releasing a value resets its tag to VT_EMPTY, which is why several tests can
 * reuse one variable for the next value.
 */
#include <gtest/gtest.h>
#include <korvel/automation.h>

#include <string>

#include "platform/comrt/VariantValue.h"
#include "tests/platform/comrt/CountingObject.h"

namespace {

using korvel::test::CountingObject;

// Takes the length from the BSTR instead of looking for a terminator, so u"a\0b" comes back as
// three characters, not one.
std::u16string Text(const VARIANT& v) { return std::u16string(v.bstrVal, SysStringLen(v.bstrVal)); }

TEST(Variant, ClearReleasesWhatItOwns) {
    CountingObject object;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_DISPATCH;
    v.pdispVal = &object;
    // The hand-filled VARIANT needs a reference of its own: the count goes from 1 to 2 here, and
    // the clear brings it back to 1, leaving only the local object's.
    object.AddRef();
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.references, 1u);
    EXPECT_EQ(v.vt, VT_EMPTY);

    // A reference to an interface is borrowed: nothing is released.
    IDispatch* held = &object;
    // Plain assignment is enough because the clear above left v empty.
    v.vt = VT_DISPATCH | VT_BYREF;
    v.ppdispVal = &held;
    ASSERT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(object.references, 1u);
}

TEST(Variant, ReaderTypesCarryBorrowedPointers) {
    // The pointer is not an interface; touching it as one would crash.
    int reader = 0;
    for (VARTYPE vt : {VT_TABLEREADER, VT_SPATIALREADER}) {
        VARIANT v;
        VariantInit(&v);
        v.vt = vt;
        v.byref = &reader;
        VARIANT copy;
        VariantInit(&copy);
        ASSERT_EQ(VariantCopy(&copy, &v), S_OK);
        EXPECT_EQ(copy.vt, vt);
        EXPECT_EQ(copy.byref, &reader);
        // With no VT_BYREF bit there is nothing to follow, so the indirect copy must behave like
        // the plain one and keep the same pointer.
        ASSERT_EQ(VariantCopyInd(&copy, &v), S_OK);
        EXPECT_EQ(copy.byref, &reader);
        EXPECT_EQ(VariantClear(&copy), S_OK);
        EXPECT_EQ(VariantClear(&v), S_OK);
        EXPECT_EQ(v.vt, VT_EMPTY);
    }
}

TEST(Variant, CopyIsDeep) {
    CountingObject object;
    VARIANT source, target;
    VariantInit(&source);
    VariantInit(&target);
    source.vt = VT_BSTR;
    // The explicit length keeps the embedded null; a copy that stopped at a terminator would fail
    // the comparison below.
    source.bstrVal = SysAllocStringLen(u"a\0b", 3);
    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    EXPECT_NE(target.bstrVal, source.bstrVal);
    EXPECT_EQ(Text(target), std::u16string(u"a\0b", 3));

    // Copying over a value releases the old one (the string above).
    VariantClear(&source);
    source.vt = VT_UNKNOWN;
    source.punkVal = &object;
    object.AddRef();
    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    // One reference each for the local object, source and target.
    EXPECT_EQ(object.references, 3u);
    VariantClear(&target);
    VariantClear(&source);
    EXPECT_EQ(object.references, 1u);

    source.vt = VT_ARRAY | VT_I4;
    source.parray = SafeArrayCreateVector(VT_I4, 0, 2);
    ASSERT_EQ(VariantCopy(&target, &source), S_OK);
    EXPECT_NE(target.parray, source.parray);
    VariantClear(&target);
    VariantClear(&source);
}

TEST(Variant, CopyIndFollowsReferences) {
    int32_t number = 42;
    BSTR text = SysAllocString(u"abc");
    DECIMAL dec{};
    dec.scale = 1;
    dec.Lo64 = 15;
    VARIANT inner;
    VariantInit(&inner);
    inner.vt = VT_BSTR;
    // inner and text now share one string, which is freed once, by the clear of inner at the end;
    // text must not be freed separately.
    inner.bstrVal = text;

    struct Case {
        VARTYPE vt;
        void* pointer;
        VARTYPE expected;
    } cases[] = {
        {VT_I4 | VT_BYREF, &number, VT_I4},
        {VT_BSTR | VT_BYREF, &text, VT_BSTR},
        {VT_DECIMAL | VT_BYREF, &dec, VT_DECIMAL},
        {VT_VARIANT | VT_BYREF, &inner, VT_BSTR},
    };
    for (const Case& c : cases) {
        VARIANT source, copy;
        VariantInit(&source);
        VariantInit(&copy);
        source.vt = c.vt;
        source.byref = c.pointer;
        ASSERT_EQ(VariantCopyInd(&copy, &source), S_OK) << c.vt;
        EXPECT_EQ(copy.vt, c.expected) << c.vt;
        if (c.expected == VT_I4) {
            EXPECT_EQ(copy.lVal, 42);
        } else if (c.expected == VT_BSTR) {
            EXPECT_NE(copy.bstrVal, text) << "the string is copied, not shared";
            EXPECT_EQ(Text(copy), u"abc");
        } else {
            EXPECT_EQ(copy.decVal.Lo64, 15u);
        }
        // Only the copy owns anything; source merely points at the locals above.
        VariantClear(&copy);
    }

    // A reference to a reference to a VARIANT is refused.
    VARIANT middle, outer, copy;
    VariantInit(&copy);
    middle.vt = VT_VARIANT | VT_BYREF;
    middle.pvarVal = &inner;
    outer.vt = VT_VARIANT | VT_BYREF;
    outer.pvarVal = &middle;
    EXPECT_EQ(VariantCopyInd(&copy, &outer), E_INVALIDARG);

    // In place: the reference becomes the value.
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_VARIANT | VT_BYREF;
    self.pvarVal = &inner;
    // Source and destination are the same VARIANT, so the reference must be read before it is
    // overwritten. Afterwards self has its own string, cleared separately from inner's.
    ASSERT_EQ(VariantCopyInd(&self, &self), S_OK);
    EXPECT_EQ(self.vt, VT_BSTR);
    EXPECT_EQ(Text(self), u"abc");
    VariantClear(&self);
    VariantClear(&inner);
}

TEST(Variant, BadTypesAreRefusedAndLeaveTargets) {
    VARIANT bad, target;
    VariantInit(&bad);
    VariantInit(&target);
    target.vt = VT_I4;
    target.lVal = 7;
    // Some of these are known types in a forbidden form: VT_VARIANT is valid only with VT_BYREF or
    // VT_ARRAY, and VT_EMPTY cannot be a reference.
    for (VARTYPE vt : {VARTYPE(15), VARTYPE(VT_VOID), VARTYPE(VT_EMPTY | VT_BYREF), VARTYPE(VT_VARIANT),
                       VARTYPE(0x1000 | VT_I4), VARTYPE(0xDDDF)}) {
        bad.vt = vt;
        EXPECT_EQ(VariantClear(&bad), DISP_E_BADVARTYPE) << vt;
        // The type must be checked before the target is released, or the 7 would be lost on
        // failure.
        EXPECT_EQ(VariantCopy(&target, &bad), DISP_E_BADVARTYPE) << vt;
        EXPECT_EQ(target.vt, VT_I4);
        EXPECT_EQ(target.lVal, 7);
    }
    EXPECT_EQ(VariantClear(nullptr), E_INVALIDARG);
    EXPECT_EQ(VariantCopy(nullptr, &target), E_INVALIDARG);
}

TEST(Variant, LockedArrayIsNotCleared) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_UI1;
    v.parray = SafeArrayCreateVector(VT_UI1, 0, 4);
    // The lock makes the clear fail as a whole: v keeps both tag and pointer, so the array can
    // still be unlocked through v and then freed.
    ASSERT_EQ(SafeArrayLock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), DISP_E_ARRAYISLOCKED);
    EXPECT_EQ(v.vt, VT_ARRAY | VT_UI1) << "the VARIANT still holds the array in use";
    ASSERT_EQ(SafeArrayUnlock(v.parray), S_OK);
    EXPECT_EQ(VariantClear(&v), S_OK);
}

TEST(VariantClass, OwnsCopiesAndConverts) {
    korvel::Variant text(u"12.5");
    korvel::Variant copy = text;
    EXPECT_NE(copy.get().bstrVal, text.get().bstrVal);
    EXPECT_DOUBLE_EQ(copy.ToDouble(), 12.5);
    EXPECT_EQ(copy.ToInt32(), 12) << "half to even";
    EXPECT_EQ(copy.vt(), VT_BSTR) << "reading as a number leaves the value alone";
    // True is stored as VARIANT_TRUE, which is -1, and the text shows that number.
    EXPECT_EQ(korvel::Variant(true).ToText(), u"-1");
    EXPECT_THROW((void)korvel::Variant(u"abc").ToDouble(), korvel::VariantError);

    // Unlike the To... readers, this replaces the held value itself.
    EXPECT_EQ(copy.ChangeType(VT_R8), S_OK);
    EXPECT_EQ(copy.vt(), VT_R8);

    int32_t number = 5;
    VARIANT byref;
    VariantInit(&byref);
    byref.vt = VT_I4 | VT_BYREF;
    byref.plVal = &number;
    // The number is read at the time of the call, so the later change to 6 does not reach owned.
    korvel::Variant owned = korvel::Variant::CopyIndirect(byref);
    number = 6;
    EXPECT_EQ(owned.vt(), VT_I4);
    EXPECT_EQ(owned.get().lVal, 5);

    korvel::Variant moved = std::move(text);
    EXPECT_EQ(moved.vt(), VT_BSTR);
    EXPECT_TRUE(text.IsEmpty());  // NOLINT(bugprone-use-after-move)
    // Detach gives the value up without freeing it. The raw VARIANT is then the sole owner until
    // Attach takes it over and empties it, so the string is freed once.
    VARIANT detached = moved.Detach();
    EXPECT_TRUE(moved.IsEmpty());
    korvel::Variant back = korvel::Variant::Attach(detached);
    EXPECT_EQ(detached.vt, VT_EMPTY);
    EXPECT_EQ(back.ToText(), u"12.5");
}

}  // namespace
