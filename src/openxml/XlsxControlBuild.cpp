// The controls of an Open XML sheet joined into its drawing: each VML
// control takes the properties of the control definition with its shape
// number (the control properties part wins over the VML settings), option
// buttons are ringed into their groups, and every control or object keeps a
// record with its links and parts.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawingmodel/theme/DrawingValues.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "openxml/XlsxControls.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"

#include "openxml/XlsxShapeFillRecord.h"

namespace zv {

namespace {

bool IsOptionButton(const TBuiltShape& shape)
{
    return shape.Control && shape.Control->Kind() == TFormControlKind::OptionButton;
}

bool IsGroupBox(const TBuiltShape& shape)
{
    return shape.Control && shape.Control->Kind() == TFormControlKind::GroupBox;
}

// Option buttons belong to the first group box that holds them, or else to
// the sheet's one group of loose buttons; each group a ring in drawing
// order. objIds: the object id each shape will get.
void RingOptionButtons(std::vector<TBuiltShape>& shapes, const std::vector<int32_t>& objIds)
{
    // The placed group boxes in drawing order; a button asks the index for
    // the first that holds it.
    std::vector<size_t> boxes;
    std::vector<const TClientAnchor*> boxAnchors;
    for (size_t j = 0; j < shapes.size(); ++j)
        if (IsGroupBox(shapes[j]) && shapes[j].Anchor.IsSet()) {
            boxes.push_back(j);
            boxAnchors.push_back(&shapes[j].Anchor);
        }
    const TAnchorBoxIndex holding(boxAnchors);
    std::map<size_t, std::vector<size_t>> groups;  // group box index (or npos) -> buttons
    for (size_t i = 0; i < shapes.size(); ++i) {
        if (!IsOptionButton(shapes[i]))
            continue;
        size_t box = std::u16string::npos;
        if (shapes[i].Anchor.IsSet())
            if (const int32_t at = holding.FirstHolding(shapes[i].Anchor); at >= 0)
                box = boxes[static_cast<size_t>(at)];
        groups[box].push_back(i);
    }
    for (const auto& entry : groups) {
        const std::vector<size_t>& buttons = entry.second;
        for (size_t k = 0; k < buttons.size(); ++k) {
            TFormControlData& c = *shapes[buttons[k]].Control;
            c.HasRadio = true;
            c.FirstInGroup = k == 0;
            c.NextRadioId = objIds[buttons[(k + 1) % buttons.size()]];
        }
    }
}

TRecordPtr<TXlsxControlRecord> ControlRecord(int32_t objId, int32_t objType, const TFormControlData* control,
                                             const TXlsxControlDefinition* d)
{
    TRecordPtr<TXlsxControlRecord> r = TXlsxControlRecord::Create();
    r->ObjId = objId;
    r->ObjType = objType;
    if (control) {
        r->LinkedCell = control->LinkedCellText;
        r->InputRange = control->InputRangeText;
        r->Macro = control->MacroText;
    }
    if (d) {
        r->ShapeId = d->ShapeId;
        r->Name = d->Name;
        r->ProgId = d->ProgId;
        r->PartName = d->PartName;
        r->IsOle = !d->IsControl;
        r->IsActiveX = d->IsActiveX;
        r->OleLink = d->OleLink;
        r->OleUpdate = d->OleUpdate;
        r->AutoLoad = d->AutoLoad;
        r->ShowAsIcon = d->ShowAsIcon;
        r->Properties = d->Properties;
        if (const TXlsxControlProperties* p = d->Properties ? &*d->Properties : nullptr) {
            if (r->LinkedCell.empty())
                r->LinkedCell = p->LinkedCell;
            if (r->InputRange.empty())
                r->InputRange = p->ListFillRange;
            if (r->Macro.empty())
                r->Macro = p->Macro;
        }
    }
    return r;
}

// The properties part gives the state it writes over the VML settings; what
// it leaves out (a value, a check state, the links) stays as the VML gives it.
void TakeDefinition(TBuiltShape& shape, const TXlsxControlDefinition& d)
{
    if (!d.HasFormControl)
        return;
    TFormControlData c = shape.Control ? *shape.Control : NewXlsxControlData();
    if (!shape.Control)
        c.ObjType = static_cast<int32_t>(shape.ObjType);
    if (IsFormControlType(d.FormControl.ObjType))
        c.ObjType = d.FormControl.ObjType;
    d.FormControl.ApplyTo(c);
    if (!IsFormControlType(c.ObjType))
        return;
    shape.ObjType = static_cast<TBuiltObjType>(c.ObjType);
    shape.Control = std::make_shared<TFormControlData>(std::move(c));
    if (d.FormControl.LockText) {
        constexpr uint16_t txoLockText = 0x0200;
        shape.TxoOptions = static_cast<uint16_t>(*d.FormControl.LockText ? shape.TxoOptions | txoLockText
                                                                          : shape.TxoOptions & ~txoLockText);
    }
}

int32_t EmuToPixels(int64_t emu)
{
    const double px = std::nearbyint(TDrawingCoordinate::Create(emu).ToPixels());
    return static_cast<int32_t>(std::clamp(px, -2147483647.0, 2147483647.0));
}

void SetPictureOption(TBuiltShape& shape, uint16_t option, bool on)
{
    shape.PictureOptions = static_cast<uint16_t>(on ? shape.PictureOptions | option : shape.PictureOptions & ~option);
}

// The anchor controlPr / objectPr gives the object takes the place of its
// drawing's; one outside the sheet leaves the drawing's, reported.
void TakeObjectAnchor(TBuiltShape& shape, const TXlsxObjectAnchor& a, IRowColSize& sizes,
                      const TOpenXmlReader& reader)
{
    if (!a.IsComplete() || !shape.Anchor.IsSet())
        return;
    auto inSheet = [](int32_t row, int32_t col) { return row >= 0 && row <= MaxRow() && col >= 0 && col <= MaxColumn(); };
    bool usable = a.FromRow <= a.ToRow && a.FromCol <= a.ToCol && inSheet(a.FromRow, a.FromCol) &&
                  inSheet(a.ToRow, a.ToCol);
    try {
        if (usable)
            shape.Anchor = TClientAnchor::CreateFromAbsolute(a.AnchorType(), a.FromRow + 1, EmuToPixels(a.FromRowOff),
                                                             a.FromCol + 1, EmuToPixels(a.FromColOff), a.ToRow + 1,
                                                             EmuToPixels(a.ToRowOff), a.ToCol + 1,
                                                             EmuToPixels(a.ToColOff), &sizes, false)
                               .DecRowCol();
    } catch (const EZuraVezException&) {
        usable = false;
    }
    if (!usable)
        ReportInvalidDrawing(reader, u"The anchor of the object \"" + shape.Name +
                                         u"\" lies outside the sheet; its drawing's anchor stands.");
}

// controlPr / objectPr: the settings the OBJ record stores, the picture
// that fills the object and its anchor. A link of the drawing stands; the
// control's own fills one it lacks (ControlRecord).
void TakeProperties(TBuiltShape& shape, const TXlsxControlProperties& p, IRowColSize& sizes,
                    const TOpenXmlReader& reader)
{
    shape.Locked = p.Locked;
    shape.DefaultSize = p.DefaultSize;
    shape.Print = p.Print;
    shape.Disabled = p.Disabled;
    shape.AutoFill = p.AutoFill;
    shape.AutoLine = p.AutoLine;
    SetPictureOption(shape, TObjRecord::PioAutoPicture, p.AutoPict);
    SetPictureOption(shape, TObjRecord::PioDde, p.Dde);
    if (!p.AltText.empty())
        shape.AltText = p.AltText;
    if (!p.Picture.GetData().empty())
        shape.PictureFill = std::make_shared<TBlipFill>(0, true, p.Picture, Nullable<TDrawingRelativeRect>(),
                                                        Nullable<TBlipFillStretch>(TBlipFillStretch()));
    if (p.Anchor)
        TakeObjectAnchor(shape, *p.Anchor, sizes, reader);
}

// What the definition gives its drawn shape: the control properties part's
// state, the controlPr / objectPr settings, and an OLE object's options.
void TakeDefinitionSettings(TBuiltShape& shape, const TXlsxControlDefinition& d, IRowColSize& sizes,
                            const TOpenXmlReader& reader)
{
    TakeDefinition(shape, d);
    if (d.Properties)
        TakeProperties(shape, *d.Properties, sizes, reader);
    if (!d.IsControl) {
        SetPictureOption(shape, TObjRecord::PioIcon, d.ShowAsIcon);
        SetPictureOption(shape, TObjRecord::PioAutoLoad, d.AutoLoad);
    }
    if (shape.Name.empty())
        shape.Name = d.Name;
}

} // namespace

void TXlsxSheetObjectLoader::AddControls(TSheet& sheet, std::vector<TBuiltShape>& shapes,
                                         const TXlsxControlDefinitions& controls, TSheetDrawingBuilder& drawing)
{
    std::vector<const TXlsxControlDefinition*> definitions(shapes.size(), nullptr);
    // Of two VML shapes with one number the later is the one its number
    // names; the earlier stays a control of its own.
    std::map<int32_t, size_t> lastOfNumber;
    for (size_t i = 0; i < shapes.size(); ++i)
        if (shapes[i].VmlShapeId >= 0)
            lastOfNumber[shapes[i].VmlShapeId] = i;
    std::set<int32_t> joined;
    for (const auto& [number, i] : lastOfNumber) {
        const auto found = controls.find(number);
        if (found == controls.end())
            continue;
        joined.insert(number);
        definitions[i] = &found->second;
        TakeDefinitionSettings(shapes[i], found->second, Sizes(sheet), reader_);
    }
    // Object ids follow the order the shapes are added in; VML shapes are
    // single shapes, one id each.
    std::vector<int32_t> objIds;
    for (size_t i = 0; i < shapes.size(); ++i)
        objIds.push_back(drawing.NextObjId() + static_cast<int32_t>(i));
    RingOptionButtons(shapes, objIds);
    for (size_t i = 0; i < shapes.size(); ++i) {
        const std::shared_ptr<TFormControlData> control = shapes[i].Control;
        const int32_t objType = static_cast<int32_t>(shapes[i].ObjType);
        KeepShapeFill(sheet, shapes[i], objIds[i]);
        const int32_t objId = drawing.Add(std::move(shapes[i]));
        if (control || definitions[i])
            sheet.OtherRecords->Add(ControlRecord(objId, objType, control.get(), definitions[i]));
    }
    // Definitions without a drawn shape are listed all the same; one with
    // no control properties part is a picture, as an ActiveX control or
    // an OLE object is drawn.
    for (const auto& [shapeId, d] : controls)
        if (!joined.count(shapeId)) {
            const int32_t type = d.HasFormControl ? d.FormControl.ObjType : 8;
            const TFormControlData control = d.FormControl.ToControlData();
            sheet.OtherRecords->Add(ControlRecord(0, type, d.HasFormControl ? &control : nullptr, &d));
        }
}

void TXlsxRecordLoader::CheckControlLinks(TWorkbook& workbook, TSheet& sheet, int32_t sheetIndex)
{
    TMiscRecordList& records = *sheet.OtherRecords;
    for (int32_t i = 0; i < records.Count(); ++i) {
        auto* control = dynamic_cast<TXlsxControlRecord*>(records[i]);
        if (!control)
            continue;
        for (const std::u16string* text : {&control->LinkedCell, &control->InputRange}) {
            if (text->empty())
                continue;
            try {
                auto parser = TFormulaConvertTextToInternal::CreateForSheetName(
                    &FormulaBook(workbook), sheetIndex, u"=" + *text, true, true, false, u"", 1, false);
                parser->Parse();
            } catch (const Exception&) {
                control->LinkUnreadable = true;
                ReportInvalidDrawing(reader_, u"The link \"" + *text + u"\" of the control \"" + control->Name +
                                                  u"\" does not read as a formula; it is kept as text.");
            }
        }
    }
}

} // namespace zv
