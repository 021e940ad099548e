#pragma once
// The form controls, ActiveX controls and embedded OLE objects of an Open
// XML sheet: the worksheet's `controls` and `oleObjects` lists, the control
// properties parts (formControlPr) they name, and the control settings of
// VML shapes. The drawing's OBJ records carry the controls' state; the
// links (kept as written) and the parts of ActiveX and OLE objects stay on
// the sheet in a record per object.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "drawing/sheetdrawing/FormControls.h"
#include "drawingmodel/anchors/ClientAnchor.h"
#include "drawingmodel/shapes/Blip.h"
#include "model/BaseRecord.h"
#include "model/FormulaHolderChanges.h"

namespace zv {

class TOpenXmlReader;
class TSheet;

// The anchor child of controlPr / objectPr as written: 0-based cells and
// offsets in EMU. The sheet's sizes turn it into a client anchor.
struct TXlsxObjectAnchor {
    bool MoveWithCells = false;
    bool SizeWithCells = false;
    bool HasFrom = false, HasTo = false;
    int32_t FromRow = 0, FromCol = 0, ToRow = 0, ToCol = 0;
    int64_t FromRowOff = 0, FromColOff = 0, ToRowOff = 0, ToColOff = 0;

    bool IsComplete() const { return HasFrom && HasTo; }
    TZvAnchorType AnchorType() const;
};

// controlPr (a control) or objectPr (an OLE object): the object's settings,
// the picture it shows and the place it gives itself.
struct TXlsxControlProperties {
    bool Locked = true;
    bool DefaultSize = true;
    bool Print = true;
    bool Disabled = false;
    bool RecalcAlways = false;
    bool UiObject = false;
    bool AutoFill = true;
    bool AutoLine = true;
    bool AutoPict = true;
    bool Dde = false;  // OLE objects only
    std::u16string Macro;
    std::u16string AltText;
    std::u16string LinkedCell;
    std::u16string ListFillRange;
    std::u16string ClipboardFormat = u"pict";
    // r:id: the picture the object shows (a control's look, an object's
    // preview); read with the sheet's other parts into Picture (name,
    // content type, bytes).
    std::u16string PictureId;
    TBlip Picture;
    std::optional<TXlsxObjectAnchor> Anchor;
};

// A control read from a file before its settings: a drop-down that gives
// no line count shows the 8 lines of a new one.
TFormControlData NewXlsxControlData();

// formControlPr as written: only the attributes it holds replace the
// settings of the VML shape it joins; what it leaves out stays as the VML
// gives it.
struct TXlsxFormControlPr {
    int32_t ObjType = -1;
    std::optional<int32_t> CheckState, DropLines, Dx, Incr, Max, Min, Page, Selected, Value, SelectionType;
    bool Horizontal = false;  // only a true horiz is written over the VML
    std::optional<bool> ThreeD, FirstInGroup, LockText;
    std::optional<std::vector<bool>> MultiSelection;
    std::u16string LinkedCellText, InputRangeText, MacroText;

    // The settings written over those of c; links only where given.
    void ApplyTo(TFormControlData& c) const;
    // The control as the part alone gives it.
    TFormControlData ToControlData() const;
};

// One `control` or `oleObject` of the worksheet.
struct TXlsxControlDefinition {
    bool IsControl = true;  // false: an oleObject
    int32_t ShapeId = -1;
    std::u16string Name;
    std::u16string ProgId;
    std::u16string OleLink;
    std::u16string OleUpdate;
    bool AutoLoad = false;
    bool ShowAsIcon = false;
    std::u16string RelationshipId;
    // The related part: the control properties, an ActiveX control or the
    // embedded object.
    std::u16string PartName;
    std::u16string PartContentType;
    bool IsActiveX = false;
    // formControlPr of the control properties part.
    bool HasFormControl = false;
    TXlsxFormControlPr FormControl;
    std::optional<TXlsxControlProperties> Properties;
};

using TXlsxControlDefinitions = std::map<int32_t, TXlsxControlDefinition>;

// What a sheet keeps of a control or object beyond its OBJ record.
class TXlsxControlRecord final : public TXlsxBaseRecord {
public:
    static TRecordPtr<TXlsxControlRecord> Create() { return TRecordPtr<TXlsxControlRecord>(new TXlsxControlRecord()); }
    TRecordPtr<TBaseRecord> Clone() const override { return TRecordPtr<TBaseRecord>(new TXlsxControlRecord(*this)); }

    int32_t ObjId = 0;  // the object in the sheet drawing; 0 when it has none
    int32_t ShapeId = -1;
    int32_t ObjType = -1;
    std::u16string Name;
    std::u16string LinkedCell;
    std::u16string InputRange;
    std::u16string Macro;
    // A link that the formula parser refused: kept as text and reported.
    bool LinkUnreadable = false;
    bool IsOle = false;
    bool IsActiveX = false;
    std::u16string ProgId;
    std::u16string PartName;
    std::u16string PartContentType;
    // An OLE object's link and its update mode as written, how it loads and
    // shows.
    std::u16string OleLink;
    std::u16string OleUpdate;
    bool AutoLoad = false;
    bool ShowAsIcon = false;
    // controlPr / objectPr as read; the drawing's OBJ holds what it stores.
    std::optional<TXlsxControlProperties> Properties;
    // Writers of the links of a record already on a sheet move the count.
    TFormulaHolderMark HolderMark;

private:
    TXlsxControlRecord() = default;
    TXlsxControlRecord(const TXlsxControlRecord&) = default;
    ~TXlsxControlRecord() override = default;
};

// The worksheet's `controls` or `oleObjects` element (the reader on it):
// each child with a shape id enters the definitions (a later one with the
// same id replaces an earlier one); children without one are dropped.
// The related parts are named, not yet read.
void ReadXlsxControlList(TOpenXmlReader& reader, TXlsxControlDefinitions& definitions);

// The control properties part open in the reader: its formControlPr.
void ReadXlsxFormControlPr(TOpenXmlReader& reader, TXlsxControlDefinition& definition);

// With the sheet part open: reads the control properties part of each
// definition, notes the part of an ActiveX control or OLE object and reads
// the picture its controlPr / objectPr names. A part that cannot be read is
// reported; the definition stays without it.
void ReadXlsxControlParts(TOpenXmlReader& reader, TXlsxControlDefinitions& definitions);

// A child of a VML shape's x:ClientData that sets a control property.
void ReadVmlControlValue(std::u16string_view name, const std::u16string& value, bool empty,
                         TFormControlData& control);
// The number of a VML shape: o:spid, else an id written "_x0000_s1025";
// -1 without one.
int32_t VmlShapeNumber(TOpenXmlReader& reader, std::u16string_view id);

// Names and states of formControlPr.
int32_t FormControlTypeFromName(std::u16string_view name);
int32_t CheckStateFromName(std::u16string_view name);
int32_t SelTypeFromName(std::u16string_view name);

} // namespace zv
