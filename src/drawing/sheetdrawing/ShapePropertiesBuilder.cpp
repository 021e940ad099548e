#include "drawing/sheetdrawing/ShapePropertiesBuilder.h"

#include "drawing/officeart/OptFillLine.h"
#include "drawing/officeart/OptRecord.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawing/officeart/ShapeRecords.h"
#include "drawing/officeart/SolverRecords.h"
#include "drawing/sheetdrawing/DrawingObjects.h"
#include "drawing/sheetdrawing/DrawingPictures.h"
#include "drawing/sheetdrawing/FormControls.h"
#include "drawing/sheetdrawing/ObjRecord.h"
#include "drawing/sheetdrawing/TxoRecord.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// Group nesting is bounded by the record reader already; this keeps the
// tree walk's stack small whatever it let through.
constexpr int32_t MaxPropertyGroupDepth = 64;
constexpr TShapeOption GroupShapeBooleans = 959;
constexpr int32_t HiddenBit = 1;
constexpr uint16_t PioDde = 0x0002;
constexpr uint16_t PioActiveX = 0x0010;
constexpr int32_t ObjDropDown = 20;
// The text body's options: margins, wrapping, anchor and the text booleans
// with fFitShapeToText.
constexpr TShapeOption DxTextLeft = 129, DyTextTop = 130, DxTextRight = 131, DyTextBottom = 132;
constexpr TShapeOption WrapText = 133, AnchorText = 135, TextBooleans = 191;
constexpr int32_t FitShapeToTextBit = 1;
constexpr int64_t WrapNone = 2;

IShapeOptionList OptionsOf(const TEscherSpContainerRecord& shape, int64_t pictureIndex)
{
    const TEscherRecord* opt = FindShapeOpt(shape);
    if (!opt)
        return NewShapeOptionList();
    try {
        return OptToShapeOptionList(TShapeOptions::FromRecord(*opt), pictureIndex);
    } catch (const Exception&) {
        return NewShapeOptionList();
    }
}

const TEscherClientDataRecord* ClientRecord(const TEscherSpContainerRecord& shape, bool textBox)
{
    for (const auto& child : shape.Children) {
        const auto* data = dynamic_cast<const TEscherClientDataRecord*>(child.get());
        if (data && (dynamic_cast<const TEscherClientTextBoxRecord*>(data) != nullptr) == textBox)
            return data;
    }
    return nullptr;
}

const TEscherSolverContainerRecord* SolverOf(const TEscherRecord& record)
{
    const TEscherContainerRecord* root = record.Parent;
    while (root && root->Parent)
        root = root->Parent;
    return root ? root->FindChild<TEscherSolverContainerRecord>() : nullptr;
}

// The rule's body: rule id, shape A, shape B, connector, site A, site B.
void ReadConnections(const TEscherSpContainerRecord& shape, TShapeProperties& p)
{
    const TEscherSolverContainerRecord* solver = SolverOf(shape);
    const TEscherConnectorRuleRecord* rule = solver ? solver->FindConnectorRule(p.GetShapeId()) : nullptr;
    if (!rule)
        return;
    p.SetStartConnection(TShapeConnector::Create(static_cast<int32_t>(rule->U32At(4)),
                                                 static_cast<int32_t>(rule->U32At(16))));
    p.SetEndConnection(TShapeConnector::Create(static_cast<int32_t>(rule->U32At(8)),
                                               static_cast<int32_t>(rule->U32At(20))));
}

void ReadObj(const TObjRecord& obj, TShapeProperties& p)
{
    const int32_t type = obj.GetObjType();
    p.SetObjectType(type);
    p.SetPrint(obj.GetPrint());
    // A shape standing for an object this format cannot hold is not shown.
    if (obj.HasExtensionXml())
        p.SetVisible(false);
    p.SetIsActiveXControl(obj.GetPioGrbitFlag(PioActiveX));
    // A picture of cells has a picture formula too, and is no OLE object.
    p.SetIsOleObject(type == TObjRecord::OtPicture && !p.GetIsActiveXControl() &&
                     (obj.IsOleObject() || obj.GetPioGrbitFlag(PioDde)));
    p.SetIsSystemObject(type == TObjRecord::OtComment || (type == ObjDropDown && obj.IsAutoFilterDropDown()));
}

void ReadText(const TTxo& txo, TShapeProperties& p, const TKeptDrawingMLReaders& readers)
{
    if (readers.RichText && !txo.Runs.empty())
        p.SetText(readers.RichText(txo));
    else
        p.SetText(TDrawingRichString::CreateFromString(txo.Text));
    p.SetTextFlags(txo.Options);
    p.SetTextRotation(txo.Rotation);
}

const TEscherXlsxShapeRecord* KeptRecord(const TEscherSpContainerRecord& shape)
{
    for (const auto& child : shape.Children)
        if (const auto* kept = dynamic_cast<const TEscherXlsxShapeRecord*>(child.get()))
            return kept;
    return nullptr;
}

