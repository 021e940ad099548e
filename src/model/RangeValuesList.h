#pragma once
// The cell ranges of a range entry (a data validation, a conditional format)
// as BIFF8 range lists keep them: 0-based, 8 bytes per range when written,
// at most a fixed number of ranges per record.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/XlsCellRange.h"
#include "core/ZuraVezObject.h"
#include "model/ExcelRange.h"

namespace zv {

class TByteReader;

struct TRangeValuesOptions {
    int32_t RangesPerRecord = 432;
    // Pieces of one cell left by cutting a range out are kept.
    bool KeepSingleCells = true;
    // A last row 65535 or last column 255 read from a record stands for the
    // end of the sheet.
    bool Biff8Limits = true;
    // AddMerged joins a range to a neighbour it touches.
    bool MergeOnAdd = false;
};

class TRangeValuesList final : public TZuraVezObject {
public:
    explicit TRangeValuesList(TRangeValuesOptions options = {});
    ~TRangeValuesList() override;

    const TRangeValuesOptions& Options() const { return options_; }
    int32_t Count() const { return static_cast<int32_t>(ranges_.size()); }
    bool IsEmpty() const { return ranges_.empty(); }
    // Outside the list: "Index out of bounds".
    const TExcelRange& GetItem(int32_t index) const;
    void Clear();

    // A 16-bit count and that many ranges from the cursor; a count the rest
    // of the body cannot hold raises the cursor's error before anything is
    // read.
    void LoadFromBiff8(TByteReader& reader);
    void Add(const TExcelRange& range);
    // With merge-on-add, joins the range to the last range that has the same
    // columns and touching rows, or the same rows and touching columns; one
    // join at most.
    void AddMerged(const TExcelRange& range);
    // Copies of the other list's ranges; the list itself: XlsErr 0.
    void AddFromList(const TRangeValuesList* other);
    // Cuts the area out of every range it meets; the pieces left around it
    // are appended. True when a range was cut.
    bool RemoveArea(const TExcelRange& area);
    // 1-based when asked, else as stored.
    std::vector<TXlsCellRange> ToCellRanges(bool oneBased) const;
    // The top-left of the range met first that lies above or left of the
    // ones before it; false for an empty list.
    bool GetTopLeft(int32_t& row, int32_t& col) const;
    // Whether a cell lies in one of the ranges (0-based).
    bool HasCell(int32_t row, int32_t col) const;
    // The position of the last range holding the cell (0-based), or -1.
    int32_t LastHolding(int32_t row, int32_t col) const;
    // Whether a range meets the area (0-based).
    bool Meets(const TExcelRange& area) const;
    // Positions (ascending, once each) of the ranges meeting any of the
    // areas, found through the index by place; false (nothing found) when the
    // list keeps none: a short list, or one holding a range without cells.
    bool MeetingByPlace(const std::vector<TExcelRange>& areas, std::vector<size_t>& found) const;
    // The smallest rectangle holding every range with cells; empty when none has.
    const TExcelRange& Bounds() const { return bounds_; }

    // Records needed to write the list (at least one).
    int32_t RecordCount() const;
    // The count and ranges of one record (0-based record number), appended;
    // bounds past the BIFF8 sheet are cut to it.
    void SaveRecordRanges(std::vector<uint8_t>& out, int32_t record) const;

private:
    struct TPlaceIndex;

    // Positions (ascending) of the ranges meeting the area.
    std::vector<size_t> Meeting(const TExcelRange& area) const;
    bool UsePlaceIndex() const;
    void Grow(const TExcelRange& range);
    void DropIndex();

    TRangeValuesOptions options_;
    std::vector<TExcelRange> ranges_;
    // The smallest rectangle holding every range with cells (an area
    // outside it meets none); empty when no range has cells.
    TExcelRange bounds_{0, -1, 0, -1};
    // Built on the first search of a long list, kept in step after.
    mutable std::unique_ptr<TPlaceIndex> index_;
};

} // namespace zv
