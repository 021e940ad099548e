// The drawing objects of the active sheet: their count, names, shape ids
// and anchors, object paths by name, and the way between object and
// picture indexes.
#include "workbook/XlsFile.h"

#include <algorithm>

#include "core/ParameterNames.h"
#include "drawing/sheetdrawing/SheetObjects.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "model/Workbook.h"
#include "workbook/XlsDrawingEditing.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFormControls.h"

namespace zv {

namespace {

// Turns a caller's 1-based object index into the 0-based one TSheetObjects takes, after checking
// it: with three objects, 3 becomes 2, while 0 and 4 fail the check. On a sheet with no objects
// the range is 1 to 0, so no index passes.
int32_t CheckedObject(const TSheetObjects& objects, int32_t index)
{
    TExcelFile::CheckRange(index, 1, objects.Count(), TParameterKind::ObjectIndex);
    return index - 1;
}

} // namespace

std::u16string TXlsFile::GetImageName(int32_t index) const
{
    const TPictureList& pictures = drawings_->PicturesAsStored(Workbook(), ActiveSheet());
    // The check has to come before the subscript: an index of 0 would become -1 and wrap to a huge
    // size_t. The index counts pictures, not objects, so it can't be used with GetObjectName;
    // ObjectIndexOfImage converts it.
    CheckRange(index, 1, static_cast<int64_t>(pictures.size()), TParameterKind::ImageIndex);
    return ShapeName(*pictures[static_cast<size_t>(index - 1)].Shape);
}

int32_t TXlsFile::GetObjectCount() const { return drawings_->Objects(Workbook(), ActiveSheet()).Count(); }

std::u16string TXlsFile::GetObjectName(int32_t index) const
{
    const TSheetObjects& objects = drawings_->Objects(Workbook(), ActiveSheet());
    return objects.Name(CheckedObject(objects, index));
}

int64_t TXlsFile::GetObjectShapeId(int32_t index) const
{
    const TSheetObjects& objects = drawings_->Objects(Workbook(), ActiveSheet());
    return objects.ShapeId(CheckedObject(objects, index));
}

int32_t TXlsFile::FindObjectByShapeId(int64_t id) const
{
    const TSheetObjects& objects = drawings_->Objects(Workbook(), ActiveSheet());
    // A sheet without a drawing has no object list to search.
    if (!objects.HasDrawing())
        return -1;
    // The list answers 0-based, so its -1 would come out as 0 here, distinct from the -1 returned
    // above for a sheet without a drawing.
    return objects.FindByShapeId(id) + 1;
}

std::u16string TXlsFile::GetObjectPathByName(std::u16string_view name) const
{
    return drawings_->Objects(Workbook(), ActiveSheet()).PathOfName(name);
}

// Answers with 1-based rows and columns, while the drawing's anchors are 0-based: a first row
// stored as 4 is returned as 5. An unset anchor is returned unshifted, so callers can still test
// it with IsSet. The render methods also call this just for its range check.
TClientAnchor TXlsFile::GetObjectAnchor(int32_t index, std::u16string_view path) const
{
    const TSheetObjects& objects = drawings_->Objects(Workbook(), ActiveSheet());
    CheckRangeUnlessReference(path, index, 1, objects.Count(), TParameterKind::ObjectIndex);
    const TClientAnchor anchor = objects.Anchor(index - 1, path);
    return anchor.IsSet() ? anchor.IncRowCol() : anchor;
}

int32_t TXlsFile::ObjectIndexOfImage(int32_t imageIndex) const
{
    const TSheet& sheet = ActiveSheet();
    CheckRange(imageIndex, 1, static_cast<int64_t>(drawings_->PicturesAsStored(Workbook(), sheet).size()),
               TParameterKind::ImageIndex);
    // Both lists are 0-based inside and 1-based outside, hence the -1 going in and the +1 coming
    // out. ImageIndexOfObject makes the reverse trip the same way.
    return drawings_->Objects(Workbook(), sheet).ObjectIndexOfImage(imageIndex - 1) + 1;
}

int32_t TXlsFile::ImageIndexOfObject(int32_t objectIndex) const
{
    const TSheetObjects& objects = drawings_->Objects(Workbook(), ActiveSheet());
    return objects.ImageIndexOfObject(CheckedObject(objects, objectIndex)) + 1;
}

TClientAnchor GetObjectAbsoluteAnchor(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path)
{
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    TExcelFile::CheckRangeUnlessReference(path, objectIndex, 1, objects.Count(), TParameterKind::ObjectIndex);
    const TEscherSpContainerRecord* shape = objects.FindShape(objectIndex - 1, path);
    // A path that leads to no shape gives an unset anchor instead of an error.
    if (!shape)
        return TClientAnchor::CreateUnset();
    // The sizes are a cache of the sheet's; measuring changes nothing.
    const TClientAnchor anchor = AbsoluteAnchorOf(*shape, const_cast<TXlsFile&>(xls).RowColSize());
    return anchor.IsSet() ? anchor.IncRowCol() : anchor;
}

namespace {

// An OLE object or ActiveX control of an Open XML sheet keeps its part
// beside the drawing, not in its OBJ record.
bool KeepsEmbeddedPart(const TSheetControl& c)
{
    // All three conditions are needed: the control must be tied to a drawing object, be of one of
    // the two kinds, and name a part.
    return c.ObjectIndex > 0 && (c.IsOle || c.IsActiveX) && !c.PartName.empty();
}

} // namespace

bool IsLegacyControl(const TXlsFile& xls, int32_t objectIndex)
{
    const TSheetObjects& objects = xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet());
    if (objects.IsLegacyControl(CheckedObject(objects, objectIndex)))
        return true;
    // The drawing's own records had no answer, so the sheet's embedded parts are asked; this call
    // takes the index still 1-based.
    return HoldsEmbeddedPart(xls, objects, objectIndex);
}