// What the records of a binary shape lack and its package holds: the name,
// the alternative text and the text of a shape without a text object.
void TakePackageTexts(const TKeptDrawingML& kept, TShapeProperties& p)
{
    if (p.GetShapeName().empty() && !kept.Name.empty())
        p.SetShapeName(kept.Name);
    if (const IShapeOptionList& options = p.GetShapeOptions();
        options && !kept.Description.empty() && options->GetString(TShapeOptions::WzDescription, u"").empty())
        options->SetString(TShapeOptions::WzDescription, kept.Description);
    // Every shape's package has a txBody, most with one empty paragraph.
    if (p.GetText().GetText().empty() && !kept.Text.GetText().empty())
        p.SetText(kept.Text);
}

// What an Open XML shape keeps beside its records; a binary shape's
// geometry from its options.
void ReadKeptDrawingML(const TEscherSpContainerRecord& shape, TShapeProperties& p,
                       const TKeptDrawingMLReaders& readers)
{
    const TKeptDrawingML* kept = nullptr;
    std::optional<TKeptDrawingML> fromPackage;
    try {
        if (const TEscherXlsxShapeRecord* record = KeptRecord(shape)) {
            kept = &record->GetKeptDrawingML();
            // A binary file's record carries the shape's DrawingML as a package.
            if (const TByteSpan package = record->GetShapeDefinition(); !package.empty() && readers.ShapeXmlPackage)
                if ((fromPackage = readers.ShapeXmlPackage(package)))
                    kept = &*fromPackage;
        }
    } catch (const Exception&) {
        // A damaged table or package of a binary file keeps nothing.
        kept = nullptr;
    }
    if (kept) {
        p.SetRotateTextWithShape(kept->RotateTextWithShape);
        p.SetMacro(kept->Macro);
        if (HasLinkSettings(kept->Hover))
            p.SetHoverHyperlink(kept->Hover);
        // The click link as read, with the settings its option cannot hold.
        if (HasLinkSettings(kept->Click) && p.GetShapeOptions())
            p.GetShapeOptions()->SetHyperlink(kept->Click);
        if (!kept->Title.empty())
            p.SetTitle(kept->Title);
        if (!kept->EffectXml.empty())
            p.SetEffectXml(kept->EffectXml);
        if (!kept->StyleXml.empty() && readers.Font)
            p.SetShapeFont(readers.Font(kept->StyleXml));
        TakePackageTexts(*kept, p);
    }
    if (!readers.WithGeometry)
        return;
    if (kept && !kept->GeometryXml.empty()) {
        p.SetGeometryXml(kept->GeometryXml);
        if (readers.Geometry)
            p.SetShapeGeom(readers.Geometry(kept->GeometryXml));
    } else if (const auto* opt = dynamic_cast<const TEscherOPTRecord*>(shape.Opt)) {
        try {
            // A copy: the record keeps its own.
            const IShapeGeom geometry = opt->GetGeometry(readers.Presets, nullptr);
            p.SetShapeGeom(geometry ? geometry->Clone() : nullptr);
        } catch (const Exception&) {
            // A damaged option table gives no geometry, as it gives no options.
        }
    }
}

// The text body as the shape's options keep it: margins, wrapping, the
// anchor, growing with the text and upright text.
std::shared_ptr<const TBodyPr> BodyFromOptions(const TShapeOptionList& options, bool rotateTextWithShape)
{
    auto body = std::make_shared<TBodyPr>();
    body->LeftInset = options.GetInt64(DxTextLeft, body->LeftInset);
    body->TopInset = options.GetInt64(DyTextTop, body->TopInset);
    body->RightInset = options.GetInt64(DxTextRight, body->RightInset);
    body->BottomInset = options.GetInt64(DyTextBottom, body->BottomInset);
    body->Wrap = options.GetInt64(WrapText, 0) != WrapNone;
    // Top, middle, bottom, then the same centred; the baseline anchors read
    // as top.
    const int64_t anchor = options.GetInt64(AnchorText, 0);
    body->TextAnchor = anchor >= 0 && anchor <= 5 ? static_cast<int32_t>(anchor % 3) : 0;
    body->AnchorCenter = anchor >= 3 && anchor <= 5;
    body->AutoFit = options.GetBoolBit(TextBooleans, false, FitShapeToTextBit);
    body->Upright = !rotateTextWithShape;
    return body;
}

