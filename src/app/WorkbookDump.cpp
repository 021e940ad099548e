#include "app/WorkbookDump.h"
#include "app/WorkbookDumpCharts.h"
#include "app/WorkbookDumpConditionalLooks.h"
#include "app/WorkbookDumpData.h"
#include "app/WorkbookDumpExternalLinks.h"
#include "app/WorkbookDumpLinks.h"
#include "app/WorkbookDumpWindows.h"
#include "app/WorkbookDumpPrintOptions.h"
#include "app/WorkbookDumpSelections.h"
#include "app/WorkbookDumpStyles.h"
#include "app/WorkbookDumpShapes.h"
#include "app/WorkbookDumpShapeFills.h"
#include "app/WorkbookDumpTables.h"
#include "app/WorkbookDumpControls.h"
#include "app/WorkbookDumpPivotRecords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>

#include "biff/RecordIds.h"
#include "core/CellAddress.h"
#include "core/ColumnBlock.h"
#include "core/SheetLimits.h"
#include "core/XlsCellRange.h"
#include "core/RowColSize.h"
#include "core/ZuraVezException.h"
#include "drawing/officeart/BlipStore.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "model/ConditionalFormatDXF.h"
#include "model/DXFRecord.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Utf.h"
#include "openxml/XlsxConditionalFormats.h"
#include "workbook/ExcelFile.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace vf {

using zv::TExcelFile;

namespace {

void AppendEscapedChar(std::string& out, char c)
{
    switch (c) {
    case '\t': out += "\\t"; break;
    case '\r': out += "\\r"; break;
    case '\n': out += "\\n"; break;
    case '\\': out += "\\\\"; break;
    default: out.push_back(c);
    }
}

} // namespace

void AppendEscaped(std::string& out, std::u16string_view text)
{
    // Most texts are ASCII: written as they are, without a UTF-8 copy.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; })) {
        for (char16_t c : text)
            AppendEscapedChar(out, static_cast<char>(c));
        return;
    }
    for (char c : zv::Utf16ToUtf8(text))
        AppendEscapedChar(out, c);
}

TDumpLine::TDumpLine(std::string& out, std::string_view section, std::u16string_view sheet) : out_(out)
{
    out_ += section;
    out_ += '\t';
    AppendEscaped(out_, sheet);
}

TDumpLine::~TDumpLine() { out_ += '\n'; }

TDumpLine& TDumpLine::operator<<(std::u16string_view text)
{
    out_ += '\t';
    AppendEscaped(out_, text);
    return *this;
}

TDumpLine& TDumpLine::operator<<(std::string_view ascii)
{
    out_ += '\t';
    out_ += ascii;
    return *this;
}

TDumpLine& TDumpLine::operator<<(int64_t number)
{
    out_ += '\t';
    out_ += std::to_string(number);
    return *this;
}

std::u16string ColumnSpanText(int32_t first, int32_t last)
{
    std::u16string text = zv::TCellAddress::EncodeColumn(first);
    if (last != first)
        text += u':' + zv::TCellAddress::EncodeColumn(last);
    return text;
}

std::u16string RowSpanText(int32_t first, int32_t last)
{
    std::string text = std::to_string(first);
    if (last != first)
        text += ':' + std::to_string(last);
    return std::u16string(text.begin(), text.end());
}

std::u16string RangeText(int32_t top, int32_t left, int32_t bottom, int32_t right)
{
    std::u16string text = zv::TCellAddress::EncodeColumn(left) + RowSpanText(top, top);
    if (top != bottom || left != right)
        text += u':' + zv::TCellAddress::EncodeColumn(right) + RowSpanText(bottom, bottom);
    return text;
}

