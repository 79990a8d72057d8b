// The host reader interfaces: their slot order as a separately compiled host
// sees it, ownership of the readers a carrier VARIANT hands over, and the
// calls whose results the library must guard (names, values, rectangles).
#include "datasources/readers/HostReaders.h"

#include "platform/comrt/WideString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Calls slot `slot` of the object's vtable directly, as code compiled
// against another copy of the header would.
template <class R, class... Args>
R CallSlot(void* object, size_t slot, Args... args) {
    // With the common C++ ABIs an object with virtual functions starts with a pointer to its
    // vtable, an array of function pointers in declaration order. So the address passed in must be
    // that of the interface itself, not of some other base.
    void** vtable = *static_cast<void***>(object);
    // The object goes in as an ordinary first argument, which works where member functions use the
    // calling convention of free functions. Nothing checks R and Args against the real signature,
    // so callers spell the types out, as in int32_t{0}.
    auto function = reinterpret_cast<R (*)(void*, Args...)>(vtable[slot]);
    return function(object, args...);
}

// A table of two rows and three columns: x, y and a name. Every call notes
// its slot; names are written as the reader is told to.
class FakeTable final : public ITableReader {
public:
    // The counter may be null here, since several tests let an owner release the table and don't
    // count it; Release checks for that.
    explicit FakeTable(int* releases = nullptr) : releases_(releases) {}

    // Holds the slot numbers in call order. A test compares the whole list, which also tells apart
    // methods that give the same answer.
    std::vector<int> slots;
    std::u16string nameToWrite = u"NAME";
    bool ignoreCapacity = false;  // writes the whole name, no terminator when it fills the buffer
    // The capacity the library passed in the last GetColumnName call, counted in characters and
    // including the terminator.
    int32_t seenCapacity = 0;
    // Makes GetValue allocate a string and still answer false, so that someone has to free the
    // result of a failed read.
    bool failValueAfterWriting = false;

    int32_t GetXColumn() override { return Note(0, 0); }
    int32_t GetYColumn() override { return Note(1, 1); }
    int32_t GetGeometryColumn() override { return Note(2, -1); }
    int32_t GetStorageKind() override { return Note(3, ReaderStorageXY); }
    int32_t GetColumnCount() override { return Note(4, 3); }
    // The capacity includes the terminator. With cch 101 and a name of 140 characters, limit is
    // min(140, 100) = 100 and the NUL lands at index 100. With ignoreCapacity and 101 characters,
    // all 101 are copied and no NUL is written.
    bool GetColumnName(int32_t, char16_t* buffer, int32_t cch) override {
        Note(5, 0);
        seenCapacity = cch;
        const size_t limit = ignoreCapacity ? nameToWrite.size() : std::min<size_t>(nameToWrite.size(), size_t(cch - 1));
        std::memcpy(buffer, nameToWrite.data(), limit * sizeof(char16_t));
        // Skipped when the name fills the buffer, since index cch would lie one past its end.
        if (limit < static_cast<size_t>(cch)) buffer[limit] = u'\0';
        return true;
    }
    int32_t GetColumnWidth(int32_t) override { return Note(6, 20); }
    int32_t GetColumnDecimals(int32_t) override { return Note(7, 0); }
    int32_t GetColumnType(int32_t column) override { return Note(8, column == 2 ? kReaderTextType : 3); }
    int32_t GetRowCount() override { return Note(9, 2); }
    // Column 2 holds text, the others hold row * 10 + column, so row 1, column 0 reads as 10.0.
    // The result is overwritten without being cleared, so a string still in it would leak; the
    // caller must pass an empty VARIANT.
    bool GetValue(int32_t row, int32_t column, VARIANT* value) override {
        Note(10, 0);
        if (column == 2 || failValueAfterWriting) {
            value->vt = VT_BSTR;
            value->bstrVal = SysAllocString(row == 0 ? u"first" : u"second");
            return !failValueAfterWriting;
        }
        value->vt = VT_R8;
        value->dblVal = row * 10.0 + column;
        return true;
    }
    bool SetValue(int32_t, int32_t, const VARIANT*) override { return Note(11, 1); }
    bool Update() override { return Note(12, 1); }
    bool Delete(int32_t) override { return Note(13, 1); }
    int32_t FindRow(int32_t, const VARIANT*) override { return Note(14, -1); }
    // The reader destroys itself, so it has to come from new, be released once and not be touched
    // afterwards.
    void Release() override {
        if (releases_) ++*releases_;
        delete this;
    }

private:
    // Passes the answer through so that a method can note its slot and return in one expression.
    // In the bool methods the int converts, so Note(11, 1) answers true.
    int32_t Note(int slot, int32_t answer) {
        slots.push_back(slot);
        return answer;
    }
    int* releases_;
};