// What a shape added in memory keeps beside its option table (title, text
// body, links on hovering, effects); a shape with text that has no body of
// its own answers the one its options describe.
void ReadOptMembers(const TEscherOPTRecord& opt, bool hasText, TShapeProperties& p)
{
    if (!opt.GetTitle().empty())
        p.SetTitle(opt.GetTitle());
    if (opt.GetHoverHyperlink().HasValue())
        p.SetHoverHyperlink(opt.GetHoverHyperlink());
    if (opt.GetEffects())
        p.SetEffects(opt.GetEffects());
    if (!opt.GetEffectXml().empty())
        p.SetEffectXml(opt.GetEffectXml());
    if (const TBodyPr* body = opt.GetBodyProperties())
        p.SetBodyProperties(std::make_shared<const TBodyPr>(*body));
    else if (hasText && p.GetShapeOptions())
        p.SetBodyProperties(BodyFromOptions(*p.GetShapeOptions(), p.GetRotateTextWithShape()));
}

void ReadShape(const TEscherSpContainerRecord& shape, TShapeProperties& p, const TPictureIndexOf& pictureIndexOf,
               const TKeptDrawingMLReaders& readers)
{
    if (shape.Shape) {
        p.SetShapeId(shape.Shape->GetShapeId());
        p.SetShapeType(shape.Shape->GetShapeType());
        const uint32_t flags = shape.Shape->GetFlags();
        p.SetFlipH((flags & ShapeFlipH) != 0);
        p.SetFlipV((flags & ShapeFlipV) != 0);
        p.SetIsConnector((flags & ShapeConnector) != 0);
    }
    IShapeOptionList options = OptionsOf(shape, pictureIndexOf ? pictureIndexOf(shape) : 0);
    p.SetShapeName(options->GetString(TShapeOptions::WzName, u""));
    p.SetVisible(!options->GetBoolBit(GroupShapeBooleans, false, HiddenBit));
    p.SetShapeOptions(std::move(options));
    if (const auto* anchor = dynamic_cast<const TEscherImageAnchorRecord*>(shape.ClientAnchor))
        p.SetAnchor(anchor->GetAnchor());
    if (p.GetIsConnector())
        ReadConnections(shape, p);
    const TTxo* txo = nullptr;
    int32_t objId = 0;
    if (const TEscherClientDataRecord* data = ClientRecord(shape, false))
        if (const TObjRecord* obj = ObjOf(*data)) {
            ReadObj(*obj, p);
            objId = obj->GetObjId();
            if (readers.StandsForExtension && readers.StandsForExtension(objId))
                p.SetVisible(false);
            if (readers.Effects)
                p.SetEffects(readers.Effects(objId));
        }
    if (const TEscherClientDataRecord* box = ClientRecord(shape, true))
        if ((txo = TextOf(*box))) {
            ReadText(*txo, p, readers);
            // The text as read, while the text object still shows it.
            if (TDrawingRichString read = readers.DrawingText && objId > 0 ? readers.DrawingText(objId)
                                                                            : TDrawingRichString();
                read.HasText() && read.GetText() == txo->Text)
                p.SetText(std::move(read));
        }
    ReadKeptDrawingML(shape, p, readers);
    if (const auto* opt = dynamic_cast<const TEscherOPTRecord*>(shape.Opt))
        ReadOptMembers(*opt, txo != nullptr || !p.GetText().GetText().empty(), p);
}

std::u16string ChildPath(const std::u16string& parent, int32_t position)
{
    return parent + u"\\" + Utf8ToUtf16(std::to_string(position));
}

IShapeProperties Build(const TEscherContainerRecord& record, const std::u16string& path,
                       const TPictureIndexOf& pictureIndexOf, const TKeptDrawingMLReaders& readers, int32_t depth)
{
    IShapeProperties p = NewShapeProperties();
    p->SetObjectPath(path);
    if (const auto* shape = dynamic_cast<const TEscherSpContainerRecord*>(&record)) {
        ReadShape(*shape, *p, pictureIndexOf, readers);
        return p;
    }
    if (depth >= MaxPropertyGroupDepth)
        return p;
    for (int32_t i = 0; i < record.Children.Count(); ++i)
        if (const auto* child = dynamic_cast<const TEscherContainerRecord*>(record.Children[i]))
            p->AddChild(Build(*child, ChildPath(path, i), pictureIndexOf, readers, depth + 1));
    // The group answers to its own shape's id, name and object.
    if (const IShapeProperties own = p->GetChildCount() > 0 ? p->GetChild(1) : nullptr; own && own->GetShapeType() == 0) {
        p->SetShapeId(own->GetShapeId());
        p->SetShapeName(own->GetShapeName());
        p->SetObjectType(own->GetObjectType());
        p->SetPrint(own->GetPrint());
        p->SetVisible(own->GetVisible());
    }
    return p;
}

} // namespace

IShapeProperties BuildShapeProperties(const TEscherContainerRecord& object, const std::u16string& path,
                                      const TPictureIndexOf& pictureIndexOf, const TKeptDrawingMLReaders& readers)
{
    return Build(object, path, pictureIndexOf, readers, 0);
}

} // namespace zv