namespace {

const char* FormatName(int32_t format)
{
    switch (format) {
    case zv::FileFormatXls: return "xls";
    case zv::FileFormatText: return "text";
    case zv::FileFormatPocketExcel: return "pxl";
    case zv::FileFormatXlsx: return "xlsx";
    case zv::FileFormatXlsm: return "xlsm";
    default: return "unknown";
    }
}

const char* VersionName(zv::TExcelFileFormat version)
{
    switch (version) {
    case zv::TExcelFileFormat::v2003: return "2003";
    case zv::TExcelFileFormat::v2007: return "2007";
    case zv::TExcelFileFormat::v2010: return "2010";
    case zv::TExcelFileFormat::v2013: return "2013";
    case zv::TExcelFileFormat::v2016: return "2016";
    case zv::TExcelFileFormat::v2019: return "2019";
    }
    return "unknown";
}

const char* KindName(int32_t kind)
{
    switch (kind) {
    case zv::SheetKindWorksheet: return "worksheet";
    case zv::SheetKindChart: return "chart";
    case zv::SheetKindDialog: return "dialog";
    case zv::SheetKindMacroSheet: return "macrosheet";
    default: return "unsupported";
    }
}

const char* VisibilityName(int32_t visibility)
{
    switch (visibility) {
    case zv::SheetHidden: return "hidden";
    case zv::SheetVeryHidden: return "veryhidden";
    default: return "visible";
    }
}

// --- Workbook sections --------------------------------------------------------

// file<TAB><TAB>fact<TAB>value: the format the file was read as, the version
// that last saved it, the date system.
void DumpFileFacts(TExcelFile& wb, std::string& out)
{
    TDumpLine(out, "file", u"") << "format" << FormatName(wb.GetKeptFileFormat());
    TDumpLine(out, "file", u"") << "lastsaved" << VersionName(wb.GetLastSavedVersion());
    TDumpLine(out, "file", u"") << "dates1904" << (wb.GetDates1904() ? "1" : "0");
}

// sheet<TAB>name<TAB>index<TAB>kind<TAB>visibility<TAB>used range (empty
// when the sheet has no cells; it starts at A1 and ends at the last used row
// and column).
void DumpSheetList(TExcelFile& wb, std::string& out)
{
    for (int32_t s = 1; s <= wb.GetSheetCount(); ++s) {
        const int32_t rows = wb.GetSheetRowCount(s);
        const int32_t cols = wb.GetUsedColCount(s, false);
        TDumpLine(out, "sheet", wb.GetSheetName(s))
            << s << KindName(wb.GetSheetKind(s)) << VisibilityName(wb.GetSheetVisibility(s))
            << (rows > 0 && cols > 0 ? RangeText(1, 1, rows, cols) : u"");
    }
}

// active<TAB>name<TAB>index: the sheet that is active when the file opens.
void DumpActiveSheet(TExcelFile& wb, std::string& out)
{
    TDumpLine(out, "active", wb.GetActiveSheetName()) << wb.GetActiveSheetIndex();
}

std::string NumberText(double value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

// options<TAB><TAB>name<TAB>value, one line per workbook option: calculation
// mode (manual, automatic, semiautomatic), iteration and its count and
// maximum change, R1C1 references, precision as displayed, backup, saving
// of external link values, calculation threads (-1 automatic), forced full
// calculation, picture compression, compatibility check.
void DumpOptions(TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    static const char* const modes[] = {"manual", "automatic", "semiautomatic"};
    TDumpLine(out, "options", u"") << "calcmode" << modes[std::clamp(xls->GetCalcMode(), 0, 2)];
    TDumpLine(out, "options", u"") << "iterate" << Flag(xls->GetIterate());
    TDumpLine(out, "options", u"") << "iterationcount" << xls->GetIterationCount();
    TDumpLine(out, "options", u"") << "maxchange" << NumberText(xls->GetIterationMaxChange());
    TDumpLine(out, "options", u"") << "r1c1" << Flag(xls->GetUseR1C1());
    TDumpLine(out, "options", u"") << "precisionasdisplayed" << Flag(xls->GetPrecisionAsDisplayed());
    TDumpLine(out, "options", u"") << "backup" << Flag(xls->GetBackup());
    TDumpLine(out, "options", u"") << "saveexternallinkvalues" << Flag(xls->GetSaveExternalLinkValues());
    TDumpLine(out, "options", u"") << "calcthreads" << xls->GetCalcThreadCount();
    TDumpLine(out, "options", u"") << "forcefullcalculation" << Flag(xls->GetForceFullCalculation());
    TDumpLine(out, "options", u"") << "compresspictures" << Flag(xls->GetCompressPictures());
    TDumpLine(out, "options", u"") << "checkcompatibility" << Flag(xls->GetCheckCompatibility());
}

// protection<TAB><TAB>what<TAB>fields, written only for what the file sets:
//   workbook<TAB>window<TAB>structure<TAB>password (each 0 or 1)
//   shared<TAB>protected<TAB>password
//   reservation<TAB>write reserved<TAB>read-only recommended<TAB>user
//   workbookhash<TAB>algorithm<TAB>hash<TAB>salt<TAB>spin count
void DumpProtection(TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TWorkbookProtectionOptions book = xls->GetWorkbookProtection();
    const bool bookPassword = xls->IsWorkbookPasswordProtected();
    if (book.Window || book.Structure || bookPassword)
        TDumpLine(out, "protection", u"") << "workbook" << Flag(book.Window) << Flag(book.Structure)
                                          << Flag(bookPassword);
    if (xls->GetSharedWorkbookProtection())
        TDumpLine(out, "protection", u"") << "shared" << "1" << Flag(xls->IsSharedWorkbookPasswordProtected());
    if (xls->IsWriteReserved() || xls->GetReadOnlyRecommended())
        TDumpLine(out, "protection", u"") << "reservation" << Flag(xls->IsWriteReserved())
                                          << Flag(xls->GetReadOnlyRecommended()) << xls->GetWriteReservationUser();
    const zv::TPasswordHash hash = xls->GetWorkbookPasswordHash();
    if (!hash.IsEmpty())
        TDumpLine(out, "protection", u"") << "workbookhash" << hash.AlgorithmName << hash.HashValue << hash.SaltValue
                                          << static_cast<int64_t>(hash.SpinCount);
}

// property<TAB><TAB>name<TAB>value, for the document properties that have a
// value: the standard ones in a fixed order, then the custom ones (name
// "custom:" and the property's name) by id.
void DumpProperties(TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    static constexpr struct {
        const char* Name;
        int32_t Id;
    } standard[] = {{"title", 2},        {"subject", 3},        {"author", 4},          {"keywords", 5},
                    {"comments", 6},     {"template", 7},       {"lastsavedby", 8},     {"revision", 9},
                    {"lastprinted", 11}, {"created", 12},       {"modified", 13},       {"application", 18},
                    {"category", 65537}, {"manager", 65549},    {"company", 65550},     {"contentstatus", 65562},
                    {"version", 65564}};
    // A damaged property stream is reported once on its own line; the other
    // stream and the rest of the dump still print.
    bool summaryFailed = false, documentFailed = false;
    auto reportFailure = [&out](bool& failed, const char* stream, const zv::Exception& e) {
        failed = true;
        TDumpLine(out, "property", u"") << std::string("error:") + stream << e.Message();
    };
    for (const auto& p : standard) {
        const bool inDocumentSet = p.Id > 65535;
        bool& failed = inDocumentSet ? documentFailed : summaryFailed;
        if (failed)
            continue;
        try {
            const std::u16string value = xls->GetDocumentProperty(p.Id);
            if (!value.empty())
                TDumpLine(out, "property", u"") << p.Name << value;
        } catch (const zv::Exception& e) {
            reportFailure(failed, inDocumentSet ? "DocumentSummaryInformation" : "SummaryInformation", e);
        }
    }
    // The custom properties live in the document summary stream.
    if (documentFailed)
        return;
    try {
        for (const zv::TDocumentCustomProperty& p : xls->GetCustomProperties())
            TDumpLine(out, "property", u"") << u"custom:" + p.Name << p.Value;
    } catch (const zv::Exception& e) {
        reportFailure(documentFailed, "DocumentSummaryInformation", e);
    }
}

// --- Sheet sections (the sheet is the active one while they run) ---------------

// defaults<TAB>sheet<TAB>column width (1/256 of a character)<TAB>row height (twips)
void DumpDefaults(TExcelFile& wb, int32_t, std::string& out)
{
    TDumpLine(out, "defaults", wb.GetActiveSheetName()) << wb.GetDefaultColWidth() << wb.GetDefaultRowHeight();
}

// merged<TAB>sheet<TAB>A1:B2, in the order the sheet keeps them.
void DumpMerged(TExcelFile& wb, int32_t, std::string& out)
{
    const std::u16string name = wb.GetActiveSheetName();
    for (int32_t i = 1; i <= wb.GetMergedRangeCount(); ++i) {
        const zv::TXlsCellRange r = wb.GetMergedRangeByIndex(i);
        TDumpLine(out, "merged", name) << RangeText(r.Top, r.Left, r.Bottom, r.Right);
    }
}

// colwidth<TAB>sheet<TAB>B:D<TAB>width<TAB>hidden or empty: runs of columns
// whose width differs from the default or that are hidden.
void DumpColumnWidths(TExcelFile& wb, int32_t sheet, std::string& out)
{
    const std::u16string name = wb.GetActiveSheetName();
    const int32_t defaultWidth = wb.GetDefaultColWidth();
    constexpr int32_t HiddenOption = 0x0001;
    // Blocks that differ only in what is not shown here (format, outline)
    // are written as one run.
    int32_t first = 0, last = 0, width = 0;
    bool hidden = false;
    auto flush = [&] {
        if (first > 0 && (width != defaultWidth || hidden))
            TDumpLine(out, "colwidth", name) << ColumnSpanText(first, last) << width << (hidden ? "hidden" : "");
    };
    for (const zv::TColumnBlock& b : wb.GetColumnBlocks(sheet, 1, zv::MaxColumn() + 1)) {
        const bool hid = (b.Options & HiddenOption) != 0;
        if (first > 0 && b.FirstColumn == last + 1 && b.Width == width && hid == hidden) {
            last = b.LastColumn;
            continue;
        }
        flush();
        first = b.FirstColumn;
        last = b.LastColumn;
        width = b.Width;
        hidden = hid;
    }
    flush();
}

// rowheight<TAB>sheet<TAB>5:9<TAB>height<TAB>hidden or empty: runs of rows
// whose height differs from the default or that are hidden.
void DumpRowHeights(TExcelFile& wb, int32_t sheet, std::string& out)
{
    const std::u16string name = wb.GetActiveSheetName();
    const int32_t defaultHeight = wb.GetDefaultRowHeight();
    const int32_t rows = wb.GetSheetRowCount(sheet);
    int32_t first = 0, height = 0;
    bool hidden = false;
    auto flush = [&](int32_t last) {
        if (first > 0 && (height != defaultHeight || hidden))
            TDumpLine(out, "rowheight", name) << RowSpanText(first, last) << height << (hidden ? "hidden" : "");
    };
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t h = wb.GetSheetRowHeight(sheet, r, false);
        const bool hid = wb.IsRowHidden(sheet, r);
        if (first > 0 && h == height && hid == hidden)
            continue;
        flush(r - 1);
        first = r;
        height = h;
        hidden = hid;
    }
    flush(rows);
}

// formula<TAB>sheet<TAB>A1<TAB>text: every formula cell with the text the
// workbook gives for it, in row-major order.
void DumpFormulas(TExcelFile& wb, int32_t sheet, std::string& out)
{
    const std::u16string name = wb.GetActiveSheetName();
    const int32_t rows = wb.GetSheetRowCount(sheet);
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t count = wb.ColCountInRow(sheet, r);
        for (int32_t i = 1; i <= count; ++i) {
            int32_t xf = 0;
            const zv::TCellValue value = wb.GetCellValueIndexed(sheet, r, i, xf);
            if (!value.IsFormula())
                continue;
            const int32_t c = wb.ColFromIndex(sheet, r, i);
            TDumpLine(out, "formula", name) << RangeText(r, c, r, c) << value.AsFormula().Text();
        }
    }
}

