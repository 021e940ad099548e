#pragma once
// A shape's OPT record (0xF00B) as a class: the property table decoded once
// when the body is complete, read through typed getters and edited through
// setters that keep the header (instance = entry count, body length) and
// the body bytes in step, so that the record writes and splits as it is.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteArray.h"
#include "core/CellAddressRange.h"
#include "core/ColorTransform.h"
#include "drawing/officeart/EscherRecord.h"
#include "drawingmodel/anchors/ImageProperties.h"
#include "drawingmodel/geometry/ShapeGeom.h"
#include "drawingmodel/shapes/Blip.h"
#include "drawingmodel/shapes/ObjectProperties.h"
#include "drawing/officeart/OptTemplates.h"
#include "drawing/officeart/ShapeOptions.h"
#include "drawingmodel/shapes/ShapeFillLine.h"
#include "drawingmodel/shapes/ShapeOptionList.h"
#include "drawingmodel/text/DrawingRichText.h"

namespace zv {

class IRowColSize;
class IWorkbookColors;
class TEscherBStoreRecord;
class TEscherBSERecord;
class TEscherConnectorRuleRecord;
class TObjRecord;
class TPartsAndRelationships;
class TTxo;
enum class TXlsImgType : int32_t;

// A group's coordinate space (left, top, right, bottom), handed from a
// group to its children while anchors are read from the outermost group in.
using TGroupRect = std::optional<std::array<int64_t, 4>>;
// A preset geometry by name; nil for a name that is none.
using TPresetLookup = std::function<IShapeGeom(std::u16string_view name)>;

class TEscherOPTRecord : public TEscherDataRecord {
public:
    static constexpr uint16_t RecordId = 0xF00B;
    // A table holds at most this many entries (the instance's 12 bits).
    static constexpr int32_t MaxEntries = 0xFFF;

    TEscherOPTRecord(const TEscherRecordHeader& header, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                     TEscherDwgGroupCache* groupCache);
    // A complete record built by the system: the body's entries counted by
    // count, decoded at once.
    TEscherOPTRecord(TBytes body, int32_t count, TEscherContainerRecord* parent, TEscherDwgCache* dwgCache,
                     TEscherDwgGroupCache* groupCache);
    // The record of one of the system's templates; the picture templates
    // reference the store entry given (1-based).
    static std::unique_ptr<TEscherOPTRecord> CreateFromTemplate(TOptTemplate kind, uint32_t blipIndex,
                                                                TEscherContainerRecord* parent,
                                                                TEscherDwgCache* dwgCache,
                                                                TEscherDwgGroupCache* groupCache);
    ~TEscherOPTRecord() override;

    // Decodes the body: XlsErr 20 for an entry table or complex data past
    // the body, or complex data of one id twice.
    void AfterLoad() override;
    // After such an error, in a drawing read from a file: the record keeps
    // no options, its bytes as read (copies too).
    void KeepUnread();
    bool Unread() const { return unread_; }
    // Takes a complete body of count entries and decodes it.
    void SetData(TBytes body, int32_t count);

