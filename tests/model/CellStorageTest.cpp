#include "model/CellList.h"
#include "model/RkNumber.h"
#include "model/SST.h"
#include "model/SheetLimits.h"
#include "ModelTestUtil.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace zv;
using namespace zv::test;

namespace {

// A cell record that counts its frees, to see that replaced cells are released.
int gFreed = 0;

class TCountedRecord final : public TCellRecord {
public:
    // A kind of RecordKindFormula makes the entry count as a formula cell.
    explicit TCountedRecord(double v, int32_t kind = RecordKindNumber) : v_(v), kind_(kind) {}
    TRecordPtr<TBaseRecord> Clone() const override { return MakeRecord<TCountedRecord>(v_, kind_); }
    int32_t GetId() const override { return 0x7777; }
    int32_t RecordKind() const override { return kind_; }
    TNumericValue GetNumericValue() const override { return {1, 255, v_}; }

private:
    ~TCountedRecord() override { ++gFreed; }
    double v_;
    int32_t kind_;
};

TCell Counted(int col, int xf, double v) { return TCell::Create(col, xf, MakeRecord<TCountedRecord>(v)); }

TCell Rk(int col, int xf, double v)
{
    uint32_t rk;
    EXPECT_TRUE(EncodeRk(v, rk));
    return TCell::CreateCompact(col, xf, rk);
}

double Number(const TCell& c) { return c.GetNumericValue().Value; }

std::vector<int> Columns(const TBaseRowColRecordList& row)
{
    std::vector<int> cols;
    for (const TCell& c : row)
        cols.push_back(c.GetCol());
    return cols;
}

struct THost : ICellListHost {
    int32_t rowHeight = 255;
    std::map<int32_t, int32_t> colXF;
    TSST* sst = nullptr;
    int32_t GetDefaultRowHeight() const override { return rowHeight; }
    int32_t GetColumnXF(int32_t col) const override
    {
        auto it = colXF.find(col);
        return it == colXF.end() ? -1 : it->second;
    }
    TSST* GetSST() const override { return sst; }
};

} // namespace

TEST(Cell, PackingOfTheTwoWords)
{
    TCell c = TCell::CreateCompact(16383, 65535, 0x12345678);
    EXPECT_EQ(c.Flags, 0xBFFFFFFFu);  // bit 30 stays clear
    EXPECT_EQ(c.Value, 0x12345678u);
    EXPECT_TRUE(c.IsCompact());
    EXPECT_EQ(c.GetCol(), 16383);
    EXPECT_EQ(c.GetXF(), 65535);

    TCell moved = c.WithXF(7).WithCol(300);
    EXPECT_EQ(moved.Flags, TCell::CompactBit | (300u << 16) | 7u);
    EXPECT_EQ(moved.Value, c.Value);
    EXPECT_EQ(moved.OffsetCol(-1).GetCol(), 299);

    EXPECT_TRUE(TCell{}.IsEmptyEntry());
    EXPECT_TRUE(TCell{}.IsNil());

    // An RK record goes inline and its object is gone.
    int before = gFreed;
    TCell fromRk = TCell::Create(4, 2, MakeRecord<TRKRecord>(0x3FF00000u));
    EXPECT_TRUE(fromRk.IsCompact());
    EXPECT_EQ(fromRk.GetRK(), 0x3FF00000u);
    EXPECT_EQ(fromRk.GetRecord(), nullptr);
    EXPECT_EQ(Number(fromRk), 1.0);
    EXPECT_EQ(gFreed, before);

    TCell blank = TCell::CreateBlank(1, 3);
    EXPECT_TRUE(blank.IsBlank());
    EXPECT_FALSE(blank.IsCompact());
    EXPECT_EQ(blank.GetRecord(), &TBlankRecord::Shared());
    blank.FreeRecord();  // the shared blank stays alive
    EXPECT_EQ(TBlankRecord::Shared().GetNumericValue().Kind, 0);
}

