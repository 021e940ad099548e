// Deleting and inserting sheets moves what the globals' records say of
// sheets: the EXTERNSHEET entries on the workbook's own SUPBOOK, that
// SUPBOOK's sheet count and the sheet of sheet-level names.
#include "model/SheetDeletion.h"
#include "model/RecordBody.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "ModelTestUtil.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

using TEntry = std::array<unsigned, 3>;  // SUPBOOK index, first sheet, last sheet

TRecordPtr<TxBaseRecord> Record(int32_t id, const Bytes& body) { return MakeRecord<TxBaseRecord>(id, body.v); }

TRecordPtr<TxBaseRecord> ExternSheet(const std::vector<TEntry>& entries)
{
    Bytes b = Bytes().u16(static_cast<unsigned>(entries.size()));
    for (const auto& e : entries)
        b.u16(e[0]).u16(e[1]).u16(e[2]);
    return Record(0x0017, b);
}

// A NAME of one character local to a 1-based sheet (0: the workbook).
TRecordPtr<TxBaseRecord> Name(unsigned sheet)
{
    return Record(0x0018, Bytes().u16(0).u8(0).u8(1).u16(0).u16(0).u16(sheet).u32(0).u8(0).u8('N'));
}

std::vector<TEntry> Entries(const TxBaseRecord& record)
{
    std::vector<TEntry> entries;
    for (int32_t i = 0; i < record.GetWord(0); ++i)
        entries.push_back({record.GetWord(2 + 6 * i), record.GetWord(4 + 6 * i), record.GetWord(6 + 6 * i)});
    return entries;
}

const TxBaseRecord& At(const TMiscRecordList& list, int32_t index)
{
    return dynamic_cast<const TxBaseRecord&>(*list.GetItem(index));
}

struct TEntryCase {
    TEntry Before, After;
};

// SUPBOOK 0 is another book, SUPBOOK 1 this workbook of 7 sheets; one
// EXTERNSHEET holds the cases' entries before arrange and after it.
void ExpectArrangedEntries(std::span<const TEntryCase> cases, const std::function<void(TMiscRecordList&)>& arrange,
                           unsigned ownSheetsAfter)
{
    std::vector<TEntry> before;
    for (const auto& c : cases)
        before.push_back(c.Before);
    TMiscRecordList references;
    references.Add(Record(0x01AE, Bytes().u16(1).u16(6).u8(0).chars8("b.xls").u16(1).u8(0).chars8("S")));
    references.Add(Record(0x01AE, Bytes().u16(7).u16(0x0401)));
    references.Add(ExternSheet(before));
    arrange(references);
    EXPECT_EQ(At(references, 1).GetWord(0), ownSheetsAfter);  // the own book's sheet count
    EXPECT_EQ(At(references, 0).GetWord(0), 1);
    const std::vector<TEntry> after = Entries(At(references, 2));
    ASSERT_EQ(after.size(), cases.size());
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], cases[i].After) << i;
}

} // namespace

TEST(SheetDeletion, ExternSheetEntriesOfTheOwnBook)
{
    // Sheets 2 and 3 of 7 (0-based) go.
    const TEntryCase cases[] = {
        {{1, 3, 3}, {1, 0xFFFF, 0xFFFF}},  // a deleted sheet
        {{1, 5, 6}, {1, 3, 4}},            // after the deleted ones
        {{1, 0, 1}, {1, 0, 1}},            // before them
        {{1, 1, 3}, {1, 1, 1}},            // a 3-D range keeps its sheets left
        {{1, 2, 5}, {1, 2, 3}},
        {{1, 2, 3}, {1, 0xFFFF, 0xFFFF}},  // every sheet of the range went
        {{1, 0xFFFE, 0xFFFE}, {1, 0xFFFE, 0xFFFE}},  // the book itself
        {{1, 0xFFFF, 0xFFFF}, {1, 0xFFFF, 0xFFFF}},  // deleted before
        {{0, 3, 3}, {0, 3, 3}},            // another book's sheet
        {{7, 3, 3}, {7, 3, 3}},            // no such SUPBOOK
    };
    ExpectArrangedEntries(cases, [](TMiscRecordList& references) { DeleteSheetsInReferences(references, 2, 2); }, 5);
}