    // --- Reading -----------------------------------------------------------
    const TShapeOptions& Options() const { return options_; }
    int32_t Count() const { return options_.Count(); }
    bool Has(uint16_t id) const { return options_.Find(id) != nullptr; }
    int32_t GetInt(uint16_t id, int32_t def) const { return options_.GetInt(id, def); }
    uint32_t GetUInt(uint16_t id, uint32_t def) const { return options_.GetUInt(id, def); }
    double GetFixed(uint16_t id, double def) const { return options_.GetFixed(id, def); }
    bool GetFlag(uint16_t group, uint16_t mask, std::optional<bool> def = {}) const
    {
        return options_.GetFlag(group, mask, def);
    }
    bool HasAllBits(uint16_t id, uint32_t mask) const { return options_.HasAllBits(id, mask); }
    std::u16string GetString(uint16_t id) const { return options_.GetString(id); }
    const TBytes* GetComplex(uint16_t id) const { return options_.GetComplex(id); }
    // 0 absent, 6 simple, 6 + data length complex.
    int64_t EntrySize(uint16_t id) const { return static_cast<int64_t>(options_.EntrySize(id)); }
    // Null until a blip entry was read or set (and in the picture
    // templates): the default of the picture lock flags.
    std::optional<bool> HasBlipRef() const { return hasBlipRef_; }
    void SetHasBlipRef(std::optional<bool> value) { hasBlipRef_ = value; }
    // Ids that reference a blip store entry, in the order met.
    const std::vector<uint16_t>& BlipProps() const { return options_.BlipProps(); }
    // The store entry a blip id references; nil when the id is no blip
    // reference, or the drawing group has no store or no such entry (a
    // damaged index reads as an empty picture, it does not fail the load).
    TEscherBSERecord* GetBSE(uint16_t id) const;
    bool HasPicture() const { return !BlipProps().empty(); }
    // The 1-based store index of the one picture, -1 without; two or more
    // picture properties: XlsErr 25.
    int32_t GetPictureStoreIndex() const;
    // The kind of the one picture, Unknown without (or without its entry);
    // two or more: XlsErr 25.
    TXlsImgType GetPictureType() const;
    // The bytes of the one picture and its kind; false (nothing written)
    // without a picture or without its store entry. Two or more: XlsErr 25.
    bool SavePicture(TBytes& out, TXlsImgType& kind) const;
    // Adds the picture to the drawing group's blip store, or finds an equal
    // entry there, and counts one more use of it: its 1-based index. New
    // entries go at the store's end, so no stored index moves. Without a
    // store: XlsErr 25.
    int32_t AddPicture(TByteSpan bytes, TXlsImgType kind);
    // Every picture property references the entry (1-based) instead; the
    // new entry gains a use. Without picture properties: XlsErr 25.
    void ReplacePicture(int32_t blipIndex);
    // AddPicture, then ReplacePicture with the entry.
    void SetPicture(TByteSpan bytes, TXlsImgType kind) { ReplacePicture(AddPicture(bytes, kind)); }
    // The click hyperlink set through SetHyperlink (empty after loading).
    const TDrawingHyperlink& GetClickHyperlinkValue() const { return clickHyperlink_; }

    // --- Editing -------------------------------------------------------------
    // A value equal to the default removes the id. Setting fillColor drops a
    // fill kept in DrawingML form.
    void SetNumber(uint16_t id, uint32_t value, std::optional<uint32_t> def = {});
    void SetNumberAlways(uint16_t id, uint32_t value) { SetNumber(id, value); }
    // 16.16 fixed point; the default compared after conversion.
    void SetFixed(uint16_t id, std::optional<double> def, double value);
    // value = mask, ANDed with the current number (and-flag) and/or ORed
    // with it (or-flag).
    void SetBits(uint16_t id, uint32_t mask, bool orFlag, bool andFlag);
    // A boolean of a group: its use bits (mask << 16) set, its value bits
    // set or cleared.
    void SetFlag(uint16_t group, uint16_t mask, bool value);
    // Replaces the id by complex data; the blip flag stays as it was for an
    // id that held complex data, else it is set, as the files have it.
    void SetComplex(uint16_t id, TBytes data);
    // An empty text removes the id; else the text and one NUL, encoded as
    // GetString decodes it.
    void SetString(uint16_t id, std::u16string_view text);
    // A reference to a blip store entry (1-based; 0 or less an empty blip).
    // A second blip of the same id replaces the first: the table stays one
    // entry per id, and the sizes with it.
    void SetBlip(uint16_t id, int32_t blipIndex);
    // The store entry a blip reference names moved to another number: as
    // SetBlip, but the value is patched in the body when the body is the
    // table's own encoding (store renumbering visits every table).
    void RenumberBlip(uint16_t id, int32_t blipIndex);
    // An empty link removes the id; else the hyperlink object. For pihlShape
    // (898) the link is also kept as the click hyperlink.
    void SetHyperlink(uint16_t id, const TDrawingHyperlink& link);
    void Remove(uint16_t id);
    // Every id of the inclusive range.
    void RemoveRange(uint16_t first, uint16_t last);

    // The body as the table gives it: entries by ascending id, complex data
    // in the same order.
    TBytes BuildData() const { return options_.Encode(); }
    // The table as a shape option list; picture properties name the picture
    // index given, pihlShape carries the click hyperlink.
    IShapeOptionList GetShapeOptions(int64_t pictureIndex) const;