// Numbers without an RK form live in the record pool: more of them than a
// slab holds, copied, freed and made again, each entry still reaches its own.
TEST(Cell, PooledNumberRecords)
{
    constexpr int count = 20000;
    std::vector<TCell> cells;
    for (int i = 0; i < count; ++i)
        cells.push_back(TCell::Create(i % 100, 1, MakeRecord<TNumberRecord>(i + 1.0 / 3)));
    std::vector<TCell> copies;
    for (int i = 0; i < count; i += 7)
        copies.push_back(cells[static_cast<size_t>(i)].CopyTo(nullptr));
    for (int i = 0; i < count; i += 2)
        cells[static_cast<size_t>(i)].FreeRecord();
    for (int i = 0; i < count; i += 2)
        cells[static_cast<size_t>(i)] = TCell::Create(i % 100, 1, MakeRecord<TNumberRecord>(-i - 0.1));
    for (int i = 0; i < count; ++i) {
        const TCell& c = cells[static_cast<size_t>(i)];
        ASSERT_FALSE(c.IsCompact());
        ASSERT_EQ(c.GetRecord()->GetId(), TNumberRecord::RecordId);
        ASSERT_EQ(Number(c), i % 2 == 0 ? -i - 0.1 : i + 1.0 / 3) << i;
    }
    for (size_t k = 0; k < copies.size(); ++k) {
        EXPECT_NE(copies[k].GetRecord(), nullptr);
        EXPECT_EQ(Number(copies[k]), static_cast<int>(k * 7) + 1.0 / 3);
        copies[k].FreeRecord();
    }
    for (const TCell& c : cells)
        c.FreeRecord();
}

// How an entry holds what it is given: a blank record made on its own and a
// copied string entry come in through a record pointer, and each ends where
// its kind says (the sanitizer reports a leak or a double free).
TEST(Cell, EntriesHoldRecordsByKind)
{
    TSST sst;
    TCell blank = TCell::Create(0, 0, MakeRecord<TBlankRecord>());
    EXPECT_TRUE(blank.IsBlank());
    EXPECT_EQ(blank.GetRecord(), &TBlankRecord::Shared());
    EXPECT_EQ(blank.CopyTo(nullptr).Value, blank.Value);  // no new record
    blank.FreeRecord();

    TSSTRef shown = sst.AddString(u"text");
    TRecordPtr<TBaseRecord> alone = shown->Clone();
    TCell separate = TCell::Create(1, 0, StaticRecordCast<TBaseRowColRecord>(std::move(alone)));
    TSSTEntry* copy = separate.GetSSTEntry();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, shown.get());
    EXPECT_EQ(copy->RefCount(), 1);
    EXPECT_EQ(copy->Text(), u"text");
    TCell twin = separate.CopyTo(nullptr);
    EXPECT_EQ(twin.GetSSTEntry(), copy);
    EXPECT_EQ(copy->RefCount(), 2);
    twin.FreeRecord();
    separate.FreeRecord();  // the last count: the copy goes

    TCell cell = TCell::Create(2, 0, shown);
    EXPECT_EQ(shown->RefCount(), 3);  // the table, the handle, the cell
    shown.reset();
    sst.Pack();  // the cell keeps the entry in the table
    EXPECT_EQ(sst.Count(), 1);
    cell.FreeRecord();
    sst.Pack();
    EXPECT_EQ(sst.Count(), 0);
}

TEST(Cell, SizesOfEntries)
{
    TCell blank = TCell::CreateBlank(0, 0);
    TCell number = TCell::Create(0, 0, MakeRecord<TNumberRecord>(1.0 / 3));
    TCell rk = Rk(0, 0, 2);
    EXPECT_EQ(blank.TotalSizeNoHeaders(), 6);
    EXPECT_EQ(rk.TotalSizeNoHeaders(), 10);
    EXPECT_EQ(rk.TotalSize(), 14);
    EXPECT_EQ(number.TotalSize(), 18);
    EXPECT_EQ(rk.MultiFirstSize() + rk.MultiMiddleSize() + rk.MultiLastSize(), 14 + 6 + 8);
    number.FreeRecord();
}

TEST(RowList, FindInSparseAndDenseRows)
{
    struct Case {
        std::vector<int> cols;
        int find;
        bool found;
        int index;
    };
    const Case cases[] = {
        {{}, 0, false, 0},
        {{}, 7, false, 0},
        {{0, 1, 2, 10}, 10, true, 3},
        {{0, 1, 2, 10}, 5, false, 3},
        {{0, 1, 2, 10}, 11, false, 4},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 5, true, 5},
        {{100, 200}, 150, false, 1},
        {{100, 200}, 50, false, 0},
        {{100, 200}, 200, true, 1},
        {{3, 9, 27, 81, 243}, 81, true, 3},
        {{3, 9, 27, 81, 243}, 0, false, 0},
        {{3, 9, 27, 81, 243}, 16383, false, 5},
        {{3, 9, 27, 81, 243}, 28, false, 3},
    };
    for (const Case& c : cases) {
        TCellAndRowRecordList row;
        for (int col : c.cols)
            row.Add(Rk(col, 0, col));
        int32_t index = -1;
        EXPECT_EQ(row.Find(c.find, index), c.found) << c.find;
        EXPECT_EQ(index, c.index) << c.find;
    }
}

