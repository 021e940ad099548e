#include "openxml/XlsxDataValidations.h"

#include <algorithm>
#include <array>
#include <utility>

#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

template <size_t N>
int32_t FromTable(const std::array<std::u16string_view, N>& names, std::u16string_view name)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int32_t>(i) + 1;
    return 0;
}

// Blank-separated ranges, 0-based. A range that became #REF! (its cells
// were deleted) is left out and counted.
std::vector<TXlsCellRange> ParseRangeList(std::u16string_view text, int32_t& deletedRanges)
{
    std::vector<TXlsCellRange> ranges;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = std::min(text.find(u' ', at), text.size());
        const std::u16string_view piece = text.substr(at, end - at);
        if (piece == u"#REF!")
            ++deletedRanges;
        else if (end > at)
            ranges.push_back(TXlsCellRange::Parse(piece).Dec());
        at = end + 1;
    }
    return ranges;
}

// The text of the xm:f child of an extension formula1 or formula2.
std::u16string ReadExtFormula(TOpenXmlReader& reader)
{
    std::u16string text;
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() == u"f")
            text = reader.ReadValue();
        else
            reader.SkipElement();
    });
    return text;
}

// The children of one dataValidation: the formulas and, in the extension
// form, the ranges.
void ReadDvChildren(TOpenXmlReader& reader, TDataValidationInfo& info, std::vector<TXlsCellRange>& ranges,
                    bool extension, int32_t& deletedRanges)
{
    ForEachNamedChild(reader, [&](std::u16string_view local) {
        if (local == u"formula1" || local == u"formula2") {
            std::u16string& text = local == u"formula1" ? info.FirstFormula : info.SecondFormula;
            text = extension ? ReadExtFormula(reader) : reader.ReadValue();
        } else if (extension && local == u"sqref") {
            // A blank-separated list of ranges, as the attribute form.
            ranges = ParseRangeList(reader.ReadValue(), deletedRanges);
        } else {
            reader.SkipElement();
        }
    });
}

void ReadDataValidation(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context, bool extension)
{
    TDataValidationInfo info = TDataValidationInfo::CreateDefault();
    info.Kind = DvTypeFromName(reader.GetAttribute(u"type"));
    info.ErrorStyle = DvErrorStyleFromName(reader.GetAttribute(u"errorStyle"));
    info.ImeMode = DvImeModeFromName(reader.GetAttribute(u"imeMode"));
    info.Operator = DvOperatorFromName(reader.GetAttribute(u"operator"));
    info.AllowBlank = reader.GetAttributeAsBool(u"allowBlank", false);
    info.ShowDropDown = !reader.GetAttributeAsBool(u"showDropDown", false);
    info.ShowInput = reader.GetAttributeAsBool(u"showInputMessage", false);
    info.ShowError = reader.GetAttributeAsBool(u"showErrorMessage", false);
    info.ErrorTitle = std::u16string(reader.GetAttribute(u"errorTitle"));
    info.ErrorMessage = std::u16string(reader.GetAttribute(u"error"));
    info.InputTitle = std::u16string(reader.GetAttribute(u"promptTitle"));
    info.InputMessage = std::u16string(reader.GetAttribute(u"prompt"));
    std::vector<TXlsCellRange> ranges;
    if (!extension)
        ranges = reader.GetAttributeAsRangeList(u"sqref", false);
    const bool empty = reader.IsEmptyElement();
    int32_t deletedRanges = 0;
    ReadDvChildren(reader, info, ranges, extension, deletedRanges);
    if (deletedRanges > 0)
        ReportInvalidValue(ranges.empty() ? u"A data validation whose range is #REF! was dropped."
                                          : u"A #REF! range of a data validation was dropped.",
                           reader.FileName());
    if (ranges.empty())
        return;
    if (!(extension && empty))
        PrefixDvFormulas(info);
    TDvParseContext at = context;
    at.HasBase = DvStartAddress(ranges, at.BaseRow, at.BaseCol);
    // One entry for the element, its formulas parsed once for the start
    // cell that serves every range. The ranges are appended as read: a file
    // gives each cell one rule, and taking every range out of the others
    // would cost a pass over all ranges read so far for each new one.
    std::unique_ptr<TDataValidation> entry;
    try {
        entry = BuildDataValidation(info, at, true, false);
    } catch (const EZuraVezXlsAdapterException& e) {
        // A formula or list longer than a validation holds: the rule goes,
        // the sheet stays.
        if (e.ErrorCode() != XlsErr::DvFirstFormulaTooLong && e.ErrorCode() != XlsErr::DvSecondFormulaTooLong)
            throw;
        ReportInvalidValue(e.Message(), reader.FileName());
        return;
    }
    for (const TXlsCellRange& range : ranges) {
        if (range.IsNull() || range.Top < 0 || range.Left < 0 || range.Bottom < range.Top || range.Right < range.Left)
            continue;
        entry->Ranges.Add(TExcelRange(range.Top, range.Bottom, range.Left, range.Right));
    }
    if (!entry->Ranges.IsEmpty())
        sheet.DataValidations->Add(std::move(entry));
}

} // namespace

