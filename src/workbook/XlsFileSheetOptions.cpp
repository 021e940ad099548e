// Counts of the workbook's contents, its default fonts, the conditional
// formats and the default sizes and outline options of the active sheet.
#include "workbook/XlsFile.h"

#include <algorithm>
#include <utility>

#include "model/ConditionalFormatDXF.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

// DEFAULTROWHEIGHT options.
constexpr int32_t HeightNotFromFont = 0x01;
// A bit of its own in the same flags value: 0x03 sets both options, so each setter has to keep the
// other's bit.
constexpr int32_t RowsHiddenByDefault = 0x02;

// Every colour the format shows: its font, the lines of its borders and its
// fill (a solid fill its pattern colour, a gradient its first stop, other
// patterns both colours).
template <typename Visit>
void VisitColours(const TZvFormat& format, Visit visit)
{
    visit(format.Font.Color);
    // A border side with style 0 draws no line, so a colour left in it does not count as shown.
    for (const TZvOneBorder* side : {&format.Borders.Left, &format.Borders.Right, &format.Borders.Top,
                                     &format.Borders.Bottom, &format.Borders.Diagonal})
        if (side->Style != 0)
            visit(side->Color);
    const TZvFillPattern& fill = format.Fill;
    switch (fill.Pattern) {
    case TZvFillPattern::PatternNone: break;
    case TZvFillPattern::PatternSolid: visit(fill.FgColor); break;
    case TZvFillPattern::PatternGradient:
        // A gradient fill may have no gradient object or no stops; then no fill colour is visited.
        if (const IExcelGradient* gradient = fill.GetGradient(); gradient && !gradient->GetStops().empty())
            visit(gradient->GetStops().front().GetColor());
        break;
    default:
        visit(fill.FgColor);
        visit(fill.BgColor);
        break;
    }
}

} // namespace

int32_t TXlsFile::GetCellFormatCount() const
{
    CheckLoaded();
    return workbook_->Globals->CellXFs.Count();
}

int32_t TXlsFile::GetFontCount() const { return workbook_->Globals->Fonts.Count(); }

TZvFont TXlsFile::GetDefaultFont() const { return workbook_->Globals->GetDefaultFont(); }

// Takes the font from style format 0, whereas GetDefaultFont asks the globals for theirs directly.
TZvFont TXlsFile::GetStyleXF0Font() const
{
    CheckLoaded();
    TZvFormat format;
    workbook_->Globals->GetStyleFormat(0, format);
    return format.Font;
}

// The list is created only when a first format is added, so a missing list counts as 0. The
// methods taking an index rely on this: with a count of 0 no index from 1 up is in range, and they
// never reach the missing list.
int32_t TXlsFile::GetConditionalFormatCount() const
{
    const TSheet& sheet = ActiveSheet();
    return sheet.ConditionalFormats ? sheet.ConditionalFormats->Count() : 0;
}

// Callers count formats from 1, the list from 0. The stored format is turned back into a full one
// with the help of the workbook's DXFs, the same list it was stored against.
TConditionalFormat TXlsFile::GetConditionalFormat(int32_t index) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRange(index, 1, GetConditionalFormatCount(), TParameterKind::ConditionalFormatIndex);
    return std::as_const(*sheet.ConditionalFormats).GetItem(index - 1).ToConditionalFormat(&workbook_->Globals->DXFs);
}

namespace {

// Every range set and inside the sheet, checked before anything changes.
void CheckConditionalFormatRanges(const TConditionalFormat& format)
{
    for (const TXlsCellRange& range : format.Ranges) {
        if (range.IsNull())
            RaiseZuraVezError(ZvErr::InvalidRange, {u"nil"});
        TXlsFile::CheckRow(range.Top);
        TXlsFile::CheckRow(range.Bottom);
        TXlsFile::CheckCol(range.Left);
        TXlsFile::CheckCol(range.Right);
    }
}

} // namespace

int32_t TXlsFile::AddConditionalFormat(const TConditionalFormat& format)
{
    TSheet& sheet = ActiveSheet();
    // The ranges come first because the conversion below works on the workbook's shared DXFs; a
    // bad range must fail before that list or the sheet is touched.
    CheckConditionalFormatRanges(format);
    auto stored = TConditionalFormatDXF::FromConditionalFormat(format, workbook_->Globals->DXFs);
    if (!sheet.ConditionalFormats)
        sheet.ConditionalFormats = std::make_unique<TConditionalFormatDXFList>();
    return sheet.ConditionalFormats->Add(std::move(stored));
}

void TXlsFile::SetConditionalFormat(int32_t index, const TConditionalFormat& format)
{
    TSheet& sheet = ActiveSheet();
    CheckRange(index, 1, GetConditionalFormatCount(), TParameterKind::ConditionalFormatIndex);
    CheckConditionalFormatRanges(format);
    sheet.ConditionalFormats->Replace(index - 1,
                                      TConditionalFormatDXF::FromConditionalFormat(format, workbook_->Globals->DXFs));
}

void TXlsFile::DeleteConditionalFormat(int32_t index)
{
    TSheet& sheet = ActiveSheet();
    CheckRange(index, 1, GetConditionalFormatCount(), TParameterKind::ConditionalFormatIndex);
    sheet.ConditionalFormats->Delete(index - 1);
}

// The list itself stays, only emptied, so the count is 0 and a later add uses it again.
void TXlsFile::ClearConditionalFormats()
{
    TSheet& sheet = ActiveSheet();
    if (sheet.ConditionalFormats)
        sheet.ConditionalFormats->Clear();
}

void TXlsFile::SetDefaultRowHeight(int32_t height) { ActiveSheet().SetDefRowHeight(height); }