TEST(RowList, AddReplaceInsertDelete)
{
    gFreed = 0;
    TCellAndRowRecordList row;
    // Out of order on purpose: the list keeps columns sorted.
    for (int col : {5, 1, 9, 3})
        row.AddOrReplace(Counted(col, col, col * 10));
    EXPECT_EQ(Columns(row), (std::vector<int>{1, 3, 5, 9}));

    // Same column again: the new entry wins and the old record is released.
    row.AddOrReplace(Counted(3, 1, 333));
    EXPECT_EQ(gFreed, 1);
    EXPECT_EQ(Number(row.GetCell(1)), 333);
    row.AddOrReplace(Rk(5, 4, 0.5));
    EXPECT_EQ(gFreed, 2);
    EXPECT_TRUE(row.GetCell(2).IsCompact());

    row.Insert(row.Count(), Counted(12, 0, 12));  // at Count: appends
    EXPECT_EQ(Columns(row), (std::vector<int>{1, 3, 5, 9, 12}));
    ExpectIndexOutOfBounds([&] { row.Insert(row.Count() + 1, Counted(20, 0, 20)); });
    EXPECT_EQ(gFreed, 3);  // the refused entry's record did not leak

    TCell taken = row.Extract(0);
    EXPECT_EQ(taken.GetCol(), 1);
    EXPECT_EQ(gFreed, 3);
    taken.FreeRecord();
    row.Delete(0);
    EXPECT_EQ(gFreed, 5);
    EXPECT_EQ(Columns(row), (std::vector<int>{5, 9, 12}));
    ExpectIndexOutOfBounds([&] { row.GetCell(3); });
    ExpectIndexOutOfBounds([&] { row.Delete(-1); });

    row.SetXF(0, 44);
    EXPECT_EQ(row.GetCell(0).GetXF(), 44);
    EXPECT_EQ(Number(row.GetCell(0)), 0.5);
}

TEST(RowList, DeletingTheColumnsOfARun)
{
    // A row of columns 2, 4, .. 40 loses those inside first..last; the
    // others keep their order, the deleted records are released, and the
    // formula count follows.
    const std::pair<int64_t, int64_t> ranges[] = {{0, 1},   {0, 2},   {2, 2},   {3, 3},   {0, 9},       {5, 12},
                                                  {20, 40}, {39, 99}, {41, 99}, {-5, 3},  {-5, 1 << 20}, {30, 10},
                                                  {4, 38},  {40, 40}, {1, 39}};
    for (const auto& [first, last] : ranges) {
        SCOPED_TRACE(std::to_string(first) + ".." + std::to_string(last));
        TCellAndRowRecordList row;
        std::vector<int> kept;
        int formulas = 0, gone = 0;
        for (int col = 2; col <= 40; col += 2) {
            const bool formula = col % 6 == 0;
            row.AddOrReplace(TCell::Create(col, 0, MakeRecord<TCountedRecord>(col, formula ? RecordKindFormula : RecordKindNumber)));
            if (col >= first && col <= last) {
                ++gone;
            } else {
                kept.push_back(col);
                formulas += formula;
            }
        }
        gFreed = 0;
        row.DeleteColumns(first, last);
        EXPECT_EQ(Columns(row), kept);
        EXPECT_EQ(gFreed, gone);
        EXPECT_EQ(row.FormulaCount(), formulas);
        // What is left still takes cells at both ends and inside.
        row.AddOrReplace(Rk(1, 0, 1));
        row.AddOrReplace(Rk(41, 0, 41));
        row.AddOrReplace(Rk(25, 0, 25));
        kept.insert(kept.begin(), 1);
        kept.push_back(41);
        kept.insert(std::lower_bound(kept.begin(), kept.end(), 25), 25);
        EXPECT_EQ(Columns(row), kept);
    }
}