int32_t DvTypeFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 7> Names = {u"whole", u"decimal", u"list",      u"date",
                                                                  u"time",  u"textLength", u"custom"};
    return FromTable(Names, name);
}

int32_t DvOperatorFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 7> Names = {
        u"notBetween", u"equal", u"notEqual", u"greaterThan", u"lessThan", u"greaterThanOrEqual", u"lessThanOrEqual"};
    return FromTable(Names, name);
}

int32_t DvErrorStyleFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 2> Names = {u"warning", u"information"};
    return FromTable(Names, name);
}

int32_t DvImeModeFromName(std::u16string_view name)
{
    static constexpr std::array<std::u16string_view, 10> Names = {
        u"off",         u"on",         u"disabled",  u"hiragana",   u"fullKatakana",
        u"halfKatakana", u"fullAlpha", u"halfAlpha", u"fullHangul", u"halfHangul"};
    return FromTable(Names, name);
}

void PrefixDvFormulas(TDataValidationInfo& info)
{
    info.ExplicitList = info.Kind == 3 && !info.FirstFormula.empty() && info.FirstFormula[0] == u'"';
    if (info.ExplicitList)
        for (char16_t& c : info.FirstFormula)
            if (c == u',')
                c = u'\0';
    if (!info.FirstFormula.empty())
        info.FirstFormula.insert(0, u"=");
    if (!info.SecondFormula.empty())
        info.SecondFormula.insert(0, u"=");
}

bool DvStartAddress(const std::vector<TXlsCellRange>& ranges, int32_t& row, int32_t& col)
{
    bool set = false;
    for (const TXlsCellRange& r : ranges) {
        if (!set || r.Left < col || r.Top < row) {
            row = r.Top;
            col = r.Left;
            set = true;
        }
    }
    return set;
}

TDvParseContext DvParseContextFor(const TWorkbook& workbook, const TSheet& sheet)
{
    auto book = std::make_shared<TFormulaBook>();
    for (int32_t i = 0; i < workbook.Globals->SheetCount(); ++i)
        book->AddSheet(workbook.Globals->GetSheetName(i));
    return DvParseContextFor(std::move(book), workbook, sheet);
}

TDvParseContext DvParseContextFor(std::shared_ptr<TFormulaBook> book, const TWorkbook& workbook, const TSheet& sheet)
{
    TDvParseContext context;
    context.Book = std::move(book);
    for (int32_t i = 0; workbook.Sheets && i < workbook.Sheets->Count(); ++i)
        if (workbook.Sheets->GetSheet(i) == &sheet)
            context.SheetIndex = i + 1;
    return context;
}

void ReadXlsxDataValidations(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context, bool extension)
{
    if (!sheet.DataValidations) {
        reader.SkipElement();
        return;
    }
    const std::u16string raw(reader.GetRawTagName());
    if (reader.IsEmptyElement()) {
        reader.NextTag();
        return;
    }
    TDataValidationList& list = *sheet.DataValidations;
    if (reader.GetAttributeAsBool(u"disablePrompts", false))
        list.SetInputBoxClosed(true);
    const int32_t x = reader.GetAttributeAsInt(u"xWindow", 0);
    const int32_t y = reader.GetAttributeAsInt(u"yWindow", 0);
    if (x != 0 && x >= 0 && x <= 0xFFFF)
        list.SetWindowLeft(x);
    if (y != 0 && y >= 0 && y <= 0xFFFF)
        list.SetWindowTop(y);
    if (!reader.NextTag())
        return;
    while (!reader.AtEndTag(raw)) {
        if (reader.GetLocalName() == u"dataValidation")
            ReadDataValidation(reader, sheet, context, extension);
        else
            reader.SkipElement();
    }
}

void ReadXlsxDvExtension(TOpenXmlReader& reader, TSheet& sheet, const TDvParseContext& context)
{
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() == u"dataValidations")
            ReadXlsxDataValidations(reader, sheet, context, true);
        else
            reader.SkipElement();
    });
}

} // namespace zv