// The stored bit has the opposite sense: set means the height does not come from the font. Flags
// of 0x02 therefore answer true, and 0x03 false.
bool TXlsFile::GetDefaultRowHeightAutomatic() const
{
    return (ActiveSheet().GetDefRowHeightFlags() & HeightNotFromFont) == 0;
}

void TXlsFile::SetDefaultRowHeightAutomatic(bool automatic)
{
    TSheet& sheet = ActiveSheet();
    const int32_t flags = sheet.GetDefRowHeightFlags();
    // Only the one bit changes. Turning automatic on with flags 0x03 leaves 0x02, so rows hidden
    // by default stay hidden.
    sheet.SetDefRowHeightFlags(automatic ? flags & ~HeightNotFromFont : flags | HeightNotFromFont);
}

bool TXlsFile::GetDefaultRowsHidden() const { return (ActiveSheet().GetDefRowHeightFlags() & RowsHiddenByDefault) != 0; }

void TXlsFile::SetDefaultRowsHidden(bool hidden)
{
    TSheet& sheet = ActiveSheet();
    const int32_t flags = sheet.GetDefRowHeightFlags();
    sheet.SetDefRowHeightFlags(hidden ? flags | RowsHiddenByDefault : flags & ~RowsHiddenByDefault);
}

void TXlsFile::SetDefaultColWidth(int32_t width)
{
    TSheet& sheet = ActiveSheet();
    // A sheet without column information ignores the width; none is created here.
    if (sheet.ColInfo)
        sheet.ColInfo->SetDefColWidth(width);
}

std::vector<bool> TXlsFile::GetUsedPaletteColors() const
{
    // One slot more than the palette has colours, so that a palette index, which starts at 1, can
    // be used directly; slot 0 stays false.
    std::vector<bool> used(static_cast<size_t>(PaletteColorCount()) + 1, false);
    TWorkbookGlobals& globals = *workbook_->Globals;
    for (int32_t xf = 0; xf < globals.CellXFs.Count(); ++xf) {
        TZvFormat format;
        globals.GetCellFormat(xf, format);
        VisitColours(format, [&](const TExcelColor& color) {
            if (color.GetColorType() != TColorType::Indexed)
                return;
            const int32_t index = color.GetIndex();
            // An indexed colour can lie outside the palette's own entries; it is skipped, which
            // also keeps the write inside the vector.
            if (index >= 1 && index < static_cast<int32_t>(used.size()))
                used[static_cast<size_t>(index)] = true;
        });
    }
    return used;
}

// Works in two passes: it collects the RGB colours missing from the palette, then writes them over
// entries no cell format uses. Used entries stay, because indexed formats would otherwise change
// colour. With entries 1 and 3 used and two colours missing, these go to entries 2 and 4.
void TXlsFile::OptimizeColorPalette()
{
    CheckOpen();
    std::vector<bool> used = GetUsedPaletteColors();
    // The RGB colours of the formats that the palette lacks, first use first.
    std::vector<TUIColor> missing;
    TWorkbookGlobals& globals = *workbook_->Globals;
    for (int32_t xf = 0; xf < globals.CellXFs.Count(); ++xf) {
        TZvFormat format;
        globals.GetCellFormat(xf, format);
        VisitColours(format, [&](const TExcelColor& color) {
            if (color.GetColorType() != TColorType::RGB)
                return;
            // The top byte is forced to opaque so that colours differing only there count as one:
            // 0x00112233 and 0xFF112233 both become 0xFF112233.
            const TUIColor rgb = TUIColor::FromArgbUnsigned(static_cast<uint32_t>(color.GetRgb()) | 0xFF000000u);
            if (!IsColorInPalette(rgb) && std::find(missing.begin(), missing.end(), rgb) == missing.end())
                missing.push_back(rgb);
        });
    }
    size_t next = 0;
    // Ends when either the entries or the missing colours run out. If there are more colours than
    // free entries, those found last are left out of the palette.
    for (int32_t i = 1; i <= PaletteColorCount() && next < missing.size(); ++i)
        if (!used[static_cast<size_t>(i)])
            SetPaletteColor(i, missing[next++]);
}

// A sheet without SheetGlobals answers true here and for the columns on the right, but false for
// automatic styles. Reading does not create the record.
bool TXlsFile::GetOutlineSummaryRowsBelow() const
{
    const TSheet& sheet = ActiveSheet();
    return !sheet.SheetGlobals || sheet.SheetGlobals->WsBool.RowSumsBelow;
}

bool TXlsFile::GetOutlineSummaryColsRight() const
{
    const TSheet& sheet = ActiveSheet();
    return !sheet.SheetGlobals || sheet.SheetGlobals->WsBool.ColSumsRight;
}

bool TXlsFile::GetOutlineAutomaticStyles() const
{
    const TSheet& sheet = ActiveSheet();
    return sheet.SheetGlobals && sheet.SheetGlobals->WsBool.ApplyStyles;
}

namespace {

// Gives the setters a record to write to, creating it on first use. From then on the three getters
// read that record instead of their fixed answers, including for the options not set.
TWsBool& SheetWsBool(TSheet& sheet)
{
    if (!sheet.SheetGlobals)
        sheet.SheetGlobals = std::make_unique<TSheetGlobals>();
    return sheet.SheetGlobals->WsBool;
}

} // namespace

void TXlsFile::SetOutlineSummaryRowsBelow(bool value) { SheetWsBool(ActiveSheet()).RowSumsBelow = value; }

void TXlsFile::SetOutlineSummaryColsRight(bool value) { SheetWsBool(ActiveSheet()).ColSumsRight = value; }

void TXlsFile::SetOutlineAutomaticStyles(bool value) { SheetWsBool(ActiveSheet()).ApplyStyles = value; }

} // namespace zv