std::u16string CfKindText(const zv::TConditionalFormatRuleDXF& rule)
{
    std::u16string text(zv::CfRuleKindName(rule.Kind));
    switch (rule.Kind) {
    case zv::CfCellIs: text += u':'; text += zv::CfOperatorName(rule.Operator); break;
    case zv::CfTimePeriod: text += u':'; text += zv::CfTimePeriodName(rule.TimePeriod); break;
    case zv::CfIconSet:
        if (rule.IconSet) {
            text += u':';
            text += zv::IconSetName(rule.IconSet->IconSet);
        }
        break;
    case zv::CfTop10: {
        const std::string rank = std::to_string(rule.Rank);
        text += rule.Bottom ? u":bottom" : u":top";
        text += std::u16string(rank.begin(), rank.end());
        if (rule.Percent)
            text += u'%';
        break;
    }
    case zv::CfAboveAverage: {
        text += rule.BelowAverage ? u":below" : u":above";
        if (rule.EqualAverage)
            text += u",equal";
        if (rule.StdDev != 0) {
            const std::string dev = std::to_string(rule.StdDev);
            text += u",stdDev=" + std::u16string(dev.begin(), dev.end());
        }
        break;
    }
    default: break;
    }
    return text;
}

std::u16string CfValuesText(const zv::TConditionalFormatValueListDXF& values)
{
    std::u16string text;
    for (int32_t i = 0; i < values.Count(); ++i) {
        const zv::TConditionalFormatValueObjectDXF& v = values.GetItem(i);
        if (i > 0)
            text += u';';
        text += zv::CfvoTypeName(v.Kind);
        if (!v.Formula.empty())
            text += u'=' + v.Formula;
    }
    return text;
}

