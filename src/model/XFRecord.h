#pragma once
// Cell formats (XF records) as the model keeps them: indexes into the font,
// number-format, border and fill tables, and the parent style. Style XFs and
// cell XFs live in two lists, each numbered from 0.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "model/BaseRecord.h"
#include "model/RecordList.h"

namespace zv {

class TBorderList;
class TPatternList;

class TXFRecord final : public TBaseRecord {
public:
    static constexpr int32_t RecordId = 0x00E0;
    // Parent of a style XF: none.
    static constexpr int32_t NoParent = 4095;

    // The default cell format: first font, General, the default border and
    // the empty fill (registered in the tables), parent style XF 0.
    static TRecordPtr<TXFRecord> CreateDefaultCellXF(TBorderList& borders, TPatternList& patterns);
    static TRecordPtr<TXFRecord> CreateFromValues(bool isStyle, int32_t fontIndex, int32_t formatIndex,
                                                  int32_t borderIndex, int32_t fillIndex, int32_t parent);

    TRecordPtr<TBaseRecord> DoCopyTo(TSheetInfo*) const override { return Clone(); }
    TRecordPtr<TBaseRecord> Clone() const override;
    int32_t GetId() const override { return RecordId; }
    int64_t TotalSize() const override { return 24; }
    int64_t TotalSizeNoHeaders() const override { return 20; }

    // List position of the font: index 4 never names a font, so indexes
    // from 4 on are one past their position; out of range gives 0.
    int32_t GetFontPosition(int32_t fontCount) const;

    int32_t FontIndex = 0;
    int32_t BorderIndex = 0;
    int32_t FillIndex = 0;
    int32_t FormatIndex = 0;
    bool IsStyle = false;
    int32_t Parent = 0;

private:
    TXFRecord() = default;
    TXFRecord(const TXFRecord&) = default;
    ~TXFRecord() override = default;
};

class TXFRecordList : public TBaseRecordList<TXFRecord> {
public:
    TXFRecord* GetXF(int32_t index) const { return GetItem(index); }
    // Runs a change on the XF at the index (the list stays consistent).
    void ReplaceXF(int32_t index, const std::function<void(TXFRecord&)>& change);
};

// While a BIFF8 file loads: where each file XF index went. The file numbers
// style and cell XFs in one sequence; the model keeps them apart.
class TBiff8XFMap {
public:
    TBiff8XFMap(TXFRecordList& styleXFs, TXFRecordList& cellXFs) : styleXFs_(styleXFs), cellXFs_(cellXFs) {}

    // Appends the XF to the list of its kind, in file order.
    void AddXF(TRecordPtr<TXFRecord> xf);
    // The cell XF of a file index; a style XF or an index out of range gives 0.
    int32_t GetCellXF(int32_t fileIndex) const;
    // The style XF of a file index; a cell XF or an index out of range gives 0.
    int32_t GetStyleXF(int32_t fileIndex) const;
    // Position and kind; out of range: 0, not a style.
    int32_t GetXFWithKind(int32_t fileIndex, bool& isStyle) const;
    int32_t TotalXFCount() const { return static_cast<int32_t>(positions_.size()); }

private:
    struct TPos {
        int32_t Position;
        bool IsStyle;
    };
    TXFRecordList& styleXFs_;
    TXFRecordList& cellXFs_;
    std::vector<TPos> positions_;
};

} // namespace zv
