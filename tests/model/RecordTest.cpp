/*
 * Checks the record and list classes of the model through their public calls, giving bodies as
 * literal bytes and comparing the results with numbers worked out by hand. The first half covers
 * single records: sizes, CONTINUE chains, copying, reads at the edge of a body, and the limits
 * applied to row and error values. The second half covers the lists, where traced records write
 * their tag to a shared vector when freed and a traced list logs its notifications, so that
 * ownership and order become visible. The long list tests repeat each step on a std::vector and
 * compare the two after every step. The Excel 97 switch is state outside the records, so the test
 * that turns it on also turns it off.
 */
#include "model/BaseRecord.h"
#include "model/CellRecords.h"
#include "model/RecordList.h"
#include "model/SheetLimits.h"
#include "ModelTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace zv;
using namespace zv::test;

namespace {

TRecordPtr<TxBaseRecord> RawRecord(int id, size_t size, uint8_t fill = 0)
{
    return MakeRecord<TxBaseRecord>(id, std::vector<uint8_t>(size, fill));
}

TRecordPtr<TContinueRecord> Continue(size_t size, uint8_t fill = 0)
{
    return MakeRecord<TContinueRecord>(std::vector<uint8_t>(size, fill));
}

} // namespace

// The limit is enforced when the size is read, not when it is set: SetSize(8234) passes and the
// following GetSize fails. 8233 itself is still accepted. The last check gives three bytes, one
// fewer than the two words of a header.
TEST(RecordHeader, SizeLimitIs8233)
{
    TRecordHeader h = TRecordHeader::FromBytes(Bytes().u16(0x00FC).u16(8233).v);
    EXPECT_EQ(h.Id, 0x00FC);
    EXPECT_EQ(h.GetSize(), 8233);
    h.SetSize(8234);
    ExpectXlsErr([&] { h.GetSize(); }, 4);
    ExpectXlsErr([] { TRecordHeader::FromBytes(Bytes().u16(1).u8(0).v); }, 4);
}

TEST(RawRecord, SizesCountBodyChainAndHeaders)
{
    auto empty = RawRecord(0x99, 0);
    EXPECT_EQ(empty->TotalSize(), 4);
    EXPECT_EQ(empty->TotalSizeNoHeaders(), 0);

    auto r = RawRecord(0x99, 5);
    r->AddContinue(Continue(10));
    r->GetContinue()->AddContinue(Continue(20));
    // Each record adds a header of 4 bytes to its body: 5 + 4 for the head, 10 + 4 and 20 + 4 for
    // the links, 47 in all. Without headers it is 5 + 10 + 20 = 35, while GetDataSize counts the
    // head's own body alone.
    EXPECT_EQ(r->TotalSize(), 5 + 4 + 14 + 24);
    EXPECT_EQ(r->TotalSizeNoHeaders(), 35);
    EXPECT_EQ(r->GetDataSize(), 5);
    EXPECT_EQ(r->GetPieces().size(), 3u);
}

TEST(RawRecord, ConstructorTakesTheChainOver)
{
    TRecordPtr<TContinueRecord> chain = Continue(3);
    TxBaseRecord* raw = chain.get();
    auto r = MakeRecord<TxBaseRecord>(0x10, std::vector<uint8_t>{1, 2}, chain);
    // The chain is passed as a plain variable and still comes back empty, so a caller must not use
    // its pointer after the call. The same object, not a copy, is then found in the record.
    EXPECT_EQ(chain, nullptr);
    EXPECT_EQ(r->GetContinue(), raw);
}

TEST(RawRecord, SecondContinueIsAnInternalErrorAndKeepsTheChain)
{
    auto r = RawRecord(0x99, 2);
    r->AddContinue(Continue(7));
    // A record holds one direct CONTINUE; a further one has to be added to the last link. The
    // refused call must leave the first link in place, hence the size of 7 and not 9 afterwards.
    ExpectZvErr([&] { r->AddContinue(Continue(9)); }, 0);
    EXPECT_EQ(r->GetContinue()->GetDataSize(), 7);
}

TEST(RawRecord, CopyOwnsItsBodyAndChain)
{
    EXPECT_EQ(TBaseRecord::CopyTo(nullptr, nullptr), nullptr);

    // Body sizes and fill bytes differ in all three records, so a link that was copied twice,
    // skipped or swapped would show up in the comparisons below.
    auto src = RawRecord(0x99, 4, 0xAB);
    src->AddContinue(Continue(10, 1));
    src->GetContinue()->AddContinue(Continue(20, 2));
    TRecordPtr<TBaseRecord> copy = TBaseRecord::CopyTo(src.get(), nullptr);
    src.reset();  // freeing the source must leave the copy whole

    auto* x = dynamic_cast<TxBaseRecord*>(copy.get());
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->GetId(), 0x99);
    EXPECT_EQ(x->Data, std::vector<uint8_t>(4, 0xAB));
    ASSERT_NE(x->GetContinue(), nullptr);
    EXPECT_EQ(x->GetContinue()->Data, std::vector<uint8_t>(10, 1));
    ASSERT_NE(x->GetContinue()->GetContinue(), nullptr);
    EXPECT_EQ(x->GetContinue()->GetContinue()->Data, std::vector<uint8_t>(20, 2));
    EXPECT_EQ(x->TotalSize(), 4 + 4 + 14 + 24);
}

