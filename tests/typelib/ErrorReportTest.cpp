// The routine every automation member reports its failures through: the
// HRESULT it answers and the thread's error info it leaves.
#include "typelib/ErrorReport.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// Calls both forms of ReportError and checks the HRESULT together with the error info left on the
// thread. TakeError moves that info into a Reported and empties the slot, so one case cannot pass
// on what an earlier one left. The cases cover known and unknown message numbers, identifiers that
// belong to no class, null and overlong texts, and two reports in a row.
struct Reported {
    bool present = false;
    // Starts as something other than GUID_NULL, so the later comparison proves that GetGUID wrote
    // it.
    GUID guid{1, 2, 3, {}};
    std::u16string source;
    // Tells a null source from an empty one, which the string alone cannot.
    bool hasSource = false;
    std::u16string description;
};

// Takes the thread's current error info, leaving the slot empty.
Reported TakeError() {
    Reported out;
    IErrorInfo* info = nullptr;
    // An empty slot answers S_FALSE, and the result then keeps present at false.
    if (GetErrorInfo(0, &info) != S_OK || !info) return out;
    out.present = true;
    info->GetGUID(&out.guid);
    BSTR text = nullptr;
    info->GetSource(&text);
    out.hasSource = text != nullptr;
    if (text) out.source.assign(text, SysStringLen(text));
    // The getters hand over strings that the caller must free; freeing null does nothing.
    SysFreeString(text);
    // Keeps the freed source from being read as the description if the next getter writes nothing.
    text = nullptr;
    info->GetDescription(&text);
    if (text) out.description.assign(text, SysStringLen(text));
    SysFreeString(text);
    info->Release();
    return out;
}

TEST(ReportError, NumberedMessagesComeFromTheStringTable) {
    // Class and message are looked up separately: an unknown number keeps its source, and an
    // unknown class keeps its text.
    struct Case {
        const CLSID* clsid;
        uint32_t number;
        const char16_t* source;  // null: none
        const char16_t* description;
    } cases[] = {
        {&CLSID_Map, 520, u"Korvel.Map.1", u"Invalid layer number."},
        {&CLSID_Layer, 523, u"Korvel.Layer.1",
         u"Invalid search method. PointInPolygon is supported for polygonal layers only."},
        {&CLSID_Recordset, 528, u"Korvel.Recordset.1",
         u"An error occured or the data source does not support record editing."},
        {&CLSID_points, 526, u"Korvel.Points.1", u"Shape required."},
        {&CLSID_Layer, 530, u"Korvel.Layer.1", u"Invalid filter method."},
        {&CLSID_Map, 527, u"Korvel.Map.1", u"Unknown Error"},  // no such message
        {&CLSID_Map, 519, u"Korvel.Map.1", u"Unknown Error"},
        {&GUID_NULL, 521, nullptr, u"Invalid layer name."},   // no class: no source
        {&IID_ICMap, 525, nullptr, u"Recordset does not contain records."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        // The number is added even when it has no message: 520 is 0x208 and gives 0x80040208, and
        // 527 gives 0x8004020F.
        EXPECT_EQ(ReportError(*c.clsid, c.number), static_cast<HRESULT>(0x80040000u + c.number));
        const Reported r = TakeError();
        ASSERT_TRUE(r.present);
        EXPECT_EQ(r.guid, GUID_NULL);
        EXPECT_EQ(r.hasSource, c.source != nullptr);
        if (c.source) {
            EXPECT_EQ(r.source, c.source);
        }
        EXPECT_EQ(r.description, c.description);
    }
}

TEST(ReportError, LiteralTextsAnswerDispException) {
    // Outlives the table below, which keeps a bare pointer into it.
    const std::u16string longText(3000, u'x');
    struct Case {
        const char16_t* text;
        std::u16string description;
    } cases[] = {
        {u"Network was not loaded", u"Network was not loaded"},
        {u"Invalid expression syntax", u"Invalid expression syntax"},
        {nullptr, u"Unknown Error"},
        {longText.c_str(), std::u16string(1023, u'x')},  // a buffer of 1024 with its zero
    };
    for (const Case& c : cases) {
        // The pointer's type selects the text form even when its value is null.
        EXPECT_EQ(ReportError(CLSID_Network, c.text), DISP_E_EXCEPTION);
        const Reported r = TakeError();
        ASSERT_TRUE(r.present);
        EXPECT_EQ(r.source, u"Korvel.Network.1");
        EXPECT_EQ(r.description, c.description);
    }
}

TEST(ReportError, TheLatestReportReplacesTheEarlierOne) {
    ReportError(CLSID_Map, 520);
    ReportError(CLSID_Layer, 522);
    const Reported r = TakeError();
    EXPECT_EQ(r.source, u"Korvel.Layer.1");
    EXPECT_EQ(r.description, u"Invalid search method.");
    EXPECT_FALSE(TakeError().present) << "taking the error empties the slot";
}

}  // namespace
}  // namespace korvel
