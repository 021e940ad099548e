#pragma once
// The objects of the active sheet's drawing changed through the workbook
// object, in memory: drawing order, deletion, anchors, and the objects that
// go along with inserted, deleted and moved cell ranges; and an object's
// properties as a tree. Object indexes are 1-based in drawing order (1 at
// the back), rows and columns 1-based. No open file: ZvErr 2; an object
// index outside 1..count: ZvErr 5 naming "ObjectIndex" (ZvErr 6 without
// objects); a sheet without a drawing: XlsErr 20.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

#include "core/ByteArray.h"
#include "core/CellAddressRange.h"
#include "core/RichString.h"
#include "core/XlsCellRange.h"
#include "drawing/sheetdrawing/DrawingEditing.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/shapes/ShapeProperties.h"
#include "drawingmodel/text/DrawingRichText.h"

namespace zv {

class TEscherContainerRecord;
class TXlsFile;

int32_t GetObjectCount(const TXlsFile& xls);
// Shapes removed no longer name these blip store entries (1-based, one per
// use): each counts one use less, and an entry that no drawing of the
// workbook names any more leaves the store, the references to the entries
// after it renumbered.
void ReleaseBlips(TXlsFile& xls, std::vector<int32_t> released);
// The defined names of the workbook as object formulas read them: the
// range a name stands for when it is one reference, relative, on its sheet.
TObjNameRange ObjNameRanges(const TXlsFile& xls);
// The sheet an extern-sheet entry of an object formula names in this
// workbook; empty for another book or an entry out of the list.
std::function<std::u16string(int32_t)> ObjExternSheets(const TXlsFile& xls);
void SendObjectToBack(TXlsFile& xls, int32_t objectIndex);
void BringObjectToFront(TXlsFile& xls, int32_t objectIndex);
void BringObjectForward(TXlsFile& xls, int32_t objectIndex);
void SendObjectBackward(TXlsFile& xls, int32_t objectIndex);
void DeleteObject(TXlsFile& xls, int32_t objectIndex);
// The shape the path addresses, also inside groups ("\\2\\1", "@name",
// "|shape id"; empty: the object itself) goes; deleting a group's own shape
// deletes the group. A path that addresses nothing: XlsErr 58.
void DeleteObjectByPath(TXlsFile& xls, int32_t objectIndex, std::u16string_view path);
// Corners 1-based.
void SetObjectAnchor(TXlsFile& xls, int32_t objectIndex, const TClientAnchor& anchor);
// The anchors of the tree 1-based. With a path, the tree of the shape or
// group it addresses inside the object, at that shape's own path (XlsErr 58
// when it addresses nothing).
TObjectPropertiesNode GetObjectProperties(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
// The shape-properties tree of the object (TXlsFile::GetObjectShapeProperties),
// or with a path of the shape or group it addresses inside the object, at
// that shape's own path (XlsErr 58 when it addresses nothing; a path
// starting with "\\", "@" or "|" skips the index test).
IShapeProperties GetObjectShapePropertiesAt(const TXlsFile& xls, int32_t index, std::u16string_view path,
                                            bool withGeometry = false);
// The shapes of the object whose text is linked to a cell (a text object's
// formula, an Open XML text link) take the cell's displayed text now, with
// the runs of their old text that fall inside it, and keep it.
void ShowLinkedTexts(const TXlsFile& xls, const TEscherContainerRecord& object);
// The objects anchored wholly inside the range, 1-based.
std::vector<int32_t> GetObjectsInRange(const TXlsFile& xls, const TXlsCellRange& range);

// Where the addressed shape lies on the sheet, also inside groups
// (1-based); unset when it cannot be measured. A path that addresses
// nothing: XlsErr 58.
TClientAnchor GetObjectAbsoluteAnchor(const TXlsFile& xls, int32_t objectIndex, std::u16string_view path = {});
// A form control (autofilter arrows and the like excluded), embedded
// control, picture linked to cells or OLE object with data, or a group
// holding one.
bool IsLegacyControl(const TXlsFile& xls, int32_t objectIndex);
bool HasLegacyControls(const TXlsFile& xls);
// The cells a picture (1-based picture index) linked to cells shows: a
// reference, or a defined name's range; empty for other pictures.
TCellAddressRange GetImageLinkedRange(const TXlsFile& xls, int32_t imageIndex);

// Rows inserted above the range (columns left of it), negative counts
// deleted; the objects below move or stretch with them.
void InsertRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t rowCount, int32_t colCount);
// The objects inside the range go, the cells after it close up.
void DeleteRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t rowCount, int32_t colCount);
// How many range deletions, in this process, read the sheet's controls to
// release the option buttons that go, the kept controls unable to.
int64_t RangeDeletionControlReadings();
// The objects inside the range move to the destination's top-left cell;
// those lying there before go.
void MoveRangeInDrawing(TXlsFile& xls, const TXlsCellRange& range, int32_t destRow, int32_t destCol);