TEST(RawRecord, LongChainsAreCopiedSizedAndFreedWithoutRecursion)
{
    // A damaged stream can carry any number of CONTINUE records.
    constexpr int links = 300000;
    auto r = RawRecord(0x99, 1);
    // The tail is kept so that each link is added to the current last one. Adding to the head
    // again would be refused, since it already has a CONTINUE. The pointer only borrows: the chain
    // belongs to r.
    TxBaseRecord* tail = r.get();
    for (int i = 0; i < links; ++i) {
        tail->AddContinue(Continue(1));
        tail = tail->GetContinue();
    }
    // The head and each link have 1 byte of body and 4 of header, so the total is 5 * 300001 =
    // 1500005.
    EXPECT_EQ(r->TotalSize(), 5LL * (links + 1));
    // Both chains are freed when the test ends, which is part of what it checks: a destructor that
    // called itself for each link would nest 300000 deep and could exhaust the stack.
    TRecordPtr<TBaseRecord> copy = r->DoCopyTo(nullptr);
    EXPECT_EQ(copy->TotalSize(), 5LL * (links + 1));
}

TEST(RawRecord, ReadsOutsideTheBodyAreRecordErrors)
{
    // Words are stored low byte first, so the body is FE FF EF CD AB 89. That is why three bytes
    // from offset 1 are FF EF CD, running across the border of the two values.
    auto r = MakeRecord<TxBaseRecord>(0x99, Bytes().u16(0xFFFE).u32(0x89ABCDEF).v);
    EXPECT_EQ(r->GetWord(0), 0xFFFE);
    EXPECT_EQ(r->GetSmallInt(0), -2);
    EXPECT_EQ(r->GetCardinal(2), 0x89ABCDEFLL);
    EXPECT_EQ(r->CopyData(1, 3), (std::vector<uint8_t>{0xFF, 0xEF, 0xCD}));
    // The body has 6 bytes, at offsets 0 to 5. Each of these reads starts or ends outside it: a
    // word at 5 needs byte 6, a cardinal at 3 needs bytes 3 to 6, and three bytes from 4 also end
    // at 6.
    ExpectXlsErr([&] { r->GetWord(5); }, 14);
    ExpectXlsErr([&] { r->GetCardinal(3); }, 14);
    ExpectXlsErr([&] { r->GetWord(-1); }, 14);
    ExpectXlsErr([&] { r->CopyData(4, 3); }, 14);
    r->SetWord(4, 0x1234);
    EXPECT_EQ(r->GetWord(4), 0x1234);
    // A write past the end raises a different exception type from a read, so a handler for the
    // read errors above does not necessarily see it.
    EXPECT_THROW(r->SetCardinal(3, 1), ERangeError);
}

TEST(RowRecord, HeightAndXFLimits)
{
    // A height over the limit is cut to 8192, whereas an XF over its limit is not cut but replaced
    // by 0, as the next case shows.
    EXPECT_EQ(TRowRecord::CreateWithHeight(9000)->GetHeight(), 8192);
    // 70000 is above the largest XF of 65535. The row stays formatted and falls back to XF 0.
    auto formatted = TRowRecord::CreateFromValues(70000, true, 300, false, false, false, 0, false, false, false);
    EXPECT_TRUE(formatted->IsFormatted());
    EXPECT_EQ(formatted->GetXF(), 0);
    // With the formatted argument false the XF of 17 is dropped, although it is in range. The
    // negative height becomes 0.
    auto plain = TRowRecord::CreateFromValues(17, false, -5, true, false, true, 3, false, false, false);
    EXPECT_EQ(plain->GetXF(), 0);
    EXPECT_EQ(plain->GetHeight(), 0);
    EXPECT_EQ(plain->GetOutlineLevel(), 3);
    EXPECT_TRUE(plain->IsHidden());
    EXPECT_FALSE(plain->IsAutoHeight());

    // Under the Excel 97 limits a row keeps XFs up to 4000 only.
    SetExcel97Limits(1);
    EXPECT_EQ(GetMaxRowXF(), 4000);
    EXPECT_EQ(TRowRecord::CreateFromValues(4001, true, 0, false, false, false, 0, false, false, false)->GetXF(), 0);
    EXPECT_EQ(TRowRecord::CreateFromValues(4000, true, 0, false, false, false, 0, false, false, false)->GetXF(), 4000);
    // The limit outlives the call, so without this reset later tests would run with 4000. The
    // checks above are EXPECTs, which go on after a failure, so a failed one does not skip this
    // line.
    SetExcel97Limits(0);
    EXPECT_EQ(GetMaxRowXF(), 65535);
}