    // --- Names, texts and flags (a number equal to its default is removed) ---
    std::u16string GetShapeName() const { return GetString(896); }
    void SetShapeName(std::u16string_view name);
    // The alternative text, else the picture's file name.
    std::u16string GetDescription() const;
    void SetDescription(std::u16string_view text) { SetString(897, text); }
    std::u16string GetPictureName() const { return GetString(261); }
    void SetPictureName(std::u16string_view name) { SetString(261, name); }
    // The title set here, else the one of the shape's Open XML record.
    std::u16string GetTitle() const;
    void SetTitle(std::u16string title) { title_ = std::move(title); }
    // fHidden of the fPrint group (959).
    bool IsVisible() const { return !HasAllBits(959, 0x20002); }
    void SetVisible(bool visible);
    // fLockAspectRatio (127) and fPreferRelativeResize (831): a picture's
    // default is true, a drawn shape's false.
    bool GetLockAspectRatio() const { return GetFlag(127, 0x80, hasBlipRef_.value_or(false)); }
    void SetLockAspectRatio(bool value) { SetGivenBit(127, 0x80, value); }
    bool GetPreferRelativeResize() const { return GetFlag(831, 0x10, hasBlipRef_.value_or(false)); }
    void SetPreferRelativeResize(bool value) { SetGivenBit(831, 0x10, value); }
    // pictureGray and pictureBiLevel (319): value and use bit together.
    bool IsGrayscale() const { return HasAllBits(319, 0x40004); }
    void SetGrayscale(bool value) { SetBothBits(319, 0x40004, value); }
    bool IsBiLevel() const { return HasAllBits(319, 0x20002); }
    void SetBiLevel(bool value) { SetBothBits(319, 0x20002, value); }
    bool IsAutoTextMarginOff() const { return !GetFlag(191, 0x08, false); }
    int32_t GetBWMode() const { return GetInt(772, 0); }
    // Degrees.
    double GetRotation() const { return GetFixed(4, 0); }

    // --- Picture settings ------------------------------------------------------
    TCropArea GetCrop() const;
    // All four sides negative: no crop (the four properties removed).
    void SetCrop(const TCropArea& crop);
    // Red in the low byte; -1 when absent (a stored 0xFFFFFFFF also).
    int64_t GetTransparentColor() const;
    void SetTransparentColor(uint32_t color) { SetNumber(263, color, 0xFFFFFFFFu); }
    int32_t GetContrast() const { return GetInt(264, 0x10000); }
    void SetContrast(int32_t value) { SetNumber(264, static_cast<uint32_t>(value), 0x10000u); }
    int32_t GetBrightness() const { return GetInt(265, 0); }
    void SetBrightness(int32_t value) { SetNumber(265, static_cast<uint32_t>(value), 0u); }
    int32_t GetGamma() const { return GetInt(266, 0); }
    void SetGamma(int32_t value) { SetNumber(266, static_cast<uint32_t>(value), 0u); }

    // --- The shape container (the record's parent) -------------------------------
    // 4095 without a shape record.
    int32_t GetShapeType() const;
    // -1 without a shape record.
    int64_t GetShapeId() const;
    bool IsConnector() const;
    // The OBJ of the container's client data; nil without.
    const TObjRecord* GetClientData() const;
    // What the client data's OBJ says of the object; false (nil) without.
    bool GetShowAsIcon() const;
    bool GetDde() const;
    bool GetAutoLoad() const;
    bool IsEmbeddedControl() const;
    bool IsFormControl() const;
    bool IsOleObjectWithData() const;
    bool IsControlOrFormControl() const;
    const TPartsAndRelationships* GetRelationships() const;
    // The cells a picture linked to cells shows, 1-based, their sheet named
    // through externSheet (a 3-D reference's extern sheet to its sheet
    // name, empty for none: no range); empty for any other object.
    TCellAddressRange GetLinkedRange(const std::function<std::u16string(int32_t)>& externSheet) const;
    // The TXO of the container's client text box; nil without.
    const TTxo* GetTextObject() const;
    // The solver's connector rule whose connector is this shape; nil without.
    const TEscherConnectorRuleRecord* GetConnectorRule() const;
    // The client anchor; in a group, the child anchor as fractions of the
    // group rectangle handed in (which the group's own shape replaces by its
    // coordinate space for its children). Initialised when there is none.
    TClientAnchor GetAnchor(TGroupRect& groupRect) const;
    void SetAnchor(const TClientAnchor& anchor);
    // The header/footer picture size of the top shape; 0 x 0 without.
    THeaderOrFooterAnchor GetHeaderAnchor() const;
    void SetHeaderAnchor(const THeaderOrFooterAnchor& size);

