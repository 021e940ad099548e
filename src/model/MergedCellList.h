#pragma once
// The merged ranges of a sheet, in the order they were added, and the
// spatial index through which the merged range of any cell is found.
//
// The import asks for the merged bounds of every cell it copies, so those
// lookups go through the index; a merge joins it, and a range unmerged or
// taken in leaves an empty slot behind, so that neither moves the positions
// the index knows. The slots are closed (and the index built again, lazily)
// when positions are asked for, or when empty slots outnumber the ranges.
// Ranges may overlap (a loader adds them as the file has them); a cell inside
// several answers one of them.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "core/ZuraVezObject.h"
#include "model/ExcelRange.h"
#include "model/RowColLists.h"

namespace zv {

class TMergedCell final : public TExcelRange {
public:
    using TExcelRange::TExcelRange;
    std::unique_ptr<TExcelRange> Clone() const override { return std::make_unique<TMergedCell>(*this); }

    // Slot in the list, empty slots counted, while the index stands.
    int32_t Index = 0;
};

class TMergedCellIndex;

class TMergedCellList : public TZuraVezObject {
public:
    // Ranges in one MERGEDCELLS record.
    static constexpr int32_t RangesPerRecord = 513;
    static constexpr int32_t RecordId = 0x00E5;

    TMergedCellList();
    ~TMergedCellList() override;
    TMergedCellList(const TMergedCellList&) = delete;
    TMergedCellList& operator=(const TMergedCellList&) = delete;

    // Appends a range as read (a binary file's MERGEDCELLS); nil is ignored.
    void Add(std::unique_ptr<TMergedCell> cell);
    // Appends the ranges of a MERGEDCELLS body (its CONTINUE bodies joined
    // to it): a 16-bit count, then 8 bytes per range. A body shorter than its
    // count says: XlsErr 14, the ranges before the damage kept.
    void LoadFromBiff8(TByteSpan body);
    // Appends a range given by its 0-based corners; a range outside the
    // sheet, reversed, or of one cell is dropped.
    void AddRange(int32_t top, int32_t left, int32_t bottom, int32_t right);

    // The merged range holding the cell (0-based), or the cell itself.
    TCellRect CellMergedBounds(int32_t row, int32_t col) const;
    // The range at a list position, 1-based; outside: "Index out of bounds".
    TXlsCellRange GetMergedRange(int32_t index) const;
    const TMergedCell& GetItem(int32_t index) const;
    // The ranges (1-based) lying entirely inside the area (0-based), in list
    // order: a lookup in the index, not a walk over every range.
    std::vector<TXlsCellRange> RangesInside(const TCellRect& area) const;
    int32_t Count() const { return static_cast<int32_t>(ranges_.size()) - dead_; }
    bool IsEmpty() const { return Count() == 0; }
    // The range at the position (1-based form), moving the position on;
    // the null range, position unchanged, past the end.
    TXlsCellRange NextMergedRange(int32_t& position) const;

    void Clear();
    // Appends copies of another list's ranges; the list itself: XlsErr 0.
    void CopyFrom(const TMergedCellList& other);

    // Merges a rectangle (0-based). With expand, ranges it meets are taken
    // into it, repeatedly, and removed; without, the new range is appended
    // whatever it overlaps.
    void MergeCells(int32_t top, int32_t left, int32_t bottom, int32_t right, bool expand);
    // Removes every range with exactly these bounds.
    void UnmergeCells(int32_t top, int32_t left, int32_t bottom, int32_t right);
    // Removes every range meeting the rectangle, or with insideOnly every
    // range lying entirely inside it.
    void UnmergeAllInRange(int32_t top, int32_t left, bool insideOnly, int32_t bottom, int32_t right);
    // Copies the merged ranges met by sourceRange of source (clipped to it;
    // pieces of one cell dropped) so that its top-left lands on
    // (destRow, destCol), merging them here with expand. source may be this list.
    void MergeRange(const TMergedCellList& source, const TCellRect& sourceRange, int32_t destRow, int32_t destCol);

    // --- Structural edits (0-based) -----------------------------------------

    // rowCount x range.RowCount() rows inserted at range.Top within the
    // range's columns, then colCount x range.ColCount() columns inserted at
    // range.Left within its rows. Negative counts delete. Ranges below or
    // right of the place move; ranges across it grow or shrink; ranges
    // deleted entirely, pushed off the sheet, or left with one cell go.
    void ArrangeInsertRange(const TCellRect& range, int32_t rowCount, int32_t colCount);
    void ArrangeDeleteRange(const TCellRect& range, int32_t rowCount, int32_t colCount)
    {
        ArrangeInsertRange(range, -rowCount, -colCount);
    }
    // Insert modes as the workbook object's: 0 and 1 insert nothing, 2 whole
    // rows, 3 whole columns, 4 cells shifted down, 5 cells shifted right.
    // Space for rowCount (or colCount) copies of range is made at the
    // destination; then, unless copyMode is 2, the range's merged cells are
    // copied into each copy: row copies at (destRow, destCol) and below,
    // column copies in the range's rows from destCol on.
    void InsertAndCopyRange(const TCellRect& range, int32_t destRow, int32_t destCol, int32_t insertMode,
                            int32_t copyMode, int32_t rowCount, int32_t colCount);

    // The last row (down) of the ranges within the band's columns that end
    // at or below its top, or the last column of those within its rows
    // ending at or right of its left; -1 for none.
    int32_t LastLineInBand(const TCellRect& band, bool down) const;

    // Widens a used range (first and last row, first column, last column + 1)
    // over every merged range.
    void ExtendDimensions(int32_t& firstRow, int32_t& lastRow, int32_t& firstCol, int32_t& lastColPlus1) const;

    // Sizes of the MERGEDCELLS records: for the whole sheet, or for the
    // ranges lying entirely inside a range of cells.
    int64_t TotalSize() const;
    int32_t CountRangeRecords(const TCellRect& range) const;
    int64_t TotalRangeSize(const TCellRect& range) const;

private:
    // A merged range clipped to an area, as offsets from the area's top-left.
    struct TPiece {
        int32_t Top, Left, Bottom, Right;
    };

    std::vector<TPiece> ClippedPieces(const TCellRect& area) const;
    void EnsureIndex() const;
    void MarkDirty() { treeDirty_ = true; }
    // Closes the empty slots; positions move, so the index goes stale.
    void Compact() const;
    // Empties the slots at the given positions (each may come more than once).
    void DeleteIndexes(const std::vector<int32_t>& indexes);
    void VisitIntersecting(const TCellRect& rect, const std::function<void(const TMergedCell&)>& visit) const;
    static int64_t SizeForRanges(int64_t rangeCount);

    mutable std::unique_ptr<TMergedCellIndex> tree_;
    // Nil slots are ranges removed since the list was last compacted.
    mutable std::vector<std::unique_ptr<TMergedCell>> ranges_;
    mutable int32_t dead_ = 0;
    mutable bool treeDirty_ = true;
    // Some range is reversed or of one cell (as a file may have it): the
    // index cannot tell which edits reach it, every range is looked at.
    mutable bool odd_ = false;
};

} // namespace zv