TEST(RowRecord, Biff8Body)
{
    // Builds a row body of 16 bytes in which only the height (offset 6), the options byte (offset
    // 12) and the XF word (offset 14) vary.
    auto body = [](unsigned height, unsigned options, unsigned xfWord) {
        return Bytes().u16(3).u16(0).u16(5).u16(height).u16(0).u16(0x1234).u8(options).u8(1).u16(xfWord).v;
    };
    // Adding 100 tells a mapped XF from the raw one: 17 in the body must come out as 117.
    auto map = [](int32_t xf) { return xf + 100; };

    auto r = TRowRecord::CreateFromBiff8(body(0x80FF, 0x80, 17), map);
    EXPECT_EQ(r->GetHeight(), 255);  // bits 14-15 dropped
    EXPECT_EQ(r->GetXF(), 117);
    EXPECT_EQ(r->GetReserved10(), 0x1234);
    // 8193 fits in the 14 bits that are kept, so here it is the height limit that brings it down
    // to 8192, not the mask.
    EXPECT_EQ(TRowRecord::CreateFromBiff8(body(8193, 0, 17), map)->GetHeight(), 8192);
    // Without bit 0x80 in the options the row has no format of its own, so the XF is 0 and not the
    // mapped 117.
    EXPECT_EQ(TRowRecord::CreateFromBiff8(body(300, 0x00, 17), map)->GetXF(), 0);

    // The XF word carries flags above its low 12 bits: 0x3405 splits into XF 0x405 (1029, mapped
    // to 1129) and 0x3000, the two thick borders. Mapping the whole word would give a wrong XF.
    auto thick = TRowRecord::CreateFromBiff8(body(300, 0x80, 0x3405), map);
    EXPECT_EQ(thick->GetXF(), 0x405 + 100);
    EXPECT_EQ(thick->GetExtraFlags(), TRowRecord::ExtraThickTop | TRowRecord::ExtraThickBottom);

    // Leaves 15 of the 16 bytes, so the XF word is cut in half and the body must be refused.
    auto shortBody = body(300, 0, 0);
    shortBody.pop_back();
    ExpectXlsErr([&] { TRowRecord::CreateFromBiff8(shortBody); }, 14);
}

// ---------------------------------------------------------------------------

namespace {

// A record that reports its end, to see who frees what.
class TTracedRecord final : public TXlsxBaseRecord {
public:
    TTracedRecord(int tag, std::vector<int>* freed) : tag_(tag), freed_(freed) {}
    // The copy gets the tag plus 100, so logs can tell it from its source, and reports to the same
    // vector.
    TRecordPtr<TBaseRecord> Clone() const override { return MakeRecord<TTracedRecord>(tag_ + 100, freed_); }
    int32_t CompareRec(const TBaseRecord& other) const override
    {
        // The cast is unchecked, so traced records may only be compared with each other. The
        // difference gives ascending order and cannot overflow with the small tags used here.
        return tag_ - static_cast<const TTracedRecord&>(other).tag_;
    }
    int Tag() const { return tag_; }

private:
    // Private, so a test cannot put a record on the stack or delete it directly; it has to be
    // freed through its owner. The order of tags in the vector is the order of destruction.
    ~TTracedRecord() override { freed_->push_back(tag_); }
    int tag_;
    // Borrowed. The vector must outlive every record that points to it, which is why tests declare
    // it before the list: locals are destroyed in reverse order.
    std::vector<int>* freed_;
};

// Logs each notification as a sign, a tag and the index passed in, so "-2@1" means that record 2
// was removed from index 1. Tests clear the log when they care only about the next call.
class TTracedList : public TBaseRecordList<TTracedRecord> {
public:
    void Added(TTracedRecord* r, int32_t index) override { log.push_back("+" + std::to_string(r->Tag()) + "@" + std::to_string(index)); }
    void Removed(TTracedRecord* r, int32_t index) override { log.push_back("-" + std::to_string(r->Tag()) + "@" + std::to_string(index)); }
    std::vector<std::string> log;
};

} // namespace

// A BOOLERR value out of range reads as a value every reader knows: a
// boolean byte other than 0 is true (1), an error byte that is no error code
// is #N/A.
TEST(BoolErrRecord, ValuesOutOfRangeReadAsKnownValues)
{
    struct Case {
        uint8_t value, isError;
        int32_t kind, code;
        double number;
    };
    // Kind 4 goes with booleans and code 255, kind 5 with errors and number 0. In the last row the
    // error flag is 2 and 7 is still read as an error code, so a flag other than 0 or 1 counts as
    // set.
    for (const Case& c : {Case{0, 0, 4, 255, 0}, Case{1, 0, 4, 255, 1}, Case{2, 0, 4, 255, 1},
                          Case{255, 0, 4, 255, 1}, Case{7, 1, 5, 7, 0}, Case{43, 1, 5, 43, 0},
                          Case{99, 1, 5, 42, 0}, Case{1, 1, 5, 42, 0}, Case{7, 2, 5, 7, 0}}) {
        SCOPED_TRACE(testing::Message() << int(c.value) << " " << int(c.isError));
        const auto r = TBoolErrRecord::CreateFromBody(Bytes().u16(0).u16(0).u16(15).u8(c.value).u8(c.isError).v);
        const TNumericValue v = r->GetNumericValue();
        EXPECT_EQ(v.Kind, c.kind);
        EXPECT_EQ(v.ErrorCode, c.code);
        EXPECT_EQ(v.Value, c.number);
        if (c.kind == 5) {
            EXPECT_EQ(r->ErrorCode(), c.code);
        }
    }
    // 263 has 7, a known code, in its low byte. Expecting 42 shows that the whole number is judged
    // before it is cut to a byte.
    EXPECT_EQ(TBoolErrRecord::CreateFromError(7 + 256)->ErrorCode(), 42);
}