std::u16string CfFormulasText(const zv::TConditionalFormatRuleDXF& rule)
{
    if (rule.ColorScale)
        return CfValuesText(rule.ColorScale->Values);
    if (rule.DataBar)
        return CfValuesText(rule.DataBar->Values);
    if (rule.IconSet)
        return CfValuesText(rule.IconSet->Values);
    std::u16string text = rule.Formula1;
    if (!rule.Formula2.empty())
        text += u';' + rule.Formula2;
    return text;
}

// The parts a differential format gives, "-" without one.
std::string CfDxfText(const zv::TWorkbook& book, int32_t index)
{
    if (index < 0 || index >= book.Globals->DXFs.Count())
        return "-";
    const zv::TDXFRecord& dxf = *book.Globals->DXFs.GetDXF(index);
    const zv::TDxfAlignmentGiven& a = dxf.AlignmentGiven;
    const bool alignment = a.HAlignment || a.VAlignment || a.Rotation || a.WrapText || a.Indent || a.JustifyLast ||
                           a.ShrinkToFit || a.ReadingOrder || a.RelativeIndent;
    const std::pair<bool, const char*> parts[] = {
        {dxf.FontOptions.Present, "font"},         {dxf.NumberFormat != nullptr, "numFmt"},
        {!dxf.FillOptions.IsEmpty(), "fill"},      {alignment, "alignment"},
        {dxf.BorderOptions.Present, "border"},     {dxf.LockedGiven || dxf.HiddenGiven, "protection"}};
    std::string text;
    for (const auto& [present, name] : parts) {
        if (!present)
            continue;
        if (!text.empty())
            text += '+';
        text += name;
    }
    return text.empty() ? "none" : text;
}