// A cursor over three rows. Most of the plain getters answer 10 plus their slot number, so a call
// that lands in the wrong slot shows in its result. The storage kind in slot 3 is the exception.
class FakeCursor final : public IReaderCursor {
public:
    // Unlike in the table, the counter is required: Release increments it without a check.
    explicit FakeCursor(int* releases) : releases_(releases) {}
    int32_t GetXColumn() override { return 10; }
    int32_t GetYColumn() override { return 11; }
    int32_t GetGeometryColumn() override { return 12; }
    int32_t GetStorageKind() override { return ReaderStorageWkb; }
    int32_t GetColumnCount() override { return 14; }
    bool GetColumnName(int32_t, char16_t*, int32_t) override { return false; }
    int32_t GetColumnWidth(int32_t) override { return 16; }
    int32_t GetColumnDecimals(int32_t) override { return 17; }
    int32_t GetColumnType(int32_t) override { return 18; }
    // The value encodes its position as 100 + row * 10 + column: row 1, column 3 gives 113. Before
    // the first move the row is -1, so a move has to come first.
    bool GetValue(int32_t column, VARIANT* value) override {
        value->vt = VT_I4;
        value->lVal = 100 + row_ * 10 + column;
        return true;
    }
    bool MoveFirst() override { return (row_ = 0), true; }
    // Answers true for rows 0 to 2 and false once the row reaches 3. From the initial -1 a first
    // MoveNext also lands on row 0.
    bool MoveNext() override { return ++row_ < 3; }
    void Release() override {
        ++*releases_;
        delete this;
    }

private:
    int* releases_;
    int row_ = -1;
};

// A spatial reader that remembers the rectangles it is given.
class FakeSpatial final : public ISpatialReader {
public:
    // The same counter is handed to the tables and cursors the queries create, so it sums the
    // releases of the reader and its results.
    explicit FakeSpatial(int* releases) : releases_(releases) {}
    std::vector<ReaderRect> rects;
    int32_t GetShapeKind() override { return 2; }
    bool GetCoordSys(ICoordSys** system) override {
        *system = nullptr;
        return false;
    }
    // The arguments run x-min, y-max, x-max, y-min, while ReaderRect stores y-min before x-max.
    // Four different values make a mix-up of the two orders visible.
    bool GetExtent(double* xmin, double* ymax, double* xmax, double* ymin) override {
        *xmin = -10, *ymax = 20, *xmax = 30, *ymin = -40;
        return true;
    }
    // The rectangle is optional and is copied, so the test can look at it after the caller's is
    // gone. The new table belongs to the caller, who must release it.
    bool Query(const ReaderRect* rect, const char16_t*, ITableReader** result) override {
        if (rect) rects.push_back(*rect);
        *result = new FakeTable(releases_);
        return true;
    }
    bool QueryCursor(const ReaderRect* rect, IReaderCursor** result) override {
        if (rect) rects.push_back(*rect);
        *result = new FakeCursor(releases_);
        return true;
    }
    bool GetAttributeTable(ITableReader** result) override {
        *result = nullptr;
        return false;
    }
    bool QueriesReturnTables() override { return true; }
    void Release() override {
        ++*releases_;
        delete this;
    }
    int32_t GetFieldCount() override { return 1; }
    // Fills the whole buffer whatever its size: a capacity of 101 gives 100 times 'f' and the NUL.
    // The length of the result therefore tells which capacity the library passed.
    bool GetFieldName(int32_t, char16_t* buffer, int32_t cch) override {
        const std::u16string name(static_cast<size_t>(cch - 1), u'f');
        // Copying cch characters from a string of cch - 1 is within bounds because c_str() ends in
        // a terminator, which is copied along.
        std::memcpy(buffer, name.c_str(), static_cast<size_t>(cch) * sizeof(char16_t));
        return true;
    }
    int32_t GetFieldWidth(int32_t) override { return 9; }
    int32_t GetFieldDecimals(int32_t) override { return 2; }
    int32_t GetFieldType(int32_t) override { return 3; }

private:
    int* releases_;
};