TEST(RecordList, NotificationsAndOwnership)
{
    std::vector<int> freed;
    TTracedList list;
    for (int i = 1; i <= 3; ++i)
        list.Add(MakeRecord<TTracedRecord>(i, &freed));
    // The tags went in as 1, 2, 3, yet the list does not count as sorted: Add makes no claim about
    // order, even when the order happens to be right.
    EXPECT_FALSE(list.IsSorted());
    EXPECT_EQ(list.log, (std::vector<std::string>{"+1@0", "+2@1", "+3@2"}));

    // SetItem with nil announces the removal and nothing new.
    list.log.clear();
    // The entry stays in the list as nil, so the count remains 3 and the record added next lands
    // at index 3.
    list.SetItem(1, nullptr);
    EXPECT_EQ(list.log, (std::vector<std::string>{"-2@1"}));
    EXPECT_EQ(freed, (std::vector<int>{2}));
    EXPECT_EQ(list.TotalSize(), 0);  // nil entries are skipped

    list.Add(MakeRecord<TTracedRecord>(4, &freed));
    list.log.clear();
    list.Clear();
    // Clear works from the last entry to the first, so each announced index still fits the list at
    // that moment. The nil at index 1 is not announced. The records are freed in the same order,
    // after the 2 freed earlier.
    EXPECT_EQ(list.log, (std::vector<std::string>{"-4@3", "-3@2", "-1@0"}));
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(freed, (std::vector<int>{2, 4, 3, 1}));
}

TEST(RecordList, IndexErrors)
{
    std::vector<int> freed;
    TTracedList list;
    ExpectIndexOutOfBounds([&] { list.GetItem(0); });
    list.Add(MakeRecord<TTracedRecord>(1, &freed));
    ExpectIndexOutOfBounds([&] { list.GetItem(1); });
    ExpectIndexOutOfBounds([&] { list.GetItem(-1); });
    ExpectIndexOutOfBounds([&] { list.SetItem(1, nullptr); });
    ExpectIndexOutOfBounds([&] { list.Delete(1); });
    // With one entry, index 1 would be a valid place to insert, at the end; 2 is the first that is
    // not.
    ExpectIndexOutOfBounds([&] { list.Insert(2, nullptr); });
    ExpectIndexOutOfBounds([&] { list.Insert(-1, nullptr); });
}

TEST(RecordList, CopyFromAnnouncesEachCopyAtItsOwnIndex)
{
    std::vector<int> freed;
    TTracedList source;
    source.Add(MakeRecord<TTracedRecord>(1, &freed));
    source.Add(MakeRecord<TTracedRecord>(2, &freed));
    TTracedList dest;
    // An entry already in the list shifts the copies, so that source and destination indexes
    // differ.
    dest.Add(MakeRecord<TTracedRecord>(9, &freed));
    dest.log.clear();

    dest.CopyFrom(&source, nullptr);
    // Copies land at 1 and 2 of this list; their positions in the source
    // (0 and 1) would point a name cache at the wrong records.
    EXPECT_EQ(dest.log, (std::vector<std::string>{"+101@1", "+102@2"}));
    EXPECT_EQ(dest.GetItem(2)->Tag(), 102);

    // A list cannot be copied onto itself, and a null source is accepted and adds nothing. The
    // count of 3 confirms that neither call changed the list.
    ExpectXlsErr([&] { dest.CopyFrom(&dest, nullptr); }, 0);
    dest.CopyFrom(nullptr, nullptr);
    EXPECT_EQ(dest.Count(), 3);
}

