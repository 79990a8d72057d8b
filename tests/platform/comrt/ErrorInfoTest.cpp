/*
 * Checks the error object and the per-thread slot that SetErrorInfo and GetErrorInfo share.
 * MakeError builds an object through its writing interface and returns the reading one, and
 * DescriptionOf reads the text back. Most checks follow the reference count: the slot holds one
 * reference of its own, and getting the error moves that reference to the caller and leaves the
 * slot empty.
 */
#include <gtest/gtest.h>
#include <korvel/automation.h>

#include <string>
#include <thread>

namespace {

// The caller owns the one reference returned. QueryInterface adds a second to the one from
// creation, and releasing create drops the first, so the count ends at 1.
IErrorInfo* MakeError(const char16_t* description) {
    ICreateErrorInfo* create = nullptr;
    EXPECT_EQ(CreateErrorInfo(&create), S_OK);
    create->SetSource(const_cast<LPOLESTR>(u"Korvel.Tools.1"));
    create->SetDescription(const_cast<LPOLESTR>(description));
    IErrorInfo* info = nullptr;
    EXPECT_EQ(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
    create->Release();
    return info;
}

// Frees the string it receives and leaves the caller's reference on info alone. A null description
// comes out as empty text, because SysStringLen of null is 0.
std::u16string DescriptionOf(IErrorInfo* info) {
    BSTR text = nullptr;
    info->GetDescription(&text);
    std::u16string out(text ? text : u"", SysStringLen(text));
    SysFreeString(text);
    return out;
}

TEST(ErrorInfo, ObjectAnswersBothInterfaces) {
    IErrorInfo* info = MakeError(u"Invalid layer number.");
    void* other = nullptr;
    EXPECT_EQ(info->QueryInterface(IID_ICreateErrorInfo, &other), S_OK);
    // The 7 written here is read through info below, which shows that both interfaces reach the
    // same object.
    static_cast<ICreateErrorInfo*>(other)->SetHelpContext(7);
    static_cast<ICreateErrorInfo*>(other)->Release();
    EXPECT_EQ(info->QueryInterface(IID_IDispatch, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // Starts out nonzero, so reading GUID_NULL later proves that the call wrote the output.
    GUID guid{1, 2, 3, {}};
    DWORD context = 0;
    BSTR source = nullptr, helpFile = nullptr;
    EXPECT_EQ(info->GetGUID(&guid), S_OK);
    EXPECT_EQ(guid, GUID_NULL);
    EXPECT_EQ(info->GetHelpContext(&context), S_OK);
    EXPECT_EQ(context, 7u);
    EXPECT_EQ(info->GetSource(&source), S_OK);
    EXPECT_EQ(std::u16string(source), u"Korvel.Tools.1");
    EXPECT_EQ(info->GetHelpFile(&helpFile), S_OK);
    EXPECT_EQ(helpFile, nullptr) << "a field never set reads as null";
    EXPECT_EQ(DescriptionOf(info), u"Invalid layer number.");
    EXPECT_EQ(info->GetSource(nullptr), E_INVALIDARG);
    SysFreeString(source);
    EXPECT_EQ(info->Release(), 0u);
}

TEST(ErrorInfo, GetHandsOverAndEmptiesTheSlot) {
    IErrorInfo* info = MakeError(u"first");
    ASSERT_EQ(SetErrorInfo(0, info), S_OK);
    info->Release();  // the slot keeps it alive

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    ASSERT_EQ(got, info);
    EXPECT_EQ(DescriptionOf(got), u"first");
    EXPECT_EQ(got->Release(), 0u) << "the caller received the slot's only reference";

    // A non-null start value makes the null check below meaningful: an empty slot must still
    // overwrite the output.
    got = info;
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    EXPECT_EQ(got, nullptr);

    // Setting replaces and releases; setting null clears.
    IErrorInfo* first = MakeError(u"a");
    IErrorInfo* second = MakeError(u"b");
    ASSERT_EQ(SetErrorInfo(0, first), S_OK);
    ASSERT_EQ(SetErrorInfo(0, second), S_OK);
    // The count was 1 from creation and 2 once in the slot; replacing it took one away, so this
    // release reaches 0.
    EXPECT_EQ(first->Release(), 0u) << "replacing released the slot's reference";
    ASSERT_EQ(SetErrorInfo(0, nullptr), S_OK);
    EXPECT_EQ(second->Release(), 0u);
    EXPECT_EQ(GetErrorInfo(0, &got), S_FALSE);
    EXPECT_EQ(GetErrorInfo(0, nullptr), E_INVALIDARG);
    // The first argument is reserved and must be 0.
    EXPECT_EQ(SetErrorInfo(1, nullptr), E_INVALIDARG);
}

TEST(ErrorInfo, StaysWithItsThread) {
    IErrorInfo* mine = MakeError(u"main thread");
    SetErrorInfo(0, mine);
    mine->Release();

    std::u16string seenOnOther = u"unset";
    HRESULT otherResult = E_FAIL;
    std::thread other([&] {
        // A new thread starts with an empty slot even though the main thread has an error set.
        IErrorInfo* got = nullptr;
        otherResult = GetErrorInfo(0, &got);
        seenOnOther = got ? DescriptionOf(got) : u"";
        if (got) got->Release();
        // Left behind in this thread's slot: released when the thread ends,
        // which the leak checker confirms.
        IErrorInfo* left = MakeError(u"worker");
        SetErrorInfo(0, left);
        left->Release();
    });
    // Joining first makes the two captured results safe to read.
    other.join();
    EXPECT_EQ(otherResult, S_FALSE);
    EXPECT_EQ(seenOnOther, u"");

    IErrorInfo* got = nullptr;
    ASSERT_EQ(GetErrorInfo(0, &got), S_OK);
    EXPECT_EQ(DescriptionOf(got), u"main thread");
    got->Release();
}

}  // namespace