// cf<TAB>sheet<TAB>ranges<TAB>kind<TAB>formulas<TAB>dxf: each rule of each
// conditional format in load order; the formulas of a colour scale, data
// bar or icon set are its thresholds.
void DumpConditionalFormats(TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TWorkbook& book = xls->Workbook();
    const zv::TSheet* model = book.Sheets->GetSheet(sheet - 1);
    if (!model->ConditionalFormats)
        return;
    const std::u16string name = wb.GetSheetName(sheet);
    for (int32_t i = 0; i < model->ConditionalFormats->Count(); ++i) {
        const zv::TConditionalFormatDXF& format = model->ConditionalFormats->GetItem(i);
        std::u16string ranges;
        for (const zv::TXlsCellRange& r : format.Ranges()) {
            if (!ranges.empty())
                ranges += u' ';
            ranges += RangeText(r.Top + 1, r.Left + 1, r.Bottom + 1, r.Right + 1);
        }
        for (const zv::TConditionalFormatRuleDXF& rule : format.Rules)
            TDumpLine(out, "cf", name) << ranges << CfKindText(rule) << CfFormulasText(rule)
                                       << std::string_view(CfDxfText(book, rule.DxfIndex));
    }
}

} // namespace

const char* PictureKindName(zv::TXlsImgType kind)
{
    static const char* const names[] = {"emf", "wmf", "jpeg", "png", "bmp", "pict", "tiff", "gif", "unknown"};
    return names[static_cast<int>(kind)];
}