// The list answers as a plain vector of its records through deletions (any
// order, the last ones, nil entries), extractions, insertions, sorts and
// clears, and a record's slot stays its own while the layout holds.
TEST(RecordList, AnswersAsAPlainVectorThroughDeletionsInsertsAndSorts)
{
    enum TOp { AddRun, Delete, Extract, InsertInOrder, Sort, SetNil, Clear, InsertAt, Replace };
    struct TStep {
        TOp Op;
        int Arg = 0;  // AddRun: count; Delete, Extract, SetNil, InsertAt, Replace: the index; InsertInOrder: the tag
    };
    struct TCase {
        const char* Name;
        std::vector<TStep> Steps;
    };
    std::vector<TStep> front{{AddRun, 40}};
    for (int i = 0; i < 40; ++i)
        front.push_back({Delete, 0});
    // Removes 45 of 60 entries, every third by extraction. At step i there are 60 - i entries
    // left, so the remainder is always a valid index: at i = 10 it is 70 % 50 = 20.
    std::vector<TStep> middle{{AddRun, 60}};
    for (int i = 0; i < 45; ++i)
        middle.push_back({i % 3 == 0 ? Extract : Delete, (i * 7) % (60 - i)});
    // Indexes refer to the list as it is at that step, so changing one step shifts the meaning of
    // the later ones. In the third case 10 entries lose index 3, then 7, and the next deletions at
    // 7, 6 and 5 each hit the current last entry. InsertInOrder steps need tags that are ascending
    // at that point.
    const TCase cases[] = {
        {"from the front", front},
        {"from anywhere, past the fold", middle},
        {"the last after marks", {{AddRun, 10}, {Delete, 3}, {Delete, 7}, {Delete, 7}, {Delete, 6}, {Delete, 5},
                                  {AddRun, 2}, {Delete, 4}, {Delete, 2}}},
        {"inserted among marks", {{AddRun, 10}, {Delete, 2}, {Delete, 5}, {InsertInOrder, 4}, {InsertInOrder, 2},
                                  {Delete, 0}, {InsertInOrder, 1005}, {Delete, 3}}},
        {"sorted among marks", {{AddRun, 6}, {InsertInOrder, 3}, {AddRun, 3}, {Delete, 1}, {Delete, 4}, {Sort},
                                {Delete, 0}, {AddRun, 1}}},
        {"nil entries", {{AddRun, 6}, {SetNil, 1}, {SetNil, 4}, {Delete, 0}, {Delete, 0}, {SetNil, 1}, {Delete, 3},
                         {Sort}, {Delete, 0}}},
        {"cleared among marks", {{AddRun, 8}, {Delete, 2}, {Extract, 4}, {Clear}, {AddRun, 3}, {Delete, 1}}},
        {"inserted at an index among marks", {{InsertAt, 0}, {AddRun, 5}, {InsertAt, 0}, {Delete, 2}, {InsertAt, 3},
                                              {InsertAt, 7}, {Delete, 0}, {Delete, 6}, {InsertAt, 1}}},
        {"replaced", {{AddRun, 5}, {Replace, 0}, {Delete, 1}, {Replace, 2}, {Replace, 3}, {SetNil, 0}, {Replace, 0}}},
    };
    for (const TCase& c : cases) {
        // Declared before the list and the extracted records, because both still write to it when
        // they are destroyed.
        std::vector<int> freed;
        TTracedList list;
        std::vector<int> plain;  // the tags in order; 0 for nil
        // Keeps extracted records alive to the end of the case. Dropping the returned pointer
        // would free the record at once and fail the check that extraction frees nothing.
        std::vector<TRecordPtr<TTracedRecord>> extracted;
        // Tags run 1, 11, 21 and so on. They are never 0, which stands for nil in the plain
        // vector, and the gaps leave room for InsertInOrder tags such as 4.
        int nextTag = 1;
        for (size_t s = 0; s < c.Steps.size(); ++s) {
            const TStep& step = c.Steps[s];
            SCOPED_TRACE(std::string(c.Name) + ", step " + std::to_string(s));
            // Where each record stood before the step.
            const uint64_t layout = list.SlotLayout();
            // The tag is copied because the step may free the record. Afterwards the pointer is
            // only compared, never followed.
            struct TPlace {
                size_t Slot;
                const TTracedRecord* Record;
                int Tag;
            };
            std::vector<TPlace> places;
            for (int32_t i = 0; i < list.Count(); ++i)
                if (const TTracedRecord* r = list.GetItem(i))
                    places.push_back({list.SlotOf(i), r, r->Tag()});
            list.log.clear();
            freed.clear();
            const auto tagAt = [&](int index) { return std::to_string(plain[static_cast<size_t>(index)]); };
            switch (step.Op) {
            case AddRun:
                for (int i = 0; i < step.Arg; ++i, nextTag += 10) {
                    list.Add(MakeRecord<TTracedRecord>(nextTag, &freed));
                    plain.push_back(nextTag);
                }
                break;
            case Delete:
            case Extract: {
                // Read before the erase below, as the notification carries the old index. A tag of
                // 0 means the entry was nil, which is neither announced nor freed.
                const int tag = plain[static_cast<size_t>(step.Arg)];
                if (step.Op == Delete)
                    list.Delete(step.Arg);
                else
                    extracted.push_back(list.Extract(step.Arg));
                const std::vector<std::string> announced{"-" + tagAt(step.Arg) + "@" + std::to_string(step.Arg)};
                EXPECT_EQ(list.log, tag ? announced : std::vector<std::string>{});
                // A deleted record is freed at once, an extracted one is not.
                EXPECT_EQ(freed, step.Op == Delete && tag ? std::vector<int>{tag} : std::vector<int>{});
                plain.erase(plain.begin() + step.Arg);
                break;
            }
            case InsertInOrder: {
                // upper_bound places a new tag after equal ones, and the list must return the same
                // index. The iterator has to be used before plain.insert, which invalidates it.
                const auto at = std::upper_bound(plain.begin(), plain.end(), step.Arg);
                EXPECT_EQ(list.InsertInOrder(MakeRecord<TTracedRecord>(step.Arg, &freed)), at - plain.begin());
                plain.insert(at, step.Arg);
                break;
            }
            case Sort:
                list.Sort();
                // Nil is 0 here and so sorts before every tag, which the list must match. In the
                // "nil entries" case the list is 21, nil, nil before sorting and nil, nil, 21
                // after it; the deletion that follows then takes a nil.
                std::stable_sort(plain.begin(), plain.end());
                break;
            case SetNil:
                list.SetItem(step.Arg, nullptr);
                plain[static_cast<size_t>(step.Arg)] = 0;
                break;
            case Clear:
                list.Clear();
                plain.clear();
                break;
            case InsertAt:
                EXPECT_EQ(list.Insert(step.Arg, MakeRecord<TTracedRecord>(nextTag, &freed)), step.Arg);
                EXPECT_EQ(list.log, std::vector<std::string>{"+" + std::to_string(nextTag) + "@" + std::to_string(step.Arg)});
                plain.insert(plain.begin() + step.Arg, nextTag);
                nextTag += 10;
                break;
            case Replace:
                list.SetItem(step.Arg, MakeRecord<TTracedRecord>(nextTag, &freed));
                plain[static_cast<size_t>(step.Arg)] = nextTag;
                nextTag += 10;
                break;
            }
            const auto tagOf = [](const TTracedRecord* r) { return r ? r->Tag() : 0; };
            ASSERT_EQ(list.Count(), static_cast<int32_t>(plain.size()));
            // Reads the list by index, forwards and backwards. Each way has to step over the
            // places of deleted entries by itself, so agreement in one does not prove the others.
            std::vector<int> byIndex, walked, stepped;
            for (int32_t i = 0; i < list.Count(); ++i)
                byIndex.push_back(tagOf(list.GetItem(i)));
            for (const auto& r : list)
                walked.push_back(tagOf(r.get()));
            // Walks from the end and puts each tag in front, so the result is in list order and
            // can be compared directly.
            for (auto it = list.end(); it != list.begin();)
                stepped.insert(stepped.begin(), tagOf((--it)->get()));
            EXPECT_EQ(byIndex, plain);
            EXPECT_EQ(walked, plain);
            EXPECT_EQ(stepped, plain);
            EXPECT_EQ(list.end() - list.begin(), static_cast<std::ptrdiff_t>(plain.size()));
            for (int32_t i = 0; i < list.Count(); ++i) {
                EXPECT_EQ(tagOf((list.begin() + i)->get()), plain[static_cast<size_t>(i)]);
                const size_t slot = list.SlotOf(i);
                EXPECT_EQ(list.IndexOfSlot(slot), i);
                EXPECT_EQ(list.AtSlot(slot), list.GetItem(i));
                // For the last entry this asks for SlotOf(Count()), so the position just past the
                // end must have a slot too, and NextSlot must lead to it.
                EXPECT_EQ(list.NextSlot(slot), list.SlotOf(i + 1));
            }
            // A record that stayed is where it was while the layout holds,
            // and no slot took another record meanwhile.
            if (list.SlotLayout() == layout) {
                for (const TPlace& p : places) {
                    if (std::find(walked.begin(), walked.end(), p.Tag) != walked.end()) {
                        EXPECT_EQ(list.AtSlot(p.Slot), p.Record) << p.Tag;
                    } else {
                        // The slot of a record that has gone must read as null. If it gave another
                        // record, a slot remembered from before the step would silently point to
                        // the wrong one.
                        EXPECT_EQ(list.AtSlot(p.Slot), nullptr) << p.Tag;
                    }
                }
            }
        }
    }
}