TEST(SheetDeletion, DamagedExternSheetIsLeftAlone)
{
    TMiscRecordList references;
    references.Add(Record(0x01AE, Bytes().u16(3).u16(0x0401)));
    references.Add(Record(0x0017, Bytes().u16(40).u16(0).u16(2).u16(2)));  // counts more than it holds
    references.Add(Record(0x0017, Bytes().u8(1)));
    DeleteSheetsInReferences(references, 0, 1);
    EXPECT_EQ(At(references, 1).GetWord(6), 2);
    EXPECT_EQ(At(references, 2).GetDataSize(), 1);
}

TEST(SheetDeletion, NamesOfLaterSheetsMoveAndNamesOfDeletedSheetsBecomeGlobal)
{
    TMiscRecordList names;
    for (unsigned sheet : {0u, 1u, 2u, 3u, 4u, 5u})
        names.Add(Name(sheet));
    names.Add(Record(0x0018, Bytes().u16(0)));  // too short for a sheet: left alone
    DeleteSheetsInNames(names, 1, 2);             // 1-based sheets 2 and 3 go
    const unsigned expected[] = {0, 1, 0, 0, 2, 3};
    for (int32_t i = 0; i < 6; ++i)
        EXPECT_EQ(At(names, i).GetWord(8), expected[i]) << i;
}

TEST(SheetDeletion, WorkbookDeletesSheetsWithTheirReferences)
{
    TWorkbook wb(nullptr, nullptr);
    wb.Globals->InsertSheets(0, 0, 4, u"Sheet");
    wb.AddEmptySheets(4);
    wb.Globals->References.Add(Record(0x01AE, Bytes().u16(4).u16(0x0401)));
    wb.Globals->References.Add(ExternSheet({{0, 1, 1}, {0, 3, 3}}));
    wb.Globals->Names.Add(Name(4));

    // The index is checked against the sheet count before anything changes.
    ExpectXlsErr([&] { wb.DeleteSheets(5, 1); }, 34);
    wb.DeleteSheets(1, 1);
    EXPECT_EQ(wb.Sheets->Count(), 3);
    EXPECT_EQ(wb.Globals->SheetCount(), 3);
    EXPECT_EQ(wb.Globals->GetSheetName(1), u"Sheet3");
    EXPECT_EQ(Entries(At(wb.Globals->References, 1)), (std::vector<TEntry>{{0, 0xFFFF, 0xFFFF}, {0, 2, 2}}));
    EXPECT_EQ(At(wb.Globals->Names, 0).GetWord(8), 3);
    // A count past the last sheet deletes to the end.
    wb.DeleteSheets(2, 5);
    EXPECT_EQ(wb.Sheets->Count(), 2);
    EXPECT_EQ(Entries(At(wb.Globals->References, 1)), (std::vector<TEntry>{{0, 0xFFFF, 0xFFFF}, {0, 0xFFFF, 0xFFFF}}));
    EXPECT_EQ(At(wb.Globals->Names, 0).GetWord(8), 0);
    EXPECT_EQ(At(wb.Globals->References, 0).GetWord(0), 2);
}