namespace {

// drawing<TAB>sheet<TAB>error<TAB>message: a binary sheet's drawing that does
// not read; the drawing sections then print the sheet without its objects.
void DumpDrawingError(TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    if (const std::u16string error = zv::ActiveSheetDrawingError(*xls); !error.empty())
        TDumpLine(out, "drawing", wb.GetActiveSheetName()) << "error" << error;
}

// The pictures of a binary workbook's sheet drawing, in drawing order: kind,
// the cells of the anchor and the anchored area in pixels.
void DumpPictures(TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    const int32_t count = xls->GetImageCount();
    for (int32_t index = 1; index <= count; ++index) {
        std::vector<uint8_t> bytes;
        const zv::TXlsImgType kind = xls->GetImage(index, bytes);
        TDumpLine line(out, "picture", name);
        line << index << PictureKindName(kind);
        const zv::TClientAnchor a = xls->GetImageProperties(index).Anchor;
        if (a.Row1 < 0) {
            line << "" << "";
            continue;
        }
        line << RangeText(a.Row1 + 1, a.Col1 + 1, a.Row2 + 1, a.Col2 + 1);
        try {
            double height = 0, width = 0;
            a.IncRowCol().CalcSize(wb.RowColSize(), height, width);
            line << std::to_string(static_cast<int64_t>(std::nearbyint(width))) + " x " +
                        std::to_string(static_cast<int64_t>(std::nearbyint(height))) + " px";
        } catch (const zv::EZuraVezException&) {
            line << "";
        }
    }
    // The sheet's background: no anchor, its own size where the picture
    // gives it (a bitmap as PNG, a PNG).
    std::vector<uint8_t> background;
    int32_t width = 0, height = 0;
    if (const zv::TXlsImgType kind = xls->GetSheetBackground(background, width, height); kind != zv::TXlsImgType::Unknown)
        TDumpLine(out, "picture", name) << "background" << PictureKindName(kind) << ""
                                        << (width > 0 && height > 0
                                                ? std::to_string(width) + " x " + std::to_string(height) + " px"
                                                : std::string());
}

// comment<TAB>sheet<TAB>A1<TAB>author<TAB>text: the comments of a binary
// workbook's sheet by row, then column, their texts without formatting.
// commentbox<TAB>sheet<TAB>A1<TAB>cells the box covers<TAB>"x,y": pixels
// from the cell's top-left corner to the box's<TAB>"W x H px": its size.

// How far the anchor's top-left corner lies from the top-left of cell (row,
// col), summed over the rows and columns between them only: a position
// from the sheet's corner costs every row above it, for each note.
void OffsetFromCell(zv::IRowColSize& sizes, const zv::TClientAnchor& a, int32_t row, int32_t col, double& dx, double& dy)
{
    const bool below = a.Row1 >= row, right = a.Col1 >= col;
    const zv::TClientAnchor span = zv::TClientAnchor::Create(
        zv::TZvAnchorType::MoveAndResize, below ? row : a.Row1, below ? 0 : a.GetDy1(), right ? col : a.Col1,
        right ? 0 : a.GetDx1(), below ? a.Row1 : row, below ? a.GetDy1() : 0, right ? a.Col1 : col, right ? a.GetDx1() : 0);
    double height = 0, width = 0;
    span.CalcSize(sizes, height, width);
    dy = below ? height : -height;
    dx = right ? width : -width;
}

void DumpComments(TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string name = wb.GetActiveSheetName();
    const int32_t rows = xls->GetCommentRowCount();
    std::string boxes;
    for (int32_t r = 1; r <= rows; ++r)
        for (int32_t i = 1; i <= xls->GetRowCommentCount(r); ++i) {
            const int32_t c = xls->GetRowCommentCol(r, i);
            TDumpLine(out, "comment", name) << RangeText(r, c, r, c) << xls->GetRowCommentAuthor(r, i)
                                            << xls->GetRowCommentText(r, i).Value();
            const zv::ICommentProperties box = xls->GetCommentPropertiesAt(r, i);
            if (!box || box->Anchor.IsUnset())
                continue;
            const zv::TClientAnchor& a = box->Anchor;
            double height = 0, width = 0, dx = 0, dy = 0;
            a.CalcSize(xls->RowColSize(), height, width);
            OffsetFromCell(xls->RowColSize(), a, r, c, dx, dy);
            const auto px = [](double v) { return std::to_string(std::lround(v)); };
            TDumpLine(boxes, "commentbox", name) << RangeText(r, c, r, c) << RangeText(a.Row1, a.Col1, a.Row2, a.Col2)
                                                 << px(dx) + "," + px(dy) << px(width) + " x " + px(height) + " px";
        }
    out += boxes;
}

// sheetprotection<TAB>sheet<TAB>contents<TAB>objects<TAB>scenarios<TAB>password
// (each 0 or 1)<TAB>the operations allowed, comma-separated; only for a
// protected sheet.
// sheetpasswordhash<TAB>sheet<TAB>algorithm<TAB>hash<TAB>salt<TAB>spin count,
// for a password stored as a salted hash.
// protectedrange<TAB>sheet<TAB>name<TAB>ranges (comma-separated)<TAB>password
// hash<TAB>bytes of the security descriptor.
void DumpSheetProtection(TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TSheetProtectionOptions o = xls->GetSheetProtection();
    if (o.Contents || xls->IsSheetPasswordProtected()) {
        const std::pair<bool, const char*> allowed[] = {
            {o.FormatCells, "formatcells"},       {o.FormatColumns, "formatcolumns"},
            {o.FormatRows, "formatrows"},         {o.InsertColumns, "insertcolumns"},
            {o.InsertRows, "insertrows"},         {o.InsertHyperlinks, "inserthyperlinks"},
            {o.DeleteColumns, "deletecolumns"},   {o.DeleteRows, "deleterows"},
            {o.SelectLockedCells, "selectlocked"}, {o.Sort, "sort"},
            {o.AutoFilter, "autofilter"},         {o.PivotTables, "pivottables"},
            {o.SelectUnlockedCells, "selectunlocked"}};
        std::string list;
        for (const auto& [on, name] : allowed)
            if (on)
                list += (list.empty() ? "" : ",") + std::string(name);
        TDumpLine(out, "sheetprotection", wb.GetActiveSheetName())
            << Flag(o.Contents) << Flag(o.Objects) << Flag(o.Scenarios) << Flag(xls->IsSheetPasswordProtected())
            << list;
    }
    const zv::TPasswordHash hash = xls->GetSheetPasswordHash();
    if (!hash.IsEmpty())
        TDumpLine(out, "sheetpasswordhash", wb.GetActiveSheetName())
            << hash.AlgorithmName << hash.HashValue << hash.SaltValue << static_cast<int64_t>(hash.SpinCount);
    for (int32_t i = 1; i <= xls->GetProtectedRangeCount(); ++i) {
        const zv::TProtectedRange range = xls->GetProtectedRange(i);
        std::u16string cells;
        for (const zv::TXlsCellRange& r : range.Ranges)
            cells += (cells.empty() ? u"" : u",") + RangeText(r.Top, r.Left, r.Bottom, r.Right);
        TDumpLine(out, "protectedrange", wb.GetActiveSheetName())
            << range.Name << cells << range.PasswordHash << static_cast<int64_t>(range.SecurityDescriptor.size());
    }
}

// name<TAB>scope<TAB>name<TAB>formula: every defined name in file order,
// scope the sheet of a local name (empty for the workbook's).
void DumpNames(TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    for (int32_t i = 1; i <= xls->GetNamedRangeCount(); ++i) {
        const zv::TXlsFile::TNamedRangeText name = xls->GetNamedRange(i);
        const std::u16string scope = name.SheetIndex > 0 ? wb.GetSheetName(name.SheetIndex) : u"";
        TDumpLine(out, "name", scope) << name.Name << name.Formula;
    }
}

// extlink<TAB><TAB>index<TAB>target<TAB>sheets: the linked books, DDE and
// OLE links (0x03 between service and topic shown as "|"), sheets joined by ",".
void DumpExternalLinks(TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    for (int32_t i = 1; i <= xls->GetLinkCount(); ++i) {
        const zv::TExternalLinkView link = xls->GetExternalLink(i);
        std::u16string target = link.Target;
        std::replace(target.begin(), target.end(), u'\x03', u'|');
        std::u16string sheets;
        for (const std::u16string& sheet : link.SheetNames)
            sheets += (sheets.empty() ? u"" : u",") + sheet;
        TDumpLine(out, "extlink", u"") << static_cast<int64_t>(i) << target << sheets;
    }
}

// tabcolor<TAB>sheet<TAB>kind (rgb, theme, indexed)<TAB>value (RRGGBB, the
// theme colour's number or the file's colour index)<TAB>tint: the sheet's
// tab colour, when it has one that is not automatic.
void DumpTabColor(TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TExcelColor color = xls->GetSheetTabColor();
    if (color.IsAutomatic())
        return;
    TDumpLine line(out, "tabcolor", wb.GetActiveSheetName());
    switch (color.GetColorType()) {
    case zv::TColorType::RGB: {
        char hex[7];
        std::snprintf(hex, sizeof hex, "%06llX", static_cast<unsigned long long>(color.GetRgb() & 0xFFFFFF));
        line << "rgb" << std::string(hex);
        break;
    }
    case zv::TColorType::Theme: line << "theme" << color.GetTheme(); break;
    case zv::TColorType::Indexed: line << "indexed" << color.GetBiffIndex(xls, zv::TExcelColor::AutoPlain); break;
    case zv::TColorType::Automatic: break;
    }
    line << NumberText(color.GetTint());
}

// view<TAB>sheet<TAB>zoom<TAB>kind (normal, pagelayout, pagebreak)<TAB>the
// first cell below and right of frozen panes<TAB>split (horizontal,vertical)
// <TAB>first visible cell<TAB>selection (comma-separated)<TAB>gridlines
// <TAB>headings<TAB>formulas<TAB>zeros<TAB>right-to-left.
void DumpView(TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    static const char* const kinds[] = {"normal", "pagelayout", "pagebreak"};
    const zv::TSheetView view = xls->GetSheetView();
    const zv::TCellAddress frozen = xls->GetFrozenCell();
    const auto [horizontal, vertical] = xls->GetSplitWindow();
    const zv::TCellAddress topLeft = xls->GetScrollPosition(3);
    std::u16string selection;
    for (const zv::TXlsCellRange& r : xls->GetSelection())
        selection += (selection.empty() ? u"" : u",") + RangeText(r.Top, r.Left, r.Bottom, r.Right);
    const int32_t options = xls->GetSheetOptions();
    TDumpLine(out, "view", wb.GetActiveSheetName())
        << wb.GetSheetZoom() << kinds[std::clamp(view.Kind, 0, 2)]
        << (frozen.Row() > 1 || frozen.Col() > 1 ? RangeText(frozen.Row(), frozen.Col(), frozen.Row(), frozen.Col())
                                                  : u"")
        << (horizontal > 0 || vertical > 0 ? std::to_string(horizontal) + "," + std::to_string(vertical) : "")
        << RangeText(topLeft.Row(), topLeft.Col(), topLeft.Row(), topLeft.Col()) << selection
        << Flag(options & zv::W2ShowGridLines) << Flag(options & zv::W2ShowHeadings)
        << Flag(options & zv::W2ShowFormulas) << Flag(options & zv::W2ShowZeros) << Flag(options & zv::W2RightToLeft);
}

// The GUID in its registry form: the first three fields are stored
// little-endian.
std::string GuidText(const std::array<uint8_t, 16>& g)
{
    static constexpr int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    std::string text = "{";
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        std::snprintf(hex, sizeof hex, "%02X", g[static_cast<size_t>(order[i])]);
        text += hex;
    }
    return text + "}";
}

