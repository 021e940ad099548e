#pragma once
// The hyperlinks of a sheet: HLINK records (each a cell range and where it
// leads, with an optional screen tip) in insertion order, and the spatial
// index through which range queries find them.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "core/ZuraVezObject.h"
#include "model/ExcelRange.h"
#include "model/MergedCellIndex.h"

namespace zv {

enum class THyperLinkType : int32_t {
    URL = 0,
    LocalFile = 1,
    UNC = 2,           // a path saved as text
    CurrentWorkbook = 3,  // a place in this workbook: no target
};

struct THyperLink {
    THyperLinkType LinkType = THyperLinkType::URL;
    std::u16string Description;
    std::u16string TargetFrame;
    std::u16string TextMark;  // the place inside the target
    std::u16string Text;      // URL, file path or saved text
    std::u16string Hint;      // screen tip
    friend bool operator==(const THyperLink&, const THyperLink&) = default;
};

// HLINKTOOLTIP: the screen tip of the HLINK before it.
class TScreenTipRecord {
public:
    static constexpr int32_t RecordId = 0x0800;
    // Range words at 2..9, the tip as UTF-16 from 10 with a terminating NUL
    // (dropped; a tip without one is taken whole).
    static std::unique_ptr<TScreenTipRecord> CreateFromBiff(TByteSpan body);
    static std::unique_ptr<TScreenTipRecord> CreateFromText(std::u16string text);

    std::u16string Text;
    int32_t FirstRow = 0, LastRow = 0, FirstCol = 0, LastCol = 0;
};

class THLinkRecord final : public TExcelRange {
public:
    static constexpr int32_t RecordId = 0x01B8;

    THLinkRecord() = default;
    THLinkRecord(const THLinkRecord& other);
    THLinkRecord& operator=(const THLinkRecord&) = delete;
    std::unique_ptr<TExcelRange> Clone() const override { return std::make_unique<THLinkRecord>(*this); }

    // Reads an HLINK body (or, with record id 0, the hyperlink blob of a
    // shape, which has the same layout). Every count and length is checked
    // against the body: a damaged one raises XlsErr 14.
    static std::unique_ptr<THLinkRecord> CreateFromBiff(int32_t recordId, TByteSpan body);
    // A 0-based range and a link value.
    static std::unique_ptr<THLinkRecord> CreateFromHyperLink(const TXlsCellRange& range, const THyperLink& link);

    THyperLink GetHyperLink() const;
    // Copies the value; a non-empty hint goes into the tip record, an empty one drops it.
    void SetHyperLink(const THyperLink& link);
    void SetScreenTip(std::unique_ptr<TScreenTipRecord> tip) { ScreenTip = std::move(tip); }
    // By first row, then first column.
    int32_t CompareTo(const THLinkRecord& other) const;

    int32_t Id = RecordId;
    THyperLinkType LinkType = THyperLinkType::CurrentWorkbook;
    std::u16string DisplayName;
    std::u16string TargetFrame;
    std::u16string Location;
    std::u16string Target;
    std::unique_ptr<TScreenTipRecord> ScreenTip;
};

class THLinkList final : public TZuraVezObject {
public:
    THLinkList() = default;
    THLinkList(const THLinkList&) = delete;
    THLinkList& operator=(const THLinkList&) = delete;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside 0..Count-1: "Index out of bounds".
    THLinkRecord& GetItem(int32_t index) const;
    // Appends (nil is ignored); the position.
    int32_t Add(std::unique_ptr<THLinkRecord> link);
    void Delete(int32_t index);
    // Deletes the links at the indexes (ascending, each once) in one pass.
    void DeleteIndexes(const std::vector<int32_t>& indexes);
    void Clear();
    // The link at the index covers the range (0-based) from now on.
    void SetHyperlinkRange(int32_t index, const TExcelRange& range);
    // By first row, then first column; equal ones keep their order.
    void Sort();
    // Every link whose range meets the query range (0-based), or with
    // insideOnly lies entirely inside it, in list order.
    void ForEachInRange(const TExcelRange& range, bool insideOnly, const std::function<void(THLinkRecord&)>& visit);
    // The positions (ascending) of the links meeting any of the areas
    // (0-based); every position while some link's range is reversed, as
    // the index cannot answer for it.
    std::vector<int32_t> Meeting(const std::vector<TExcelRange>& areas);
    // Removes the links lying entirely inside the range.
    void ClearRange(const TExcelRange& range);
    // Copies of another list's links; the list itself: XlsErr 0.
    void CopyFrom(const THLinkList& other);

private:
    void RebuildIndex();
    // The link at the position joins the index as it lies now; the range it
    // was filed under before stays there until the index is built again.
    void File(int32_t position);
    std::vector<int32_t> Matching(const TExcelRange& range, bool insideOnly);

    // A deque: deleting the links one by one from the first moves none.
    std::deque<std::unique_ptr<THLinkRecord>> items_;
    TMergedCellIndex index_;
    bool indexStale_ = true;
    // Ranges on file in the index, those of links moved since counted too,
    // and whether a reversed range stays out of it.
    size_t filed_ = 0;
    bool unfiled_ = false;
};

// The hyperlink object of an HLINK body (all after the cell range), which a
// shape's OPT record also stores. The hint is not part of it. Reading
// raises XlsErr 14 on damage, as the HLINK reader does.
TBytes EncodeHyperLinkObject(const THyperLink& link);
THyperLink DecodeHyperLinkObject(TByteSpan object);

} // namespace zv
