#pragma once
// The conditional formats of an Open XML worksheet: its conditionalFormatting
// elements, and those of the Excel 2010 extension in the sheet's extLst,
// whose rules merge into the main rules of the same id (data bars and icon
// sets keep there what the main part cannot say).
//
// Rule formulas are parsed to find the ones that do not parse and those that
// refer to other sheets; the rule keeps the text the file gives, also when
// it does not parse (that is reported, and the load goes on).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/XlsCellRange.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DXFRecord.h"

namespace zv {

class TFormulaBook;
class TOpenXmlReader;
class TSheet;
class TWorkbook;

// The Office 2010 extension of a worksheet's extLst that holds its
// conditional formats.
inline constexpr std::u16string_view CfExtensionUri = u"{78C0D931-6437-407d-A8EE-F0AAD7539E65}";

class TXlsxConditionalFormatReader {
public:
    // readDxf reads the dxf element the reader stands on.
    TXlsxConditionalFormatReader(TOpenXmlReader& reader, TWorkbook& workbook,
                                 std::function<TRecordPtr<TDXFRecord>()> readDxf);
    ~TXlsxConditionalFormatReader();

    // The reader stands on a conditionalFormatting element; ends after it.
    void ReadConditionalFormatting(TSheet& sheet, bool isExtension);
    // The reader stands on the worksheet's extLst: the conditional-format
    // extension is read; other is called on every other child, standing on
    // it, and reads past it.
    void ReadSheetExtLst(TSheet& sheet, const std::function<void()>& other);

    // A cfRule (main part: formulas relative to the start cell); nil when
    // its type is unknown.
    std::unique_ptr<TConditionalFormatRuleDXF> ReadCfRule(bool isExtension, int32_t startRow, int32_t startCol);

private:
    void ReadCfExtension(TSheet& sheet);
    void ReadRuleChildren(TConditionalFormatRuleDXF& rule, bool isExtension, bool readFormulas,
                          std::vector<std::u16string>& formulas);
    void ReadColorScale(TConditionalFormatRuleDXF& rule, bool isExtension);
    void ReadDataBar(TConditionalFormatRuleDXF& rule, bool isExtension);
    void ReadDataBarExtLst(std::u16string& extId);
    void ReadIconSet(TConditionalFormatRuleDXF& rule, bool isExtension);
    void ReadCfvoList(TConditionalFormatValueListDXF& values, TConditionalFormatColorList* colors,
                      bool isExtension, std::vector<TConditionalFormatCustomIconDef>* icons, TDataBarColors* bar);
    // The formula text checked: the other-sheets flag set when it refers to
    // another sheet; a text that does not parse is reported and kept.
    void CheckFormula(const std::u16string& text, bool& otherSheets);
    TFormulaBook& Book();

    TOpenXmlReader& reader_;
    TWorkbook& workbook_;
    std::function<TRecordPtr<TDXFRecord>()> readDxf_;
    std::unique_ptr<TFormulaBook> book_;
    int32_t startRow_ = 0, startCol_ = 0;
    // The rule being read holds a value object of no known type: it goes.
    bool unknownCfvo_ = false;
};

// Text to code tables of the rule attributes; unknown text as noted.
int32_t CfOperatorFromName(std::u16string_view name);    // 0
int32_t CfTimePeriodFromName(std::u16string_view name);  // -1
int32_t CfvoTypeFromName(std::u16string_view name);      // -1 (the caller raises)
int32_t IconSetFromName(std::u16string_view name);       // 0; empty: 4
std::u16string_view IconSetName(int32_t iconSet);        // empty outside 1..20
std::u16string_view CfOperatorName(int32_t op);          // empty outside 1..8
std::u16string_view CfTimePeriodName(int32_t period);    // empty outside 0..9
std::u16string_view CfvoTypeName(int32_t type);          // empty outside 0..7
int32_t DataBarDirectionFromName(std::u16string_view name);
int32_t DataBarAxisFromName(std::u16string_view name);

} // namespace zv