    // --- DrawingML members ------------------------------------------------------
    // Insets, text anchor, autofit and wrapping written as properties; the
    // object kept (shared: copies of the record hold the same one).
    void SetBodyProperties(std::shared_ptr<TBodyPr> body);
    const TBodyPr* GetBodyProperties() const { return bodyProperties_.get(); }
    // pihlShape (898) as set, else as stored; the Open XML shape record's
    // hint is the tooltip when the container has one.
    TDrawingHyperlink GetClickHyperlink() const;
    void SetClickHyperlink(const TDrawingHyperlink& link) { SetHyperlink(898, link); }
    // The click link an Open XML shape was read with, all its settings; an
    // empty one without.
    TDrawingHyperlink KeptClickHyperlink() const;
    const TDrawingHyperlink& GetHoverHyperlink() const { return hoverHyperlink_; }
    void SetHoverHyperlink(const TDrawingHyperlink& link) { hoverHyperlink_ = link; }
    // The tooltip of the click hyperlink, kept as the hint of the shape's
    // Open XML shape record (made after this record when the container has
    // none and the text is not empty; an empty text removes the hint).
    void SetXlsxHyperlinkText(std::u16string_view text);
    // The effect reference of the shape's style and its effect list as XML.
    const IShapeEffects& GetEffects() const { return effectsCache_; }
    void SetEffects(IShapeEffects effects) { effectsCache_ = std::move(effects); }
    const std::u16string& GetEffectXml() const { return effectXml_; }
    void SetEffectXml(std::u16string xml) { effectXml_ = std::move(xml); }
    // The text body's list-style element as XML.
    const std::u16string& GetListStyleXml() const { return listStyleXml_; }
    void SetListStyleXml(std::u16string xml) { listStyleXml_ = std::move(xml); }
    // The picture's colour transforms: a copy of those given, else the
    // transparent colour as a change of that colour to itself with alpha 0;
    // nil with neither.
    std::unique_ptr<TBlipTransformList> GetBlipTransforms() const;
    // Keeps a copy (nil clears it); a change of an opaque colour to itself
    // fully transparent becomes the transparent colour (the last one wins).
    void SetBlipTransforms(const IWorkbookColors* workbook, const TBlipTransformList* transforms);
    // The opacity of a fill colour (fillBackOpacity with background, else
    // fillOpacity) from the last alpha among the transforms; opaque without.
    void SetOpacityFromTransforms(const std::vector<TColorTransform>& transforms, bool background);
    // A colour property copied into a workbook with another palette: a
    // palette colour that differs there is stored as its RGB value.
    static uint32_t RebaseColor(uint16_t id, uint32_t value, const IWorkbookColors& from, const IWorkbookColors& to);
    // RebaseColor on every colour property of the table.
    void RebaseColors(const IWorkbookColors& from, const IWorkbookColors& to);

    // --- Geometry and arrows -------------------------------------------------------
    // The geometry given in DrawingML form, else the preset of the shape
    // type with the stored adjust values (nil when the type has no preset).
    IShapeGeom GetGeometry(const TPresetLookup& presets, IRowColSize* sizes) const;
    void SetGeometry(IShapeGeom geometry) { geomCache_ = std::move(geometry); }
    const IShapeGeom& GetGeometryCache() const { return geomCache_; }
    // The geometry given in DrawingML form for a description of the shape:
    // the preset of the shape type resolved with its adjust values, or a
    // copy of it; nil when none was given.
    IShapeGeom GetGeometryForProperties(const TPresetLookup& presets) const;
    // An OfficeArt adjust value (21600 per extent) as DrawingML's (100000);
    // arrows measure their head against the anchored size.
    int32_t ToDrawingMLAdjust(IRowColSize* sizes, uint16_t id, int32_t value) const;
    static bool IsArrowShape(int32_t shapeType);
    static bool IsVerticalArrow(int32_t shapeType);
    static bool IsArrowHeadAtStart(int32_t shapeType);
    static uint16_t GetArrowFirstAdjustId(int32_t shapeType) { return shapeType == 70 ? 328 : 327; }
    static uint16_t GetArrowSecondAdjustId(int32_t shapeType) { return shapeType == 70 ? 327 : 328; }
    // Length along the arrow and its short side, in pixels (0 without anchor).
    void GetArrowMetrics(IRowColSize* sizes, double& length, double& shortSide) const;
    int32_t ArrowHeadAdjust(IRowColSize* sizes, int32_t value) const;
    // The values written for the first and second arrow adjust ids when
    // the geometry is given in DrawingML form.
    std::pair<uint32_t, uint32_t> ArrowAdjustOverrides(IRowColSize* sizes) const;