TEST(RecordList, SortUsesTheComparerOrCompareRec)
{
    std::vector<int> freed;
    TTracedList list;
    for (int tag : {3, 1, 2})
        list.Add(MakeRecord<TTracedRecord>(tag, &freed));
    list.Sort();
    EXPECT_TRUE(list.IsSorted());
    EXPECT_EQ(list.GetItem(0)->Tag(), 1);
    EXPECT_EQ(list.GetItem(2)->Tag(), 3);

    // The comparer given to the constructor takes the place of CompareRec; it is reversed here, so
    // the highest tag comes first.
    TBaseRecordList<TTracedRecord> desc([](const TTracedRecord& a, const TTracedRecord& b) { return b.Tag() - a.Tag(); });
    for (int tag : {3, 1, 2})
        desc.Add(MakeRecord<TTracedRecord>(tag, &freed));
    desc.Sort();
    EXPECT_EQ(desc.GetItem(0)->Tag(), 3);
}

TEST(ListCapacity, GrowsToFourThenDoublesThenByThousands)
{
    // Capacity doubles up to 1000 and grows by 1000 above that. The two rules meet at 1000, where
    // both give 2000; 1024 goes to 2024 and not to 2048.
    const std::pair<int32_t, int32_t> cases[] = {{0, 4}, {4, 8}, {8, 16}, {512, 1024}, {999, 1998}, {1000, 2000}, {1024, 2024}, {5000, 6000}};
    for (auto [from, to] : cases)
        EXPECT_EQ(GrowListCapacity(from), to) << from;

    TPodList<int> list;
    std::vector<int32_t> seen;
    for (int i = 0; i < 3000; ++i) {
        list.Add(i);
        // Records a capacity only when it changes. The 3000 entries do not fit in 2024, so the
        // last growth is to 3024, and Pack then cuts it to 3000.
        if (seen.empty() || seen.back() != list.Capacity())
            seen.push_back(list.Capacity());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{4, 8, 16, 32, 64, 128, 256, 512, 1024, 2024, 3024}));
    list.Pack();
    EXPECT_EQ(list.Capacity(), 3000);
    ExpectIndexOutOfBounds([&] { list.Insert(3001, 0); });
}