// customview<TAB>sheet<TAB>GUID<TAB>count of the view's own records
// <TAB>print settings of its own (a SETUP or PLS record)<TAB>autofilter
// records, in file order.
void DumpCustomViews(TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const zv::TSheet* model = xls->Workbook().Sheets->GetSheet(sheet - 1);
    if (!model->CustomViews)
        return;
    for (int32_t i = 0; i < model->CustomViews->Count(); ++i) {
        const zv::TCustomView& view = model->CustomViews->GetItem(i);
        bool print = false;
        for (int32_t r = 0; r < view.Records.Count(); ++r) {
            const int32_t id = view.Records.GetItem(r)->GetId();
            print = print || id == zv::biff::IdSetup || id == zv::biff::IdPls;
        }
        TDumpLine(out, "customview", wb.GetActiveSheetName())
            << std::string_view(GuidText(view.GetGuid())) << view.Records.Count() << Flag(print)
            << view.AutoFilter.Filters.Count();
    }
}

// pagesetup<TAB>sheet<TAB>paper code<TAB>orientation<TAB>scale
// <TAB>fit to pages<TAB>pages wide<TAB>pages tall<TAB>first page number
// <TAB>margins left, right, top, bottom, header, footer (inches)<TAB>centred
// across<TAB>centred down<TAB>gridlines printed<TAB>headings printed.
// header|footer<TAB>sheet<TAB>odd|even|first<TAB>left<TAB>centre<TAB>right,
// for each text that applies and is not empty.
// pagebreak<TAB>sheet<TAB>row|col<TAB>the first row or column (0-based) of
// the new page.
void DumpPageSetup(TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string sheet = wb.GetActiveSheetName();
    const zv::TPrintMargins m = xls->GetPrintMargins();
    const std::optional<int32_t> start = xls->GetPageStart();
    TDumpLine(out, "pagesetup", sheet)
        << xls->GetPaperSize()
        << (xls->GetPrintLandscape() ? "landscape" : "portrait") << xls->GetPrintScale()
        << Flag(xls->GetPrintFitToPage()) << xls->GetPrintPagesWide() << xls->GetPrintPagesTall()
        << (start ? std::to_string(*start) : "") << NumberText(m.Left) << NumberText(m.Right) << NumberText(m.Top)
        << NumberText(m.Bottom) << NumberText(m.Header) << NumberText(m.Footer) << Flag(xls->GetPrintHCentered())
        << Flag(xls->GetPrintVCentered()) << Flag(xls->GetPrintGridLines()) << Flag(xls->GetPrintHeadings());
    const zv::THeaderAndFooter hf = xls->GetPageHeaderAndFooter();
    const struct {
        const char* Section;
        const char* Kind;
        const std::u16string& Text;
        bool Applies;
    } texts[] = {{"header", "odd", hf.DefaultHeader, true},
                 {"footer", "odd", hf.DefaultFooter, true},
                 {"header", "even", hf.EvenHeader, hf.DiffEvenPages},
                 {"footer", "even", hf.EvenFooter, hf.DiffEvenPages},
                 {"header", "first", hf.FirstHeader, hf.DiffFirstPage},
                 {"footer", "first", hf.FirstFooter, hf.DiffFirstPage}};
    for (const auto& t : texts) {
        if (!t.Applies || t.Text.empty())
            continue;
        const zv::THeaderFooterSections s = zv::TXlsFile::SplitHeaderFooter(t.Text);
        TDumpLine(out, t.Section, sheet) << t.Kind << s.Left << s.Center << s.Right;
    }
    for (int32_t i = 1; i <= xls->GetHPageBreakCount(); ++i)
        TDumpLine(out, "pagebreak", sheet) << "row" << xls->GetHPageBreak(i).Key;
    for (int32_t i = 1; i <= xls->GetVPageBreakCount(); ++i)
        TDumpLine(out, "pagebreak", sheet) << "col" << xls->GetVPageBreak(i).Key;
}