// --- Objects added, texts, names and copies (XlsObjectSetters.cpp,
// XlsControlCreation.cpp). An object path (see TSheetObjects) addresses a
// shape inside an object; an empty path the object itself. ---------------

class TEscherOPTRecord;
class TObjectProperties;
class TShapeProperties;

// A drawn shape of the shape type (1 rectangle, 202 text box, ...) with the
// properties' anchor (1-based), name, alternative text, hidden setting and
// text; the new object count. -1 on a chart sheet or without an anchor.
int32_t AddAutoShape(TXlsFile& xls, const TObjectProperties& properties, int32_t shapeType);
// The options of the shape properties into the option table: numbers as
// they are, pictures into the blip store, other bytes as complex values;
// a connector without its own style gets the one its type is drawn with.
void ApplyOwnShapeOptions(TXlsFile& xls, TEscherOPTRecord& opt, const TShapeProperties& own, int32_t shapeType);
// What the properties of a box added for them say beyond its place, name
// and text: the shape's own options and mirroring, fill, line, links,
// title, aspect lock, text body, effects and the OBJ's common flags.
void ApplyAddedBoxProperties(TXlsFile& xls, TEscherSpContainerRecord& added, const TObjectProperties& properties,
                             int32_t shapeType);
// The shape's text: an empty text removes its text box. A text without
// runs keeps the font the shape's text starts with; check boxes, option
// buttons and group boxes show a text that brings no font in Tahoma, 8
// points.
void SetObjectText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view text);
void SetObjectTextRich(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TRichString& text);
// The cell whose displayed value the shape's text shows from then on ("B2",
// "Sheet2!$A$1"; "=" in front allowed; ZvErr 28 for another text); an
// empty text ends the link and the stored text shows again.
void SetObjectTextLink(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view cell);
// Drawing text converted with the workbook's fonts.
void SetObjectDrawingText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path,
                          const TDrawingRichString& text);
// The shape's name (its option 896); an empty name removes it.
void SetObjectName(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, std::u16string_view name);
// One shape option of the shape (an OfficeArt property id): a text (empty
// removes it), a number, a real stored as 16.16 fixed point (1.5 is
// 98304), a bit (0..15, else ZvErr 5) of a boolean group set or cleared
// with its use bit 16 places higher always set, or complex data.
void SetObjectOptionText(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id,
                         std::u16string_view text);
void SetObjectOptionValue(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id,
                          int64_t value);
void SetObjectOptionReal(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id, double value);
void SetObjectOptionFlag(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id, int32_t bit,
                         bool value);
void SetObjectOptionRecord(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, uint16_t id,
                           const TBytes& data);
// The hyperlink followed when the shape is clicked (its option 898), its
// tooltip kept as the shape's Open XML hint; an empty link removes both.
void SetObjectHyperlink(TXlsFile& xls, int32_t objectIndex, std::u16string_view path, const TDrawingHyperlink& link);
// The properties of the shape with the id: an object, or a member of a
// group at its own path (a group member's with its members); nothing when
// no shape has it.
std::optional<TObjectPropertiesNode> GetObjectPropertiesByShapeId(const TXlsFile& xls, int64_t shapeId);
// Rows inserted at the destination (insertMode 0 or 1) and the objects
// lying wholly inside the source range copied there, with new shape ids,
// once per block of rows; copying row blocks and column blocks both ways
// takes rowCount blocks down and colCount blocks right. Insert modes 2 and
// 3 insert without copying.
void InsertAndCopyRangeInDrawing(TXlsFile& xls, const TXlsCellRange& source, int32_t destRow, int32_t destCol,
                                 int32_t rowCount, int32_t colCount, int32_t insertMode);

} // namespace zv