bool HasLegacyControls(const TXlsFile& xls)
{
    if (xls.Drawings().Objects(xls.Workbook(), xls.ActiveSheet()).HasLegacyControls())
        return true;
    // The control list is fetched only when the drawing's objects have not already settled the
    // answer.
    const std::vector<TSheetControl> controls = GetSheetControls(xls);
    return std::any_of(controls.begin(), controls.end(), KeepsEmbeddedPart);
}

std::vector<uint8_t> TXlsFile::RenderObject(int32_t index, std::u16string_view path, double) const
{
    // The anchor is thrown away. Calling it first means a bad index is reported as such, before
    // the error about the missing engine.
    GetObjectAnchor(index, path);  // the checks
    RaiseNoRenderEngine();
}

void TXlsFile::RenderObjectToCanvas(int32_t index, std::u16string_view path, double, TStream&) const
{
    GetObjectAnchor(index, path);
    RaiseNoRenderEngine();
}

std::vector<uint8_t> TXlsFile::RenderObjects(const std::vector<int32_t>& indexes, double) const
{
    for (int32_t index : indexes)
        GetObjectAnchor(index);
    // With an empty index list the loop checks nothing, so the open workbook is checked here on
    // its own.
    CheckOpen();
    RaiseNoRenderEngine();
}

std::vector<uint8_t> TXlsFile::RenderCells(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool,
                                           double) const
{
    CheckOpen();
    CheckRow(row1);
    CheckCol(col1);
    CheckRow(row2);
    CheckCol(col2);
    RaiseNoRenderEngine();
}

void TXlsFile::RenderCellsToCanvas(int32_t row1, int32_t col1, int32_t row2, int32_t col2, bool drawBackground,
                                   double scale, TStream&) const
{
    // Shares the checks and the final error of RenderCells; the stream is never written to.
    RenderCells(row1, col1, row2, col2, drawBackground, scale);
}

// Parses the text against the active sheet and returns nothing; the parser works on the editable
// formula book, so the method is not const. The equals sign is added here, so "A1" is parsed as
// "=A1" and callers pass the text without one.
void TXlsFile::ParseObjectFormula(std::u16string_view text)
{
    const std::u16string sheet = GetActiveSheetName();
    auto parser = TFormulaConvertTextToInternal::CreateForSheetName(&EditableFormulaBook(), -1,
                                                                    u"=" + std::u16string(text), true, false, true,
                                                                    sheet, 1, false);
    // A word that names nothing yet names a macro.
    parser->SetNamesAsExternal();
    parser->Parse();
}

} // namespace zv