TEST(SheetDeletion, InsertedSheetsMoveTheReferencesAndNamesAfterThem)
{
    // Two sheets go in at 2 (0-based).
    const TEntryCase cases[] = {
        {{1, 1, 1}, {1, 1, 1}},                      // before the new sheets
        {{1, 2, 2}, {1, 4, 4}},                      // at the insertion point
        {{1, 1, 3}, {1, 1, 5}},                      // a 3-D range around it grows
        {{1, 0xFFFE, 0xFFFE}, {1, 0xFFFE, 0xFFFE}},  // the book itself
        {{1, 0xFFFF, 0xFFFF}, {1, 0xFFFF, 0xFFFF}},  // deleted before
        {{0, 3, 3}, {0, 3, 3}},                      // another book's sheet
        {{1, 65530, 65530}, {1, 0xFFFF, 0xFFFF}},    // no sheet a workbook can hold
    };
    ExpectArrangedEntries(cases, [](TMiscRecordList& references) { InsertSheetsInReferences(references, 2, 2); }, 9);

    TMiscRecordList names;
    for (unsigned sheet : {0u, 2u, 3u, 4u, 65535u})
        names.Add(Name(sheet));
    InsertSheetsInNames(names, 2, 2);  // 1-based sheets 3 and on move
    const unsigned expected[] = {0, 2, 5, 6, 65535};
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(At(names, i).GetWord(8), expected[i]) << i;
}

TEST(SheetDeletion, WorkbookInsertsSheetsWithTheirReferences)
{
    TWorkbook wb(nullptr, nullptr);
    wb.Globals->InsertSheets(0, 0, 2, u"Sheet");
    wb.AddEmptySheets(2);
    wb.Globals->References.Add(Record(0x01AE, Bytes().u16(2).u16(0x0401)));
    wb.Globals->References.Add(ExternSheet({{0, 0, 0}, {0, 1, 1}}));
    wb.Globals->Names.Add(Name(2));
    wb.InsertAndCopySheets(false, -1, nullptr, 1, 1);
    EXPECT_EQ(wb.Sheets->Count(), 3);
    EXPECT_EQ(Entries(At(wb.Globals->References, 1)), (std::vector<TEntry>{{0, 0, 0}, {0, 2, 2}}));
    EXPECT_EQ(At(wb.Globals->Names, 0).GetWord(8), 3);
    EXPECT_EQ(At(wb.Globals->References, 0).GetWord(0), 3);
}

namespace {

std::vector<std::vector<uint8_t>> Bodies(const TMiscRecordList& list)
{
    std::vector<std::vector<uint8_t>> bodies;
    for (const auto& record : list)
        bodies.push_back(JoinedRecordBody(dynamic_cast<const TxBaseRecord&>(*record)));
    return bodies;
}

} // namespace

