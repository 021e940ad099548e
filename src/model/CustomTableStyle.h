#pragma once
// A table style as the workbook object hands it out: for each of the 28
// elements (whole table, header row, stripes ...) the format it gives and
// its stripe size. Equality and hash codes look only at what the flags say
// is given, so styles and formats can serve as dictionary keys.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/ExcelColor.h"
#include "core/FillPattern.h"
#include "core/ZvBorders.h"
#include "model/RecordList.h"
#include "model/TableStyles.h"

namespace zv {

class TDXFRecord;
class TDXFRecordList;

// The six lines of a table-format border: the four sides, then the lines
// between the cells of the band.
enum TTableBorderLine : int32_t { TblLeft = 0, TblRight, TblTop, TblBottom, TblHorizontal, TblVertical };

struct TTableFormat {
    // Which font parts are given: colour, bold, italic, underline.
    bool FontColorGiven = false, BoldGiven = false, ItalicGiven = false, UnderlineGiven = false;
    TExcelColor FontColor;
    uint16_t FontStyle = 0;  // style bits (bold 1, italic 2) when bold or italic is given
    int32_t FontUnderline = 0;
    // Which fill parts are given: pattern, foreground, background.
    bool PatternGiven = false, ForegroundGiven = false, BackgroundGiven = false;
    TZvFillPattern Fill;
    std::array<bool, 6> BorderGiven{};
    std::array<TZvOneBorder, 6> Borders{};

    // The font, fill and borders a differential format gives, and back.
    static TTableFormat FromDxf(const TDXFRecord& dxf);
    TRecordPtr<TDXFRecord> ToDxf() const;
    bool HasFont() const { return FontColorGiven || BoldGiven || ItalicGiven || UnderlineGiven; }
    bool HasBorders() const;
    TTableFormat Clone() const { return *this; }
    bool Equals(const TTableFormat& other) const;
    size_t GetHashCode() const;
};

struct TCustomTableStyleSection {
    TTableFormat Format;
    int32_t StripeSize = 1;

    std::unique_ptr<TCustomTableStyleSection> Clone() const
    {
        return std::make_unique<TCustomTableStyleSection>(*this);
    }
    bool Equals(const TCustomTableStyleSection& other) const;
    size_t GetHashCode() const;
};

class TCustomTableStyle {
public:
    TCustomTableStyle() = default;
    TCustomTableStyle(std::u16string name, bool isPivot, bool isTable)
        : name_(std::move(name)), isPivot_(isPivot), isTable_(isTable)
    {
    }
    // A style of the workbook's own or a preset one, its elements resolved
    // through the differential formats they point into (an index outside
    // dxfs leaves the section empty).
    static std::shared_ptr<TCustomTableStyle> FromRecord(const TXlsxTableStyleRecord& record,
                                                         const TDXFRecordList& dxfs);
    // The record of the style, its sections' formats found in or added to dxfs.
    std::unique_ptr<TXlsxTableStyleRecord> ToRecord(TDXFRecordList& dxfs) const;

    // Indexes outside 0..27: ZvErr 5 naming "section".
    TCustomTableStyleSection& NewSection(int32_t index);
    void RemoveSection(int32_t index);
    const TCustomTableStyleSection* GetSection(int32_t index) const;
    static constexpr int32_t SectionCount() { return TableStyleSlotCount; }
    std::shared_ptr<TCustomTableStyle> Clone() const;

    const std::u16string& GetName() const { return name_; }
    void SetName(std::u16string name) { name_ = std::move(name); }
    bool GetIsPivot() const { return isPivot_; }
    void SetIsPivot(bool value) { isPivot_ = value; }
    bool GetIsTable() const { return isTable_; }
    void SetIsTable(bool value) { isTable_ = value; }

    // Names compare ignoring case.
    bool Equals(const TCustomTableStyle& other) const;
    size_t GetHashCode() const;

private:
    static void CheckSection(int32_t index);
    std::u16string name_;
    bool isPivot_ = true, isTable_ = true;
    std::array<std::unique_ptr<TCustomTableStyleSection>, TableStyleSlotCount> sections_;
};

} // namespace zv