TEST(CellList, RefusedEntriesAndDroppedRowsFreeTheirRecords)
{
    gFreed = 0;
    {
        TCellList cells;
        ExpectXlsErr([&] { cells.AddCell(Counted(0, 0, 1), MaxRow() + 1); }, 37);
        EXPECT_EQ(gFreed, 1);
        TCellAndRowRecordList row;
        ExpectIndexOutOfBounds([&] { row.Replace(0, Counted(0, 0, 2)); });
        EXPECT_EQ(gFreed, 2);

        // A row list put over another frees the old one with its records.
        cells.AddCell(Counted(0, 0, 3), 4);
        cells.AddCell(Counted(1, 0, 4), 4);
        cells.PutRowList(std::make_unique<TCellAndRowRecordList>(), 4);
        EXPECT_EQ(gFreed, 4);
        cells.AddCell(Counted(0, 0, 5), 2);
        cells.DeleteRow(2);
        EXPECT_EQ(gFreed, 5);
        EXPECT_EQ(cells.Count(), 4);
        cells.AddCell(Counted(0, 0, 6), 7);
        cells.AddCell(Counted(0, 0, 7), 8);
    }
    EXPECT_EQ(gFreed, 7);  // the row slots free their lists
}

TEST(RowList, CopyFromAndColumnShifts)
{
    gFreed = 0;
    {
        TCellAndRowRecordList row;
        row.AddOrReplace(Counted(2, 0, 2));
        row.AddOrReplace(Rk(4, 0, 4));
        row.AddOrReplace(TCell::CreateBlank(6, 9));
        ExpectXlsErr([&] { row.CopyFrom(&row, nullptr); }, 0);
        TCellAndRowRecordList copy;
        copy.CopyFrom(nullptr, nullptr);
        copy.CopyFrom(&row, nullptr);
        EXPECT_EQ(Columns(copy), (std::vector<int>{2, 4, 6}));
        EXPECT_NE(copy.GetCell(0).GetRecord(), row.GetCell(0).GetRecord());  // deep copy
        EXPECT_EQ(Number(copy.GetCell(0)), 2);
        EXPECT_TRUE(copy.GetCell(2).IsBlank());

        row.ShiftColumnsForInsert(4, 3);
        EXPECT_EQ(Columns(row), (std::vector<int>{2, 7, 9}));
        row.ShiftColumnsForInsert(0, -2);
        EXPECT_EQ(Columns(row), (std::vector<int>{0, 5, 7}));
    }
    EXPECT_EQ(gFreed, 2);  // the original and its copy

    TCellAndRowRecordList edge;
    edge.Add(Rk(MaxColumn(), 0, 1));
    try {
        edge.ShiftColumnsForInsert(0, 1);
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 50);
        EXPECT_EQ(e.Message(), u"Too many columns (16385): The maximum number of columns supported by this file format is 16384.");
    }
}

TEST(CellList, LoadingRowByRow)
{
    TCellList cells;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 5; ++col)
            cells.AddCell(Rk(col, 15, row * 10 + col), row);
    // Each row was pre-sized from the row above and trimmed when the next began.
    EXPECT_EQ(cells.GetRowList(0)->Capacity(), 5);
    EXPECT_EQ(cells.GetRowList(1)->Capacity(), 5);
    EXPECT_EQ(cells.Count(), 3);
    EXPECT_EQ(Number(cells.GetCell(2, 3)), 23);

    // A cell far below leaves the rows in between empty.
    cells.AddCell(Rk(1, 0, 99), 1000);
    EXPECT_EQ(cells.Count(), 1001);
    EXPECT_EQ(cells.GetRowList(500), nullptr);
    EXPECT_EQ(cells.RowCellCount(500), 0);
    EXPECT_EQ(cells.ColCount(), 5);

    ExpectXlsErr([&] { cells.AddCell(Rk(0, 0, 1), MaxRow() + 1); }, 37);
    ExpectXlsErr([&] { cells.AddCell(Rk(0, 0, 1), -1); }, 37);

    // Two cells at the same place: the second replaces the first.
    gFreed = 0;
    cells.AddCell(Counted(3, 0, 1), 7);
    cells.AddCell(Counted(3, 0, 2), 7);
    EXPECT_EQ(gFreed, 1);
    EXPECT_EQ(Number(cells.GetCell(7, 3)), 2);
}

