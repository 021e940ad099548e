#pragma once
// The data validations of a worksheet part: the dataValidations element and
// the x14 form of the extension list, whose formulas and ranges are child
// elements.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/XlsCellRange.h"
#include "formulas/DvFormulas.h"

namespace zv {

class TOpenXmlReader;

// The Office 2010 extension of a worksheet's extLst that holds the
// validations whose formulas refer to other sheets.
inline constexpr std::u16string_view DvExtensionUri = u"{CCE6A557-97BC-4b89-ADB6-D9C93CAAB3DF}";

class TSheet;
class TWorkbook;

int32_t DvTypeFromName(std::u16string_view name);
int32_t DvOperatorFromName(std::u16string_view name);
int32_t DvErrorStyleFromName(std::u16string_view name);
int32_t DvImeModeFromName(std::u16string_view name);
// A list whose first formula is quoted text: explicit, items joined by U+0000;
// then "=" before every non-empty formula.
void PrefixDvFormulas(TDataValidationInfo& info);
// The top-left the formulas are relative to (0-based); false without ranges.
bool DvStartAddress(const std::vector<TXlsCellRange>& ranges, int32_t& row, int32_t& col);

// A book with the workbook's sheet names, for the formulas of the sheet.
TDvParseContext DvParseContextFor(const TWorkbook& workbook, const TSheet& sheet);
// The workbook's own book (its names, sheets and links), for the formulas
// of the sheet: their references follow later edits of the workbook.
TDvParseContext DvParseContextFor(std::shared_ptr<TFormulaBook> book, const TWorkbook& workbook, const TSheet& sheet);

// The validation elements of one sheet part. A rule takes its cells from
// the rules read before it, in this element or an earlier one; the rules
// left without cells go at Finish (or when the object goes).
class TXlsxSheetValidations {
public:
    TXlsxSheetValidations();
    ~TXlsxSheetValidations();
    TXlsxSheetValidations(const TXlsxSheetValidations&) = delete;
    TXlsxSheetValidations& operator=(const TXlsxSheetValidations&) = delete;

    // The reader stands on a dataValidations start tag and ends after the
    // element; context gives the book and sheet formulas are parsed against.
    void Read(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context, bool extension);
    void Finish();

private:
    struct TImpl;
    std::unique_ptr<TImpl> impl_;
};

// One dataValidations element read on its own.
void ReadXlsxDataValidations(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context,
                             bool extension);
// The reader stands on the ext element of that extension and ends after it.
void ReadXlsxDvExtension(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context,
                         TXlsxSheetValidations& rules);
// The extension read on its own, after no other validation element.
void ReadXlsxDvExtension(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context);

} // namespace zv