    // --- Fill and line in DrawingML form -----------------------------------------------
    // The fill given in DrawingML form (a copy), else the fill properties
    // converted; the workbook gives palette colours (nil: the default ones).
    IShapeFill GetFill(const IWorkbookColors* workbook, bool filledDefault) const;
    // The line given in DrawingML form (a copy), else the line properties;
    // nil without a line unless forced.
    IShapeLine GetLineWith(const IWorkbookColors* workbook, bool force, int32_t shadowLevel, bool shadow,
                           bool lineDefault) const;
    IShapeLine GetLine(const IWorkbookColors* workbook) const { return GetLineWith(workbook, false, 0, false, true); }
    // Writes a fill as properties (solid, pattern, gradient, a picture of
    // the blip store) and keeps it; nil: only fFilled, from the flag.
    // fallbackSystem: the system colour (1..30) for system colours without
    // a legacy index; 0 for none.
    void SetFill(const IWorkbookColors* workbook, const IShapeFill& fill, bool filledDefault,
                 int32_t fallbackSystem = 0);
    // Writes a line as properties (colour, fLine, width, dashing, arrows,
    // cap, join, compound type, inset pen) and keeps it; nil: no line.
    void SetLine(const IWorkbookColors* workbook, const IShapeLine& line, int32_t fallbackSystem = 0);
    // A colour as an OfficeArt value: a system colour by its legacy index,
    // any other resolved to RGB.
    static uint32_t ColorToColorValue(const IWorkbookColors* workbook, int32_t fallbackSystem,
                                      const TDrawingColor& color);
    void SetColor(const IWorkbookColors* workbook, uint16_t id, const TDrawingColor& color, int32_t fallbackSystem = 0)
    {
        SetNumber(id, ColorToColorValue(workbook, fallbackSystem, color));
    }
    // A flag of a group that counts as true without its use bit: only a
    // change is written.
    void SetBoolOption(bool value, uint16_t group, int32_t bit);
    // One opacity byte per fillShadeColors element (not stored in the file).
    const TBytes& GetStopAlphas() const { return stopAlphas_; }

    // A fill and a line given in DrawingML form, answered in place of the
    // converted properties; nil when not given.
    const IShapeFill& GetFillCache() const { return fillCache_; }
    void SetFillCache(IShapeFill fill) { fillCache_ = std::move(fill); }
    const IShapeLine& GetLineCache() const { return lineCache_; }
    void SetLineCache(IShapeLine line) { lineCache_ = std::move(line); }

protected:
    // A copy keeps the picture default, the click hyperlink and copies of
    // the DrawingML fill and line.
    void AfterCopy(const TEscherRecord& source, TEscherCopyContext& context) override;

private:
    // A question to the client data's OBJ; false without one.
    bool ObjSays(bool (TObjRecord::*query)() const) const;
    void SetGradient(const IWorkbookColors* workbook, const TGradientFill& gradient, int32_t fallbackSystem);
    // Set: value and use bit; cleared: value bit off, use bit on (given).
    void SetGivenBit(uint16_t group, uint32_t bit, bool value);
    // Value and use bit both set or both cleared.
    void SetBothBits(uint16_t group, uint32_t bits, bool value);
    // Rebuilds the body and header from the table.
    void Sync();
    void Decode();
    // A kept picture fill follows the entry its property names.
    void FollowFillBlip(uint16_t id, int32_t blipIndex);

    TShapeOptions options_;
    std::optional<bool> hasBlipRef_;
    TDrawingHyperlink clickHyperlink_;
    IShapeFill fillCache_;
    IShapeLine lineCache_;
    IShapeGeom geomCache_;
    TBytes stopAlphas_;
    std::shared_ptr<TBodyPr> bodyProperties_;
    TDrawingHyperlink hoverHyperlink_;
    IShapeEffects effectsCache_;
    std::u16string effectXml_;
    std::u16string listStyleXml_;
    std::unique_ptr<TBlipTransformList> blipTransforms_;
    std::u16string title_;
    bool decoded_ = false;
    bool unread_ = false;
    // The body is options_.Encode(), as Sync last wrote it.
    bool encoded_ = false;
};

// The shape's OPT record, or nil.
TEscherOPTRecord* OptRecordOf(const TEscherRecord* shapeContainer);

} // namespace zv
