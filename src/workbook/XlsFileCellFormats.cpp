// Cell formats of the active sheet's cells: adding and replacing XFs,
// setting them on cells and ranges, and the alignment a cell shows.
#include "workbook/XlsFile.h"

#include "core/ZuraVezException.h"
#include "formats/BorderList.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

// An automatic colour of another kind than its place's would keep an equal
// XF from being found.
void NormaliseAutomatic(TExcelColor& color, int32_t kind)
{
    if (color.IsAutomatic() && color.GetAutomaticKind() != kind)
        color = TExcelColor::FromAutomatic(kind);
}

TZvFormat WithPlaceColours(TZvFormat format)
{
    NormaliseAutomatic(format.Font.Color, TExcelColor::AutoFont);
    for (TZvOneBorder* side : {&format.Borders.Left, &format.Borders.Right, &format.Borders.Top,
                               &format.Borders.Bottom, &format.Borders.Diagonal})
        NormaliseAutomatic(side->Color, TExcelColor::AutoDefaultForeground);
    // A fill's automatic colours stand for what its pattern shows there: a
    // solid fill's foreground is the window's background.
    TZvFillPattern& fill = format.Fill;
    if (fill.Pattern == TZvFillPattern::PatternGradient) {
        fill.FgColor = TExcelColor::FromAutomatic(GetFillForegroundAutoKind(fill.Pattern));
        if (const IExcelGradient* gradient = fill.GetGradient(); gradient && !gradient->GetStops().empty())
            fill.BgColor = gradient->GetStops().front().GetColor();
        return format;
    }
    NormaliseAutomatic(fill.FgColor, GetFillForegroundAutoKind(fill.Pattern));
    NormaliseAutomatic(fill.BgColor, GetFillBackgroundAutoKind(fill.Pattern));
    return format;
}

const TXFRecord* CellXFRecord(const TWorkbookGlobals& globals, int32_t xf)
{
    return xf >= 0 && xf < globals.CellXFs.Count() ? globals.CellXFs.GetXF(xf) : nullptr;
}

} // namespace

int32_t TXlsFile::AddFormat(const TZvFormat& format)
{
    CheckLoaded();
    if (format.IsStyle)
        RaiseZuraVezError(ZvErr::StyleFormatAdded);
    TWorkbookGlobals& globals = *workbook_->Globals;
    TCellFormatTables tables = globals.FormatTables();
    const TZvFormat placed = WithPlaceColours(format);
    int32_t index = -1;
    // A format read back from an XF asks for its links to be worked out
    // again, which may not give the links the file stored: the XF with the
    // links as given is the same format.
    if (placed.LinkedStyle.Automatic) {
        TZvFormat stated = placed;
        stated.LinkedStyle.Automatic = false;
        if (globals.CellXFs.FindXF(*TXFRecord::Create(stated, true, tables, false), index))
            return index;
    }
    TRecordPtr<TXFRecord> xf = TXFRecord::Create(placed, true, tables, false);
    if (globals.CellXFs.FindXF(*xf, index))
        return index;
    globals.CellXFs.Add(std::move(xf));
    return globals.CellXFs.Count() - 1;
}

void TXlsFile::SetFormatRecord(int32_t index, const TZvFormat& format)
{
    CheckLoaded();
    TWorkbookGlobals& globals = *workbook_->Globals;
    TXFRecordList& list = format.IsStyle ? globals.StyleXFs : globals.CellXFs;
    CheckRange(index, 0, list.Count() - 1, TParameterKind::FormatIndex);
    const TXFRecord* old = list.GetXF(index);
    if (old && old->IsStyle != format.IsStyle)
        RaiseZuraVezError(ZvErr::StyleFormatReplacedByCellFormat);
    TCellFormatTables tables = globals.FormatTables();
    // The first style XF carries the workbook's default font.
    list.SetXF(index, TXFRecord::Create(format, true, tables, format.IsStyle && index == 0));
    if (format.IsStyle)
        globals.CellXFs.UpdateChangedStyleInCellXF(index, list.GetXF(index), false);
}

int32_t TXlsFile::GetSheetCellXF(int32_t sheet, int32_t row, int32_t col) const { return GetCellXF(sheet, row, col); }

void TXlsFile::SetCellXF(int32_t row, int32_t col, int32_t xf)
{
    TSheet& sheet = ActiveSheet();
    CheckRow(row);
    CheckCol(col);
    sheet.Cells->SetCellXF(row - 1, col - 1, xf);
}

void TXlsFile::SetRangeXF(int32_t firstRow, int32_t firstCol, int32_t lastRow, int32_t lastCol, int32_t xf)
{
    ActiveSheet();
    CheckRow(firstRow);
    CheckCol(firstCol);
    CheckRow(lastRow);
    CheckCol(lastCol);
    for (int32_t row = firstRow; row <= lastRow; ++row)
        for (int32_t col = firstCol; col <= lastCol; ++col)
            SetCellXF(row, col, xf);
}

int32_t TXlsFile::GetCellHAlignment(int32_t row, int32_t col) const
{
    const TXFRecord* xf = CellXFRecord(*workbook_->Globals, GetCellXF(GetActiveSheetIndex(), row, col));
    return xf ? xf->HAlignment : 0;
}

bool TXlsFile::CellIsMultiline(int32_t row, int32_t col, int32_t alignment) const
{
    const TXFRecord* xf = CellXFRecord(*workbook_->Globals, GetCellXF(GetActiveSheetIndex(), row, col));
    if (!xf)
        return false;
    constexpr uint8_t Stacked = 255;
    return xf->HAlignment == alignment || xf->WrapText || xf->HAlignment == 5 || xf->HAlignment == 7 ||
           xf->VAlignment == 3 || xf->VAlignment == 4 || xf->Rotation == Stacked;
}

} // namespace zv
