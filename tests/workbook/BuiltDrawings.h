#pragma once
// A drawing built in a test put on the active sheet as if a file had brought
// it: its records on the sheet, its group's in the workbook globals.
#include <memory>
#include <vector>

#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawing/sheetdrawing/SheetDrawingBuilder.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsFile.h"

namespace zv::test {

inline void PutBuiltDrawing(TXlsFile& xls, const TSheetDrawingBuilder& drawing)
{
    TDrawingGroupBuilder drawingGroup;
    TSheet& sheet = xls.ActiveSheet();
    sheet.Drawing = std::make_unique<TMiscRecordList>();
    drawing.SaveTo(drawingGroup, *sheet.Drawing);
    drawingGroup.SaveTo(xls.Workbook().Globals->DrawingGroup);
    xls.Drawings().Clear();
}

// A new one-sheet workbook whose drawing holds a group "G" (rows 1-11,
// columns A-E, its members placed in a space of 4000 x 1000) of the members
// given, then the object given, anchored over rows 13-15, columns B-D.
inline void PutGroupAndObject(TXlsFile& xls, std::vector<TBuiltShape> members, TBuiltShape object)
{
    xls.NewFile(1);
    TBuiltShape group;
    group.ObjType = TBuiltObjType::Group;
    group.ShapeType = 0;
    group.Name = u"G";
    group.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 0, 0, 0, 0, 10, 0, 4, 0);
    group.GroupSpace = {0, 0, 4000, 1000};
    group.Children = std::move(members);
    object.Anchor = TClientAnchor::Create(TZvAnchorType::MoveAndResize, 12, 0, 1, 0, 14, 0, 3, 0);
    TSheetDrawingBuilder drawing;
    drawing.Add(group);
    drawing.Add(object);
    PutBuiltDrawing(xls, drawing);
}

} // namespace zv::test