TEST(CellList, RowsGatheredOutOfOrderStoreAsCellByCell)
{
    // Each written order goes once through AddCell cell by cell and once
    // through TRowCellsInOrder (flushed now and then, as a loader asking the
    // list would): both lists must hold the same cells, release the same
    // records and count the same formula cells.
    struct TWritten {
        int32_t Row;
        int32_t Col;
    };
    uint32_t seed = 77;
    const auto next = [&seed](int32_t below) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(below));
    };
    std::vector<TWritten> shuffled, descending, againInOrder, revisited, interleaved;
    for (int32_t c = 0; c < 300; ++c)
        shuffled.push_back({0, c});
    for (size_t i = shuffled.size(); i > 1; --i)
        std::swap(shuffled[i - 1], shuffled[static_cast<size_t>(next(static_cast<int32_t>(i)))]);
    for (int32_t i = 0; i < 100; ++i)
        shuffled.push_back({0, next(300)});  // columns again, later
    for (int32_t c = 199; c >= 0; --c)
        descending.push_back({1, c});
    for (int32_t c = 0; c < 100; ++c)
        againInOrder.push_back({2, c});
    for (const int32_t c : {50, 10, 99, 99, 120, 5, 130})
        againInOrder.push_back({2, c});
    for (const int32_t row : {3, 4, 3, 5, 3})
        for (int32_t i = 0; i < 40; ++i)
            revisited.push_back({row, next(60)});
    for (int32_t i = 0; i < 400; ++i)
        interleaved.push_back({6 + next(3), next(16384)});
    const struct {
        const char* Name;
        const std::vector<TWritten>& Cells;
    } orders[] = {{"shuffled, some columns again", shuffled},
                  {"last column first", descending},
                  {"in order, then some again", againInOrder},
                  {"rows left and taken up again", revisited},
                  {"three rows at random", interleaved}};
    for (const auto& order : orders) {
        SCOPED_TRACE(order.Name);
        for (const bool flushes : {false, true}) {
            SCOPED_TRACE(flushes ? "flushed now and then" : "flushed at the end");
            TCellList byCell, gathered;
            const auto entry = [](int32_t i, const TWritten& w) {
                // Compact numbers, counted records and formula cells by turns.
                switch (i % 3) {
                case 0: return Rk(w.Col, i % 7, i);
                case 1: return Counted(w.Col, i % 7, i);
                default: return TCell::Create(w.Col, i % 7, MakeRecord<TCountedRecord>(i, RecordKindFormula));
                }
            };
            gFreed = 0;
            for (size_t i = 0; i < order.Cells.size(); ++i)
                byCell.AddCell(entry(static_cast<int32_t>(i), order.Cells[i]), order.Cells[i].Row);
            const int freedByCell = gFreed;
            gFreed = 0;
            {
                TRowCellsInOrder rows(gathered);
                for (size_t i = 0; i < order.Cells.size(); ++i) {
                    rows.Add(entry(static_cast<int32_t>(i), order.Cells[i]), order.Cells[i].Row);
                    if (flushes && next(10) == 0)
                        rows.Flush();
                }
            }
            EXPECT_EQ(gFreed, freedByCell);
            ASSERT_EQ(gathered.Count(), byCell.Count());
            for (int32_t r = 0; r < byCell.Count(); ++r) {
                SCOPED_TRACE(r);
                const TCellAndRowRecordList* want = byCell.GetRowList(r);
                const TCellAndRowRecordList* got = gathered.GetRowList(r);
                ASSERT_EQ(got == nullptr, want == nullptr);
                if (!want)
                    continue;
                ASSERT_EQ(Columns(*got), Columns(*want));
                EXPECT_EQ(got->FormulaCount(), want->FormulaCount());
                for (int32_t i = 0; i < want->Count(); ++i) {
                    EXPECT_EQ(got->GetCell(i).GetXF(), want->GetCell(i).GetXF());
                    EXPECT_EQ(Number(got->GetCell(i)), Number(want->GetCell(i)));
                }
            }
        }
    }

    // A cell of a row outside the sheet is refused as AddCell refuses it,
    // and what waits for the row before it is stored all the same.
    gFreed = 0;
    TCellList cells;
    {
        TRowCellsInOrder rows(cells);
        rows.Add(Counted(9, 0, 1), 2);
        rows.Add(Counted(3, 0, 2), 2);  // waits
        ExpectXlsErr([&] { rows.Add(Counted(0, 0, 3), MaxRow() + 1); }, 37);
        EXPECT_EQ(gFreed, 1);
    }
    EXPECT_EQ(Columns(*cells.GetRowList(2)), (std::vector<int>{3, 9}));
}