using TWorkbookSection = void (*)(TExcelFile&, std::string&);
using TSheetSection = void (*)(TExcelFile&, int32_t sheet, std::string&);

// In the order they are written.
constexpr TWorkbookSection WorkbookSections[] = {DumpFileFacts,  DumpSheetList,     DumpActiveSheet, DumpOptions,
                                                 DumpProtection, DumpExternalLinks, DumpExternalLinkContents, DumpNames,       DumpProperties,
                                                 DumpPaletteAndTheme, DumpConnections, DumpBookWindows,
                                                 DumpPivotRecords};
constexpr TSheetSection SheetSections[] = {DumpDefaults, DumpMerged,   DumpColumnWidths,   DumpRowHeights,
                                           DumpDrawingError, DumpPictures, DumpComments, DumpFormulas, DumpSheetProtection,
                                           DumpConditionalFormats, DumpConditionalLooks, DumpHyperlinks, DumpValidations,
                                           DumpView, DumpTabColor, DumpCustomViews, DumpPageSetup, DumpCharts,
                                           DumpSheetData, DumpTables, DumpPivotTables,
                                           DumpShapeTexts, DumpHeaderFooterPictures,
                                           DumpShapeTree, DumpPictureCells,
                                           DumpControls,
                                           DumpShapeFills, DumpObjectLooks,
                                           DumpSelections,
                                           DumpPrintOptions};

// Makes a sheet active for the sheet sections and the first one active again
// afterwards, also when a section raises.
class TActiveSheetGuard {
public:
    explicit TActiveSheetGuard(TExcelFile& wb) : wb_(wb), active_(wb.GetActiveSheetIndex()) {}
    ~TActiveSheetGuard()
    {
        try {
            if (wb_.GetActiveSheetIndex() != active_)
                wb_.SetActiveSheetIndex(active_);
        } catch (...) {
        }
    }
    TActiveSheetGuard(const TActiveSheetGuard&) = delete;
    TActiveSheetGuard& operator=(const TActiveSheetGuard&) = delete;

private:
    TExcelFile& wb_;
    int32_t active_;
};

} // namespace

std::string DumpWorkbook(TExcelFile& workbook, const TWorkbookDumpOptions& options)
{
    const int32_t only = options.Sheet.empty() ? 0 : workbook.GetSheetIndexByName(options.Sheet);
    std::string out;
    for (TWorkbookSection section : WorkbookSections)
        section(workbook, out);
    TActiveSheetGuard guard(workbook);
    for (int32_t s = 1; s <= workbook.GetSheetCount(); ++s) {
        if (only != 0 && s != only)
            continue;
        workbook.SetActiveSheetIndex(s);
        for (TSheetSection section : SheetSections)
            section(workbook, s, out);
    }
    return out;
}

} // namespace vf
