#pragma once
// Table styles of Open XML: the tableStyles element of a styles part, and
// the preset table and pivot styles that applications know without the
// file defining them (compiled in, read on first use).
#include <cstdint>
#include <string>
#include <vector>

#include "model/DXFRecord.h"
#include "model/TableStyles.h"

namespace zv {

class TOpenXmlReader;
class TXlsxRecordLoader;

// The reader stands on tableStyles; dxfOffset is added to every dxfId.
void ReadXlsxTableStyles(TOpenXmlReader& reader, TXlsxTableStyleRecordList& styles, int32_t dxfOffset);

// A preset style: its one table style and the differential formats its
// elements point into.
struct TBuiltinTableStyle {
    TXlsxTableStyleRecordList Styles;
    TDXFRecordList Dxfs;
    const TXlsxTableStyleRecord& Style() const { return Styles.GetItem(0); }
};

// By name, case ignored; nil for a name no preset style has.
const TBuiltinTableStyle* FindBuiltinTableStyle(std::u16string_view name);
// The preset style names in the order of the standard's list.
const std::vector<std::u16string>& BuiltinTableStyleNames();

} // namespace zv