TEST(CellList, RowRecordsFirstOneWins)
{
    TCellList cells;
    cells.AddRow(4, TRowRecord::CreateWithHeight(300));
    cells.AddRow(4, TRowRecord::CreateWithHeight(600));
    EXPECT_EQ(cells.GetRowHeight(4, false), 300);
    EXPECT_EQ(cells.Count(), 5);
    EXPECT_FALSE(cells.HasRowRecord(3));
    EXPECT_EQ(cells.GetRowHeight(3, false), -1);
    EXPECT_EQ(cells.GetRowHeight(99, false), -1);

    // Cells before or after the row's ROW record share its row list.
    cells.AddCell(Rk(2, 0, 1), 4);
    EXPECT_TRUE(cells.HasRowRecord(4));
    EXPECT_EQ(cells.GetRowList(4)->Count(), 1);

    cells.GetRowList(4)->GetRowRecord()->SetHidden(true);
    EXPECT_EQ(cells.GetRowHeight(4, true), 0);
    EXPECT_EQ(cells.GetRowHeight(4, false), 300);

    EXPECT_TRUE(cells.IsAutoRowHeight(4));
    cells.SetRowHeight(6, 500);
    EXPECT_EQ(cells.GetRowHeight(6, false), 500);
    EXPECT_FALSE(cells.IsAutoRowHeight(6));
    cells.SetAutoRowHeight(6, true);
    EXPECT_TRUE(cells.IsAutoRowHeight(6));
    cells.SetAutoRowHeight(8, true);  // no ROW record made for that
    EXPECT_FALSE(cells.HasRowRecord(8));
    cells.SetRowOutlineLevel(9, 2);
    EXPECT_EQ(cells.GetRowOptions(9) & 7, 2);
}

TEST(CellList, QueriesAndTheirErrors)
{
    TCellList cells;
    cells.AddCell(Rk(0, 11, 1), 0);
    cells.AddCell(Rk(2, 12, 2), 6);

    EXPECT_EQ(cells.GetXF(0, 0), 11);
    EXPECT_EQ(cells.GetXF(0, 1), -1);
    EXPECT_EQ(cells.GetXF(6, 0, 0), 12);    // by entry index
    EXPECT_EQ(cells.GetXF(500, 0), -1);     // beyond the stored rows
    EXPECT_EQ(cells.ColCount(), 3);         // A1 and C7

    try {
        cells.GetXF(MaxRow() + 1, 0);
        ADD_FAILURE();
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(static_cast<int>(e.ErrorCode()), 37);
        EXPECT_EQ(e.Message(), u"Invalid Row (1048576)");
    }
    ExpectXlsErr([&] { cells.GetXF(0, MaxColumn() + 1); }, 38);
    ExpectXlsErr([&] { cells.GetXF(0, -1); }, 38);
    ExpectXlsErr([&] { cells.GetXF(6, 4, 1); }, 38);   // index past the row's entries
    ExpectXlsErr([&] { cells.GetXF(300, 4, 0); }, 38); // index in a row that does not exist
    EXPECT_EQ(TCellList().ColCount(), 0);
}