TEST(ListCapacity, LongListsGrowByAnEighth)
{
    // A fixed step would copy a long list once per thousand entries.
    const std::pair<int32_t, int32_t> cases[] = {
        {7999, 8999}, {8000, 9000}, {16000, 18000}, {800000, 900000}, {2000000000, INT32_MAX}, {INT32_MAX, INT32_MAX}};
    for (auto [from, to] : cases)
        EXPECT_EQ(GrowListCapacity(from), to) << from;

    TPodList<int> list;
    int32_t grown = 0, last = 0;
    for (int i = 0; i < 1000000; ++i) {
        list.Add(i);
        if (list.Capacity() != last) {
            ++grown;
            last = list.Capacity();
        }
    }
    // Growing by an eighth takes some sixty steps to reach a million entries, while a fixed step
    // of 1000 would take about a thousand.
    EXPECT_LT(grown, 100);
    EXPECT_EQ(list.Count(), 1000000);
    EXPECT_EQ(list[999999], 999999);
}

TEST(ListCapacity, InsertsAtAnyPlaceAnswerAsAPlainList)
{
    // Inserting towards the front uses room kept before the first entry;
    // every other operation must see the same list as a plain vector.
    enum EStep {
        kFront,
        kBack,
        kMiddle,
        kNearFront,
        kRandom,
        kDelete,
        kDeleteRange,
        kDeleteNearFront,
        kDeleteRangeNearFront,
        kZeroed,
        kGrowCount,
        kPack,
        kClear
    };
    struct TStepMix {
        const char* Name;
        std::vector<EStep> Steps;  // taken in turn
    };
    const TStepMix mixes[] = {
        {"front only", {kFront}},
        {"front, then back", {kFront, kFront, kFront, kBack}},
        {"near the front", {kNearFront}},
        {"middle", {kMiddle}},
        {"random", {kRandom}},
        {"front with deletions", {kFront, kFront, kDelete, kFront, kDeleteRange}},
        {"front with zeroed runs and counts", {kFront, kFront, kFront, kZeroed, kFront, kGrowCount}},
        {"front, packed now and then", {kFront, kFront, kFront, kFront, kFront, kFront, kFront, kPack}},
        {"front, cleared past 200 entries", {kFront, kRandom, kBack, kFront, kClear}},
        {"deleted from the front", {kBack, kBack, kDeleteNearFront}},
        {"a queue: appended, deleted from the front", {kBack, kBack, kBack, kDeleteNearFront, kDeleteNearFront}},
        {"emptied from the front and filled again", {kBack, kDeleteNearFront}},
        {"front runs deleted among front inserts",
         {kBack, kBack, kBack, kBack, kDeleteRangeNearFront, kFront, kDeleteNearFront, kZeroed, kBack, kGrowCount}},
        {"deleted from the front, packed now and then", {kBack, kBack, kBack, kDeleteNearFront, kPack, kRandom}},
    };
    for (const TStepMix& mix : mixes) {
        SCOPED_TRACE(mix.Name);
        TPodList<int32_t, uint16_t> list;
        std::vector<int32_t> plain;
        // The seed is fixed and starts afresh for each mix, so a failure repeats exactly. The
        // multiplication wraps, which is well defined for unsigned numbers, and the low 8 bits are
        // dropped because they repeat in short cycles in such a generator.
        uint32_t seed = 12345;
        const auto next = [&seed](int32_t below) {
            seed = seed * 1103515245u + 12345u;
            return below <= 0 ? 0 : static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(below));
        };
        // Inserted values start at 1, so a 0 in the list can only come from InsertZeroed or
        // SetCount.
        int32_t value = 0;
        for (int32_t step = 0; step < 3000; ++step) {
            const int32_t n = static_cast<int32_t>(plain.size());
            // Insertion steps only choose the place, and the shared code after the switch inserts
            // there. Steps that delete, open or resize do their own work and leave it at -1.
            int32_t at = -1;
            switch (mix.Steps[static_cast<size_t>(step) % mix.Steps.size()]) {
            case kFront: at = 0; break;
            case kBack: at = n; break;
            case kMiddle: at = n / 2; break;
            case kNearFront: at = std::min(n, 3); break;
            case kRandom: at = next(n + 1); break;
            case kDelete:
                if (n > 0) {
                    const int32_t gone = next(n);
                    list.Delete(gone);
                    plain.erase(plain.begin() + gone);
                }
                break;
            case kDeleteRange:
                if (n > 4) {
                    // The start is at most n - 5, so a run of 3 always fits and the last two
                    // entries are never touched.
                    const int32_t gone = next(n - 4);
                    list.DeleteRange(gone, 3);
                    plain.erase(plain.begin() + gone, plain.begin() + gone + 3);
                }
                break;
            case kDeleteNearFront:
                if (n > 0) {
                    const int32_t gone = next(std::min(n, 3));
                    list.Delete(gone);
                    plain.erase(plain.begin() + gone);
                }
                break;
            case kDeleteRangeNearFront:
                if (n > 0) {
                    const int32_t count = 1 + next(std::min(n, 6));
                    // The start is limited by both the run length and 2, so the range always fits.
                    // With n = 1 the count is 1 and the start 0, which empties the list.
                    const int32_t gone = next(std::min(n - count, 2) + 1);
                    list.DeleteRange(gone, count);
                    plain.erase(plain.begin() + gone, plain.begin() + gone + count);
                }
                break;
            case kZeroed: {
                const int32_t opened = next(n + 1);
                // The opened entries must read as 0 even where the room held deleted values
                // before. The same goes for entries gained through SetCount below.
                list.InsertZeroed(opened, 5);
                plain.insert(plain.begin() + opened, 5, 0);
                break;
            }
            case kGrowCount:
                list.SetCount(n + 2);
                plain.resize(plain.size() + 2, 0);
                break;
            case kPack:
                list.Pack();
                ASSERT_EQ(list.Capacity(), n);
                break;
            case kClear:
                // Waits for more than 200 entries; otherwise the list would be emptied every few
                // steps and never grow long.
                if (n > 200) {
                    list.Clear();
                    plain.clear();
                }
                break;
            }
            if (at >= 0) {
                list.Insert(at, ++value);
                plain.insert(plain.begin() + at, value);
                ASSERT_EQ(list.Get(at), value);
            }
            ASSERT_EQ(list.Count(), static_cast<int32_t>(plain.size()));
            ASSERT_LE(list.Count(), list.Capacity());
            ASSERT_TRUE(std::equal(list.begin(), list.end(), plain.begin(), plain.end()));
            // Entries take 4 bytes each. Room kept in front of the first entry has to be part of
            // Capacity, or the two figures would part after front insertions.
            ASSERT_EQ(list.AllocatedBytes(), int64_t{list.Capacity()} * 4);
        }
        ASSERT_EQ(std::vector<int32_t>(list.begin(), list.end()), plain);
        // A list moved away keeps its entries and its room.
        const int32_t capacity = list.Capacity();
        TPodList<int32_t, uint16_t> moved(std::move(list));
        EXPECT_EQ(std::vector<int32_t>(moved.begin(), moved.end()), plain);
        EXPECT_EQ(moved.Capacity(), capacity);
        EXPECT_EQ(list.Count(), 0);
        moved.Add(-1);
        plain.push_back(-1);
        TPodList<int32_t, uint16_t> assigned;
        // Gives the target an entry of its own, so the assignment must replace the contents and
        // not append to them.
        assigned.Add(7);
        assigned = std::move(moved);
        EXPECT_EQ(std::vector<int32_t>(assigned.begin(), assigned.end()), plain);
    }

    // Used as a queue, a list keeps to its size: room freed at the front is
    // taken back, not added to.
    TPodList<int32_t> queue;
    for (int32_t i = 0; i < 1000; ++i)
        queue.Add(i);
    for (int32_t i = 1000; i < 200000; ++i) {
        queue.Delete(0);
        queue.Add(i);
        // After each turn the queue holds the last 1000 numbers, i - 999 to i, so both ends are
        // checked while the entries move through the storage.
        ASSERT_EQ(queue[0], i - 999);
        ASSERT_EQ(queue[999], i);
    }
    EXPECT_LE(queue.Capacity(), 3000);
    ExpectIndexOutOfBounds([&] { queue.Delete(1000); });
    // The start is valid but the second entry would be at 1000, past the last index of 999: the
    // end of a range is checked as well as its start.
    ExpectIndexOutOfBounds([&] { queue.DeleteRange(999, 2); });
    ExpectIndexOutOfBounds([&] { queue.DeleteRange(-1, 1); });
    // A list at its largest takes back the room of a few first entries.
    TPodList<int32_t, uint16_t> full;
    // 65535 is the largest number a uint16_t can hold, so the list cannot answer a full end by
    // simply growing. Deleting 3 leaves 65532 entries, and the added one makes 65533, at index
    // 65532. Its room has to come from the three places freed at the front.
    for (int32_t i = 0; i < 65535; ++i)
        full.Add(i);
    full.DeleteRange(0, 3);
    full.Add(65535);
    EXPECT_EQ(full.Count(), 65533);
    EXPECT_EQ(full[0], 3);
    EXPECT_EQ(full[65532], 65535);

    // Filled from the front, a list holds at most about twice its entries.
    TPodList<int32_t, uint16_t> front;
    // Each number goes before the earlier ones, so the list ends up in descending order, from
    // 16383 to 0.
    for (int32_t i = 0; i < 16384; ++i)
        front.Insert(0, i);
    EXPECT_EQ(front[0], 16383);
    EXPECT_EQ(front[16383], 0);
    EXPECT_LE(front.Capacity(), 2 * 16384 + 1000);
    // Pack must give up the room at the front as well, and the entries must keep their order when
    // they move.
    front.Pack();
    EXPECT_EQ(front.Capacity(), 16384);
    EXPECT_EQ(front[0], 16383);
    EXPECT_EQ(front[16383], 0);
}
