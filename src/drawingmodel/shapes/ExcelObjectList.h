#pragma once
// The objects a range operation touches: each as its 1-based position in
// its sheet's anchor list with its shape id, and optionally the shape ids
// sheet by sheet.
#include <cstdint>
#include <vector>

namespace zv {

struct TIdAndShapeId {
    int64_t ObjectIndex = 0;  // 1-based
    int64_t ShapeId = 0;
    bool operator==(const TIdAndShapeId&) const = default;
};

class TExcelObjectList {
public:
    // With per-sheet lists, AddForSheet collects shape ids by sheet.
    explicit TExcelObjectList(bool perSheet = false) : perSheet_(perSheet) {}

    // The index is taken as an unsigned 32-bit number.
    void AddObject(int32_t objectIndex, int64_t shapeId);
    void Reverse();
    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside the list: "Index out of bounds".
    const TIdAndShapeId& Item(int32_t index) const;

    // Sheets come in order: the current one or the next (ZvErr 0 else).
    // Nothing happens without per-sheet lists.
    void AddForSheet(int32_t sheet, int64_t shapeId);
    bool HasSheetLists() const { return perSheet_; }
    // The closed lists of earlier sheets, then the current one.
    std::vector<std::vector<int64_t>> SheetShapeIds() const;

private:
    bool perSheet_;
    std::vector<TIdAndShapeId> items_;
    std::vector<std::vector<int64_t>> closed_;
    std::vector<int64_t> current_;
    int32_t currentSheet_ = -1;
};

} // namespace zv
