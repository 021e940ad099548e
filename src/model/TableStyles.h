#pragma once
// Table styles: for each part of a table or pivot table (whole table, header
// row, stripes, first and last column, subtotals ...) the differential
// format that formats it. The workbook's own styles come from the styles
// part; the built-in ones carry their own differential formats.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/LiveSlots.h"
#include "core/StringComparer.h"

namespace zv {

// Element types, which are also the slots of a style.
enum TTableStyleElementType : int32_t {
    TseWholeTable = 0, TseHeaderRow, TseTotalRow, TseFirstColumn, TseLastColumn, TseFirstRowStripe,
    TseSecondRowStripe, TseFirstColumnStripe, TseSecondColumnStripe, TseFirstHeaderCell, TseLastHeaderCell,
    TseFirstTotalCell, TseLastTotalCell
};
constexpr int32_t TableStyleSlotCount = 28;

// -1 for a name that is no element type.
int32_t TableStyleElementTypeFromName(std::u16string_view name);
const char16_t* TableStyleElementTypeName(int32_t type);

struct TXlsxTableStyleElement {
    int32_t Type = 0;
    int32_t Size = 1;  // rows or columns of a stripe
    int32_t DxfIndex = -1;
};

class TXlsxTableStyleRecord {
public:
    TXlsxTableStyleRecord(std::u16string name, bool table, bool pivot)
        : Name(std::move(name)), Table(table), Pivot(pivot) {}
    // Ignored for a negative dxf index, a type outside the slots, or a slot
    // already filled (the first element of a type wins).
    void SetElement(int32_t type, int32_t size, int32_t dxfIndex);
    // Outside 0..27: "Index out of bounds".
    const TXlsxTableStyleElement* GetElement(int32_t slot) const;
    int32_t ElementCount() const { return count_; }
    static constexpr int32_t SlotCount() { return TableStyleSlotCount; }

    std::u16string Name;
    bool Table = true, Pivot = true;

private:
    std::array<std::optional<TXlsxTableStyleElement>, TableStyleSlotCount> slots_;
    int32_t count_ = 0;
};

// Deleting and renaming styles one by one stays cheap: a deleted style
// leaves an empty slot (the slots are packed once most of them are empty),
// the live slots turn list positions into slots and back, and the name
// index is changed only for the names an edit touches.
class TXlsxTableStyleRecordList {
public:
    // A name added twice finds the later style; both stay in the list.
    void Add(std::unique_ptr<TXlsxTableStyleRecord> style);
    int32_t Count() const { return static_cast<int32_t>(live_.LiveCount()); }
    // Outside the list: "Index out of bounds".
    const TXlsxTableStyleRecord& GetItem(int32_t index) const;
    TXlsxTableStyleRecord& GetItem(int32_t index)
    {
        return const_cast<TXlsxTableStyleRecord&>(std::as_const(*this).GetItem(index));
    }
    // By name, case ignored; nil when absent.
    const TXlsxTableStyleRecord* Find(std::u16string_view name) const;
    // Position of the style Find gives; -1 when none.
    int32_t IndexOf(std::u16string_view name) const;
    // Outside the list: "Index out of bounds".
    void Replace(int32_t index, std::unique_ptr<TXlsxTableStyleRecord> style);
    void Rename(int32_t index, std::u16string name);
    void Delete(int32_t index);
    void Clear();

    std::u16string DefaultTableStyle;
    std::u16string DefaultPivotStyle;

private:
    // The latest style of a name (by slot) and the earlier ones, ordered:
    // when the latest goes the one before takes over without a walk back
    // over the slots between.
    struct TNamed {
        int32_t Slot = -1;
        std::set<int32_t> Earlier;
    };

    int32_t SlotOf(int32_t index) const;
    void IndexName(int32_t slot);
    void UnindexName(int32_t slot);
    void Pack();

    // A deleted style's slot holds nil until the slots are packed.
    std::vector<std::unique_ptr<TXlsxTableStyleRecord>> slots_;
    TLiveSlots live_;
    std::unordered_map<std::u16string, TNamed, TIgnoreCaseHash, TIgnoreCaseEqual> byName_;
};

} // namespace zv