// The indexes of names by sheet and of extern entries by last sheet edit
// what the plain walks edit, through random sheet inserts and deletions,
// records added, the last one replaced and others taken out between them.
TEST(SheetDeletion, IndexedEditsMatchThePlainWalks)
{
    uint32_t seed = 2024;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    int32_t sheets = 12;
    const auto sheetValue = [&]() -> unsigned {
        switch (next(12)) {
        case 0: return 0xFFFE;
        case 1: return 0xFFFF;
        case 2: return 65527 + next(7);  // at the last sheet a reference may name
        default: return next(static_cast<uint32_t>(sheets) + 3);  // a few past the last sheet too
        }
    };
    const auto externSheet = [&] {
        std::vector<TEntry> entries;
        for (uint32_t i = 0, n = 1 + next(6); i < n; ++i)
            entries.push_back({next(4), sheetValue(), sheetValue()});  // SUPBOOK 3 is none
        return ExternSheet(entries);
    };
    TMiscRecordList plainNames, names, plainReferences, references;
    TNameSheetIndex nameIndex;
    TExternSheetIndex referenceIndex;
    const auto addName = [&](unsigned sheet) {
        if (next(16) == 0)
            sheet = 65528 + next(8);  // up to past the last sheet a reference may name
        plainNames.Add(Name(sheet));
        names.Add(Name(sheet));
    };
    const auto addReference = [&](const std::function<TRecordPtr<TxBaseRecord>()>& make) {
        const uint32_t at = seed;
        plainReferences.Add(make());
        seed = at;
        references.Add(make());
    };
    for (int32_t i = 0; i < 30; ++i)
        addName(next(static_cast<uint32_t>(sheets) + 2));
    addReference([] { return Record(0x01AE, Bytes().u16(1).u16(6).u8(0).chars8("b.xls").u16(1).u8(0).chars8("S")); });
    addReference([&] { return Record(0x01AE, Bytes().u16(static_cast<unsigned>(sheets)).u16(0x0401)); });
    addReference([&] { return Record(0x01AE, Bytes().u16(static_cast<unsigned>(sheets)).u16(0x0401)); });
    for (int32_t i = 0; i < 3; ++i)
        addReference(externSheet);

    for (int32_t step = 0; step < 1000; ++step) {
        switch (next(10)) {
        case 0: case 1: case 2: {
            const auto first = static_cast<int32_t>(next(static_cast<uint32_t>(sheets)));
            const auto count = static_cast<int32_t>(1 + next(3));
            const int32_t deleted = std::min(count, sheets - first);
            DeleteSheetsInNames(plainNames, first, deleted);
            nameIndex.DeleteSheets(names, first, deleted);
            DeleteSheetsInReferences(plainReferences, first, deleted);
            referenceIndex.DeleteSheets(references, first, deleted);
            sheets = std::max(sheets - deleted, 1);
            break;
        }
        case 3: case 4: case 5: {
            const auto position = static_cast<int32_t>(next(static_cast<uint32_t>(sheets) + 1));
            const auto count = static_cast<int32_t>(1 + next(3));
            InsertSheetsInNames(plainNames, position, count);
            nameIndex.InsertSheets(names, position, count);
            InsertSheetsInReferences(plainReferences, position, count);
            referenceIndex.InsertSheets(references, position, count);
            sheets += count;
            break;
        }
        case 6:
            addName(next(static_cast<uint32_t>(sheets) + 2));
            if (next(4) == 0)
                addReference(externSheet);
            break;
        case 7: {
            // The last record goes and another takes its slot.
            plainNames.Delete(plainNames.Count() - 1);
            names.Delete(names.Count() - 1);
            addName(next(static_cast<uint32_t>(sheets) + 2));
            break;
        }
        case 8:
            if (names.Count() > 10) {
                const auto at = static_cast<int32_t>(next(static_cast<uint32_t>(names.Count())));
                plainNames.Delete(at);
                names.Delete(at);
            }
            break;
        default:
            if (references.Count() > 4) {
                const auto at = static_cast<int32_t>(3 + next(static_cast<uint32_t>(references.Count()) - 3));
                plainReferences.Delete(at);
                references.Delete(at);
            }
            break;
        }
        ASSERT_EQ(Bodies(names), Bodies(plainNames)) << "step " << step;
        ASSERT_EQ(Bodies(references), Bodies(plainReferences)) << "step " << step;
    }
}

// Deleting the last of many sheets visits that sheet's names and entries,
// not every one of the others.
TEST(SheetDeletion, DeletingTheLastSheetVisitsItsOwnNamesAndEntries)
{
    constexpr unsigned Sheets = 600;
    TMiscRecordList names, references;
    std::vector<TEntry> entries;
    for (unsigned s = 0; s < Sheets; ++s) {
        names.Add(Name(s + 1));
        entries.push_back({0, s, s});
    }
    references.Add(Record(0x01AE, Bytes().u16(Sheets).u16(0x0401)));
    references.Add(ExternSheet(entries));
    TNameSheetIndex nameIndex;
    TExternSheetIndex referenceIndex;
    size_t visited = 0;
    for (int32_t last = Sheets - 1; last > 0; --last) {
        visited += nameIndex.DeleteSheets(names, last, 1);
        visited += referenceIndex.DeleteSheets(references, last, 1);
    }
    EXPECT_LE(visited, 2 * Sheets);
    EXPECT_EQ(At(names, 0).GetWord(8), 1);
    EXPECT_EQ(At(names, 1).GetWord(8), 0);
    EXPECT_EQ(At(references, 0).GetWord(0), 1);
    EXPECT_EQ(Entries(At(references, 1))[0], (TEntry{0, 0, 0}));
    EXPECT_EQ(Entries(At(references, 1))[1], (TEntry{0, 0xFFFF, 0xFFFF}));
}