TEST(CellList, MultipleValueRecordsSplitIntoCells)
{
    auto xfMap = [](int32_t xf) { return xf * 2; };
    TCellList cells;
    TRecordPtr<TContinueRecord> none;
    auto mulrk = MakeRecord<TMulRKRecord>(
        Bytes().u16(3).u16(2).u16(1).u32(0x00000006).u16(2).u32(0x3FF00001).u16(3).u32(0xFFFFFFFE).u16(4).v, none,
        xfMap);
    EXPECT_EQ(mulrk->GetRow(), 3);
    cells.AddMultipleCells(std::move(mulrk), 3);
    ASSERT_EQ(cells.RowCellCount(3), 3);
    EXPECT_EQ(Columns(*cells.GetRowList(3)), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(cells.GetXF(3, 2), 2);
    EXPECT_EQ(cells.GetXF(3, 4), 6);
    EXPECT_EQ(Number(cells.GetCell(3, 3)), 0.01);
    EXPECT_EQ(Number(cells.GetCell(3, 4)), -1);
    EXPECT_TRUE(cells.GetCell(3, 4).IsCompact());

    cells.AddMultipleCells(MakeRecord<TMulBlankRecord>(Bytes().u16(5).u16(7).u16(1).u16(9).u16(8).v, none, xfMap), 5);
    EXPECT_EQ(Columns(*cells.GetRowList(5)), (std::vector<int>{7, 8}));
    EXPECT_TRUE(cells.GetCell(5, 8).IsBlank());
    EXPECT_EQ(cells.GetXF(5, 8), 18);

    // Bodies without a full cell before the last-column word give no cells.
    EXPECT_TRUE(MakeRecord<TMulBlankRecord>(Bytes().u16(0).u16(0).u16(0).v, none)->Eof());
    EXPECT_TRUE(MakeRecord<TMulRKRecord>(Bytes().u16(0).u16(0).u16(0).u32(2).v, none)->Eof());
    // A run past column IV, the binary formats' last, is refused, not wrapped.
    auto wide = MakeRecord<TMulBlankRecord>(Bytes().u16(0).u16(0xFF).u16(0).u16(0).u16(0).v, none);
    wide->NextCell();
    ExpectXlsErr([&] { wide->NextCell(); }, 14);
}

TEST(CellList, SettingNumbersBlanksAndFormats)
{
    THost host;
    host.colXF[4] = 33;
    TCellList cells(&host);

    cells.SetNumberValue(0, 0, 5, 0.5);
    cells.SetNumberValue(0, 1, 5, 0.1);
    cells.SetNumberValue(0, 2, 5, 1.0 / 3);
    EXPECT_TRUE(cells.GetCell(0, 0).IsCompact());
    EXPECT_TRUE(cells.GetCell(0, 1).IsCompact());
    EXPECT_FALSE(cells.GetCell(0, 2).IsCompact());
    EXPECT_EQ(cells.GetCell(0, 2).GetRecord()->GetId(), TNumberRecord::RecordId);
    EXPECT_EQ(Number(cells.GetCell(0, 2)), 1.0 / 3);
    EXPECT_TRUE(cells.HasRowRecord(0));  // setters give the row a ROW record

    // A negative XF: the cell's own, else the row's format, else the column's.
    cells.SetNumberValue(0, 0, -1, 2);
    EXPECT_EQ(cells.GetXF(0, 0), 5);
    cells.AddRow(1, TRowRecord::CreateFromValues(21, true, 255, false, false, false, 0, false, false, false));
    cells.SetNumberValue(1, 4, -1, 3);
    EXPECT_EQ(cells.GetXF(1, 4), 21);
    cells.SetNumberValue(2, 4, -1, 3);
    EXPECT_EQ(cells.GetXF(2, 4), 33);
    cells.SetNumberValue(2, 5, -1, 3);
    EXPECT_EQ(cells.GetXF(2, 5), 0);

    // An empty value: absent when the XF is the default one, else a blank.
    cells.SetEmptyValue(3, 2, 0);
    EXPECT_EQ(cells.GetXF(3, 2), -1);
    cells.SetEmptyValue(3, 2, 8);
    EXPECT_TRUE(cells.GetCell(3, 2).IsBlank());
    cells.SetEmptyValue(0, 1, 0);  // removes an existing cell
    EXPECT_EQ(cells.GetXF(0, 1), -1);

    cells.SetBooleanValue(4, 0, 0, true);
    cells.SetErrorValue(4, 1, 0, 0x07);
    EXPECT_EQ(cells.GetCell(4, 0).GetNumericValue().Kind, 4);
    EXPECT_EQ(cells.GetCell(4, 0).GetNumericValue().Value, 1);
    EXPECT_EQ(cells.GetCell(4, 1).GetNumericValue().Kind, 5);
    EXPECT_EQ(cells.GetCell(4, 1).GetNumericValue().ErrorCode, 7);

    ExpectXlsErr([&] { cells.SetNumberValue(-1, 0, 0, 1); }, 37);
    ExpectXlsErr([&] { cells.SetNumberValue(0, MaxColumn() + 1, 0, 1); }, 38);

    cells.DeleteCell(0, 0);
    cells.DeleteCell(77, 0);
    EXPECT_EQ(cells.GetXF(0, 0), -1);
}

TEST(CellList, ChangingTheFormatOfACellInARowWithoutRowRecordKeepsItsValue)
{
    TCellList cells;
    cells.AddCell(Rk(3, 1, 42), 2);  // as loaded: no ROW record
    ASSERT_FALSE(cells.HasRowRecord(2));
    cells.SetCellXF(2, 3, 0);
    EXPECT_EQ(cells.GetXF(2, 3), 0);
    EXPECT_EQ(Number(cells.GetCell(2, 3)), 42);
    cells.SetCellXF(2, 3, 9);
    EXPECT_EQ(cells.GetXF(2, 3), 9);
    EXPECT_EQ(Number(cells.GetCell(2, 3)), 42);

    // A missing cell gets a blank with the XF, unless it is the default one.
    cells.SetCellXF(5, 1, 0);
    EXPECT_EQ(cells.GetXF(5, 1), -1);
    cells.SetCellXF(5, 1, 4);
    EXPECT_TRUE(cells.GetCell(5, 1).IsBlank());
    cells.SetCellXF(5, 1, -3);
    EXPECT_EQ(cells.GetXF(5, 1), 0);
}

TEST(CellList, StringCellsHoldSharedEntries)
{
    TSST sst;
    THost host;
    host.sst = &sst;
    {
        TCellList cells(&host);
        cells.SetText(0, 0, 0, u"alpha");
        cells.SetText(1, 0, 0, u"alpha");
        cells.SetText(2, 0, 0, u"beta");
        EXPECT_EQ(sst.Count(), 2);
        TSSTEntry* alpha = cells.GetCell(0, 0).GetSSTEntry();
        ASSERT_NE(alpha, nullptr);
        EXPECT_EQ(alpha, cells.GetCell(1, 0).GetSSTEntry());
        EXPECT_EQ(alpha->RefCount(), 3);  // the table's count and two cells'
        EXPECT_EQ(cells.GetCell(2, 0).GetNumericValue().Kind, 3);

        // Copying a string cell shares the entry.
        TCell copy = cells.GetCell(0, 0).CopyTo(nullptr);
        EXPECT_EQ(copy.GetSSTEntry(), alpha);
        EXPECT_EQ(alpha->RefCount(), 4);
        copy.FreeRecord();

        cells.SetNumberValue(1, 0, 0, 5);  // overwriting releases the entry
        EXPECT_EQ(alpha->RefCount(), 2);
        cells.SetText(2, 0, 0, u"");       // an empty text is an empty value
        EXPECT_EQ(cells.GetXF(2, 0), -1);
    }
    // All cells are gone: nothing refers to the entries any more.
    sst.Pack();
    EXPECT_EQ(sst.Count(), 0);
}

// An insert that would push a row past the sheet's end is refused before
// anything moves.
TEST(CellStorage, RefusedRowInsertLeavesTheRows)
{
    TCellList cells;
    auto* last = new TCellAndRowRecordList();
    cells.PutRowList(std::unique_ptr<TBaseRowColRecordList>(last), MaxRow());
    try {
        cells.InsertRowList(0, std::make_unique<TCellAndRowRecordList>());
        ADD_FAILURE() << "no error";
    } catch (const EZuraVezXlsAdapterException& e) {
        EXPECT_EQ(e.ErrorCode(), XlsErr::TooManyRows);
    }
    EXPECT_EQ(cells.Count(), MaxRow() + 1);
    EXPECT_EQ(cells.GetRow(MaxRow()), last);
    EXPECT_EQ(cells.GetRow(0), nullptr);
}

TEST(CellList, CopyingTheFormatOfACell)
{
    TCellList source;
    source.AddCell(Rk(0, 7, 1), 0);   // A1 formatted
    source.AddCell(Rk(1, 0, 2), 0);   // B1 unformatted
    struct {
        const char* Name;
        int32_t SourceCol;  // row 0 of the source; 5 is absent
        bool DestinationPresent;
        int32_t XF;         // the destination's XF afterwards, -1 absent
    } const cases[] = {
        {"formatted onto a value", 0, true, 7},
        {"formatted onto nothing: a blank", 0, false, 7},
        {"unformatted onto a value", 1, true, 0},
        {"absent onto a value", 5, true, 0},
        {"absent onto nothing: stays absent", 5, false, -1},
        {"unformatted onto nothing: stays absent", 1, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCellList cells;
        if (c.DestinationPresent)
            cells.AddCell(Rk(2, 3, 9), 4);
        cells.CopyCellFormat(source, 0, c.SourceCol, 4, 2);
        EXPECT_EQ(cells.GetXF(4, 2), c.XF);
        if (c.DestinationPresent) {
            EXPECT_EQ(Number(cells.GetCell(4, 2)), 9);  // the value stays
        } else if (c.XF >= 0) {
            EXPECT_TRUE(cells.GetCell(4, 2).IsBlank());
        }
    }
    // Another workbook's XF goes through the map; a cell off the sheet is XlsErr 37 / 38.
    TCellList cells;
    cells.CopyCellFormat(source, 0, 0, 1, 1, [](int32_t xf) { return xf + 100; });
    EXPECT_EQ(cells.GetXF(1, 1), 107);
    EXPECT_TRUE(cells.HasRowRecord(1));
    ExpectXlsErr([&] { cells.CopyCellFormat(source, 0, 0, MaxRow() + 1, 0); }, 37);
    ExpectXlsErr([&] { cells.CopyCellFormat(source, 0, 0, 0, -1); }, 38);
}