TEST(HostReaderAbi, TableReaderSlotsInOrder) {
    TableReaderPtr table(new FakeTable());
    auto* fake = static_cast<FakeTable*>(table.get());
    // Converting to void* drops the type, so the pointer is first made an ITableReader*; CallSlot
    // reads the vtable pointer at exactly this address.
    void* object = static_cast<ITableReader*>(fake);
    EXPECT_EQ(CallSlot<int32_t>(object, 0), 0);
    EXPECT_EQ(CallSlot<int32_t>(object, 1), 1);
    EXPECT_EQ(CallSlot<int32_t>(object, 2), -1);
    EXPECT_EQ(CallSlot<int32_t>(object, 3), ReaderStorageXY);
    EXPECT_EQ(CallSlot<int32_t>(object, 4), 3);
    char16_t name[kReaderNameCapacity] = {};
    EXPECT_TRUE(CallSlot<bool>(object, 5, int32_t{0}, name, kReaderNameCapacity));
    EXPECT_EQ(std::u16string(name), u"NAME");
    EXPECT_EQ(CallSlot<int32_t>(object, 6, int32_t{0}), 20);
    EXPECT_EQ(CallSlot<int32_t>(object, 7, int32_t{0}), 0);
    EXPECT_EQ(CallSlot<int32_t>(object, 8, int32_t{2}), kReaderTextType);
    EXPECT_EQ(CallSlot<int32_t>(object, 9), 2);
    VARIANT v;
    VariantInit(&v);
    // Row 1, column 0 is a numeric cell, 1 * 10.0 + 0 = 10.0, so both arguments must arrive in the
    // right order.
    EXPECT_TRUE(CallSlot<bool>(object, 10, int32_t{1}, int32_t{0}, &v));
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_EQ(v.dblVal, 10.0);
    EXPECT_TRUE(CallSlot<bool>(object, 11, int32_t{0}, int32_t{0}, static_cast<const VARIANT*>(&v)));
    EXPECT_TRUE(CallSlot<bool>(object, 12));
    EXPECT_TRUE(CallSlot<bool>(object, 13, int32_t{0}));
    EXPECT_EQ(CallSlot<int32_t>(object, 14, int32_t{0}, static_cast<const VARIANT*>(&v)), -1);
    // The return values alone would not prove the order: slots 11 to 13 all answer true. The noted
    // numbers do, since each method records its own.
    EXPECT_EQ(fake->slots, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    int releases = 0;
    // Held by a raw pointer because calling slot 15 deletes the object; an owning pointer would
    // release it a second time.
    auto* other = new FakeTable(&releases);
    CallSlot<void>(static_cast<ITableReader*>(other), 15);
    EXPECT_EQ(releases, 1) << "slot 15 is Release";
}

TEST(HostReaderAbi, CursorAndSpatialReaderSlotsInOrder) {
    int releases = 0;
    auto* cursor = new FakeCursor(&releases);
    void* c = static_cast<IReaderCursor*>(cursor);
    for (size_t slot = 0; slot < 4; ++slot) EXPECT_EQ(CallSlot<int32_t>(c, slot), slot == 3 ? ReaderStorageWkb : int32_t(10 + slot));
    // MoveFirst comes before the read because the row starts at -1. On row 0, column 2 the value
    // is 100 + 0 + 2 = 102.
    EXPECT_TRUE(CallSlot<bool>(c, 10));
    VARIANT v;
    VariantInit(&v);
    EXPECT_TRUE(CallSlot<bool>(c, 9, int32_t{2}, &v));
    EXPECT_EQ(v.lVal, 102);
    EXPECT_TRUE(CallSlot<bool>(c, 11));
    CallSlot<void>(c, 12);
    EXPECT_EQ(releases, 1);

    auto* spatial = new FakeSpatial(&releases);
    void* s = static_cast<ISpatialReader*>(spatial);
    EXPECT_EQ(CallSlot<int32_t>(s, 0), 2);
    // Starts as a pointer that is not null, so the check for null below proves that the call wrote
    // to it. It is never followed.
    ICoordSys* system = reinterpret_cast<ICoordSys*>(&v);
    EXPECT_FALSE(CallSlot<bool>(s, 1, &system));
    EXPECT_EQ(system, nullptr);
    double e[4] = {};
    EXPECT_TRUE(CallSlot<bool>(s, 2, &e[0], &e[1], &e[2], &e[3]));
    EXPECT_EQ(e[3], -40);
    const ReaderRect rect{1, 2, 3, 4};
    ITableReader* table = nullptr;
    EXPECT_TRUE(CallSlot<bool>(s, 3, &rect, static_cast<const char16_t*>(nullptr), &table));
    ASSERT_NE(table, nullptr);
    // All objects here share one counter: the cursor made it 1, this table makes it 2, the rows
    // below 3 and the spatial reader at the end 4.
    table->Release();
    IReaderCursor* rows = nullptr;
    EXPECT_TRUE(CallSlot<bool>(s, 4, &rect, &rows));
    ASSERT_NE(rows, nullptr);
    rows->Release();
    // The pointer still holds the address of the released table; the method overwrites it with
    // null and answers false.
    EXPECT_FALSE(CallSlot<bool>(s, 5, &table));
    EXPECT_TRUE(CallSlot<bool>(s, 6));
    EXPECT_EQ(CallSlot<int32_t>(s, 8), 1);
    EXPECT_EQ(CallSlot<int32_t>(s, 10, int32_t{0}), 9);
    EXPECT_EQ(CallSlot<int32_t>(s, 11, int32_t{0}), 2);
    EXPECT_EQ(CallSlot<int32_t>(s, 12, int32_t{0}), 3);
    EXPECT_EQ(releases, 3);
    // Release is called last, out of slot order, because the object is gone afterwards.
    CallSlot<void>(s, 7);
    EXPECT_EQ(releases, 4) << "slot 7 is Release";
}

TEST(HostReaders, CarrierHandsTheReaderToOneOwner) {
    int releases = 0;
    {
        VARIANT carrier;
        VariantInit(&carrier);
        carrier.vt = VT_TABLEREADER;
        carrier.byref = static_cast<ITableReader*>(new FakeTable(&releases));
        VARIANT copy;
        VariantInit(&copy);
        // The carrier holds a bare pointer, so a copy duplicates the address and not the reader.
        // Two VARIANTs now name one reader, and only one owner may come out of them.
        ASSERT_EQ(VariantCopy(&copy, &carrier), S_OK);
        EXPECT_EQ(copy.byref, carrier.byref) << "a copy is the same borrowed pointer";
        // Asking for the wrong kind must neither take nor clear the carrier, or the reader would
        // be lost for the right call that follows.
        EXPECT_EQ(TakeSpatialReader(&carrier), nullptr) << "not a spatial reader";
        EXPECT_EQ(carrier.vt, VT_TABLEREADER) << "left alone";
        // Taking moves the pointer to the owner and empties the carrier, so a second take finds
        // nothing and can't make a second owner.
        TableReaderPtr table = TakeTableReader(&carrier);
        ASSERT_TRUE(table);
        EXPECT_EQ(carrier.vt, VT_EMPTY);
        EXPECT_EQ(TakeTableReader(&carrier), nullptr) << "taken once";
        // The copy still carries the address of the reader that the table pointer now owns. Were
        // clearing to release it, the owner would release it again.
        VariantClear(&copy);
        VariantClear(&carrier);
        EXPECT_EQ(releases, 0) << "clearing carriers releases nothing";
    }
    // The one release comes from the owner leaving its scope.
    EXPECT_EQ(releases, 1);

    VARIANT empty;
    VariantInit(&empty);
    empty.vt = VT_SPATIALREADER;
    EXPECT_EQ(TakeSpatialReader(&empty), nullptr) << "a null pointer";
    EXPECT_EQ(TakeTableReader(nullptr), nullptr);
    {
        VARIANT carrier;
        VariantInit(&carrier);
        carrier.vt = VT_SPATIALREADER;
        carrier.byref = static_cast<ISpatialReader*>(new FakeSpatial(&releases));
        SpatialReaderPtr spatial = TakeSpatialReader(&carrier);
        // The count goes on from 1, so the release at the end of this block makes it 2.
        ASSERT_TRUE(spatial);
    }
    EXPECT_EQ(releases, 2);
}

// Readers write 100 characters and a terminator: the buffer has room for
// both, and a reader that ignores the size it is told cannot make the
// library read past the buffer.
TEST(HostReaders, NamesFitTheirBuffer) {
    struct Case {
        const char* why;
        // The length of the name the reader holds; expected is the length the library should hand
        // back.
        size_t length;
        bool ignoreCapacity;
        size_t expected;
    };
    const Case cases[] = {
        {"short", 4, false, 4},
        {"100 characters and the NUL", 100, false, 100},
        {"longer names are cut by the reader", 140, false, 100},
        {"101 characters without a NUL are cut at 100", 101, true, 100},
        {"empty", 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        TableReaderPtr table(new FakeTable());
        auto* fake = static_cast<FakeTable*>(table.get());
        fake->nameToWrite = std::u16string(c.length, u'n');
        fake->ignoreCapacity = c.ignoreCapacity;
        const std::u16string name = ReadColumnName(table.get(), 0);
        // The library passes 101 in every case, for 100 characters and the terminator, however
        // long the name is.
        EXPECT_EQ(fake->seenCapacity, 101);
        EXPECT_EQ(name, std::u16string(c.expected, u'n'));
    }
    int releases = 0;
    SpatialReaderPtr spatial(new FakeSpatial(&releases));
    // The fake fills whatever capacity it gets, so 100 characters back mean that 101 were offered.
    EXPECT_EQ(ReadFieldName(spatial.get(), 0), std::u16string(100, u'f'));
    EXPECT_EQ(ReadColumnName(nullptr, 0), u"");
}

TEST(HostReaders, ValuesAreClearedBeforeAndAfterAFailedRead) {
    TableReaderPtr table(new FakeTable());
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"left over");  // freed before the read
    ASSERT_TRUE(ReadTableValue(table.get(), 1, 2, &v));
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.bstrVal), u"second");
    // A reader that allocates and then answers false: the library frees it.
    static_cast<FakeTable*>(table.get())->failValueAfterWriting = true;
    // The flag makes the reader leave an allocated string behind and answer false. The result must
    // come back as VT_EMPTY, so that the caller has nothing to free after a failure.
    EXPECT_FALSE(ReadTableValue(table.get(), 0, 0, &v));
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_FALSE(ReadTableValue(table.get(), 0, 0, nullptr));

    int releases = 0;
    ReaderCursorPtr cursor(new FakeCursor(&releases));
    // MoveFirst puts the cursor on row 0 and MoveNext on row 1, so column 3 reads as 100 + 10 + 3
    // = 113.
    ASSERT_TRUE(cursor->MoveFirst());
    ASSERT_TRUE(cursor->MoveNext());
    ASSERT_TRUE(ReadCursorValue(cursor.get(), 3, &v));
    EXPECT_EQ(v.lVal, 113);
}

TEST(HostReaders, RectanglesTravelInTheReadersOrder) {
    // DRect takes x-max before y-min and ReaderRect has them the other way round. Since the four
    // numbers differ, swapping any two of them would fail the checks below.
    const DRect query(1, 4, 3, 2);  // x-min 1, y-max 4, x-max 3, y-min 2
    const ReaderRect rect = ToReaderRect(query);
    double raw[4];
    // Looks at the bytes instead of the named fields, because a separately compiled reader depends
    // on the layout in memory.
    std::memcpy(raw, &rect, sizeof raw);
    EXPECT_EQ(std::vector<double>(raw, raw + 4), (std::vector<double>{1, 4, 2, 3})) << "x-min, y-max, y-min, x-max";
    EXPECT_EQ(FromReaderRect(rect), query);

    int releases = 0;
    SpatialReaderPtr spatial(new FakeSpatial(&releases));
    ITableReader* rows = nullptr;
    ASSERT_TRUE(spatial->Query(&rect, nullptr, &rows));
    // The query returns a raw pointer that the caller owns; wrapping it at once releases the table
    // at the end of the test.
    TableReaderPtr owned(rows);
    auto* fake = static_cast<FakeSpatial*>(spatial.get());
    ASSERT_EQ(fake->rects.size(), 1u);
    EXPECT_EQ(fake->rects[0].ymin, 2);
    EXPECT_EQ(fake->rects[0].xmax, 3);

    DRect extent;
    // GetExtent answers in the order x-min, y-max, x-max, y-min, which is also the order of the
    // DRect constructor, so the numbers appear unswapped here.
    ASSERT_TRUE(ReadSpatialExtent(spatial.get(), &extent));
    EXPECT_EQ(extent, DRect(-10, 20, 30, -40));
}

}  // namespace
}  // namespace korvel
