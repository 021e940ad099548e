/*
 * Keeps a drawing object's properties as typed values under OfficeArt ids, with a static table
 * that gives an id its value type and name. The list holds its values in a vector of optional
 * slots, and a map from id to slot finds them; the two must change together, which SetValue and
 * Remove see to. Typed getters go through Find and fall back to the caller's default, while typed
 * setters turn their argument into a number or byte array and end in SetValue or Remove. Booleans
 * take one step more: the table decides which group id holds a flag and at which bit. The shape
 * hyperlink and the stop opacities live beside the slots, so neither counts as a key.
 */
#include "drawingmodel/shapes/ShapeOptionList.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/ZuraVezException.h"
#include "model/HyperLinks.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// One table entry. The type does more than describe: the Option setters check against it, and runs
// of consecutive Bool ids define the flag groups, so adding, removing or retyping a Bool row can
// move the bits of its neighbours.
struct TOptionRow {
    TShapeOption Id;
    TShapeOptionType Type;
    std::u16string_view Name;
};

using T = TShapeOptionType;

// Every named OfficeArt property with the type of its value, by id.
constexpr TOptionRow kOptionRows[] = {
    {0, T::Unknown, u"None"}, {4, T::Fixed, u"Rotation"}, {119, T::Bool, u"LockRotation"},
    {120, T::Bool, u"fLockAspectRatio"}, {121, T::Bool, u"fLockPosition"}, {122, T::Bool, u"fLockAgainstSelect"},
    {123, T::Bool, u"fLockCropping"}, {124, T::Bool, u"fLockVertices"}, {125, T::Bool, u"fLockText"},
    {126, T::Bool, u"fLockAdjustHandles"}, {127, T::Bool, u"fLockAgainstGrouping"}, {128, T::Integer, u"lTxid"},
    {129, T::Integer, u"dxTextLeft"}, {130, T::Integer, u"dyTextTop"}, {131, T::Integer, u"dxTextRight"},
    {132, T::Integer, u"dyTextBottom"}, {133, T::Integer, u"WrapText"}, {134, T::Integer, u"scaleText"},
    {135, T::Integer, u"anchorText"}, {136, T::Integer, u"txflTextFlow"}, {137, T::Integer, u"cdirFont"},
    {138, T::Unsigned, u"hspNext"}, {139, T::Integer, u"txdir"}, {187, T::Bool, u"fSelectText"},
    {188, T::Bool, u"fAutoTextMargin"}, {189, T::Bool, u"fRotateText"}, {190, T::Bool, u"fFitShapeToText"},
    {191, T::Bool, u"fFitTextToShape"}, {192, T::String, u"gtextUNICODE"}, {193, T::String, u"gtextRTF"},
    {194, T::Unsigned, u"gtextAlign"}, {195, T::Fixed, u"gtextSize"}, {196, T::Fixed, u"gtextSpacing"},
    {197, T::String, u"gtextFont"}, {240, T::Bool, u"gtextFReverseRows"}, {241, T::Bool, u"fGtext"},
    {242, T::Bool, u"gtextFVertical"}, {243, T::Bool, u"gtextFKern"}, {244, T::Bool, u"gtextFTight"},
    {245, T::Bool, u"gtextFStretch"}, {246, T::Bool, u"gtextFShrinkFit"}, {247, T::Bool, u"gtextFBestFit"},
    {248, T::Bool, u"gtextFNormalize"}, {249, T::Bool, u"gtextFDxMeasure"}, {250, T::Bool, u"gtextFBold"},
    {251, T::Bool, u"gtextFItalic"}, {252, T::Bool, u"gtextFUnderline"}, {253, T::Bool, u"gtextFShadow"},
    {254, T::Bool, u"gtextFSmallcaps"}, {255, T::Bool, u"gtextFStrikethrough"}, {256, T::Fixed, u"cropFromTop"},
    {257, T::Fixed, u"cropFromBottom"}, {258, T::Fixed, u"cropFromLeft"}, {259, T::Fixed, u"cropFromRight"},
    {260, T::Image, u"pib"}, {261, T::String, u"pibName"}, {262, T::Integer, u"pibFlags"},
    {263, T::Unsigned, u"pictureTransparent"}, {264, T::Integer, u"pictureContrast"},
    {265, T::Integer, u"pictureBrightness"}, {266, T::Integer, u"pictureGamma"}, {267, T::Integer, u"pictureId"},
    {268, T::Unsigned, u"pictureDblCrMod"}, {272, T::String, u"pibPrintName"}, {273, T::Unsigned, u"pibPrintFlags"},
    {316, T::Bool, u"fNoHitTestPicture"}, {317, T::Bool, u"pictureGray"}, {318, T::Bool, u"pictureBiLevel"},
    {319, T::Bool, u"pictureActive"}, {320, T::Integer, u"geoLeft"}, {321, T::Integer, u"geoTop"},
    {322, T::Integer, u"geoRight"}, {323, T::Integer, u"geoBottom"}, {324, T::Integer, u"shapePath"},
    {325, T::Bytes, u"pVertices"}, {326, T::Bytes, u"pSegmentInfo"}, {327, T::Integer, u"adjustValue"},
    {328, T::Integer, u"adjust2Value"}, {329, T::Integer, u"adjust3Value"}, {330, T::Integer, u"adjust4Value"},
    {331, T::Integer, u"adjust5Value"}, {332, T::Integer, u"adjust6Value"}, {333, T::Integer, u"adjust7Value"},
    {334, T::Integer, u"adjust8Value"}, {335, T::Integer, u"adjust9Value"}, {336, T::Integer, u"adjust10Value"},
    {337, T::Bytes, u"pConnectionSites"}, {338, T::Bytes, u"pConnectionSitesDir"}, {339, T::Integer, u"xLimo"},
    {340, T::Integer, u"yLimo"}, {341, T::Bytes, u"pAdjustHandles"}, {342, T::Bytes, u"pGuides"},
    {343, T::Bytes, u"pInscribe"}, {378, T::Bool, u"fShadowOK"}, {379, T::Bool, u"f3DOK"}, {380, T::Bool, u"fLineOK"},
    {381, T::Bool, u"fGtextOK"}, {382, T::Bool, u"fFillShadeShapeOK"}, {383, T::Bool, u"fFillOK"},
    {384, T::Unsigned, u"fillType"}, {385, T::Unsigned, u"fillColor"}, {386, T::Fixed, u"fillOpacity"},
    {387, T::Unsigned, u"fillBackColor"}, {388, T::Fixed, u"fillBackOpacity"}, {389, T::Unsigned, u"fillCrMod"},
    {390, T::Image, u"fillBlip"}, {391, T::String, u"fillBlipName"}, {392, T::Unsigned, u"fillBlipFlags"},
    {393, T::Integer, u"fillWidth"}, {394, T::Integer, u"fillHeight"}, {395, T::Fixed, u"fillAngle"},
    {396, T::Integer, u"fillFocus"}, {397, T::Fixed, u"fillToLeft"}, {398, T::Fixed, u"fillToTop"},
    {399, T::Fixed, u"fillToRight"}, {400, T::Fixed, u"fillToBottom"}, {401, T::Integer, u"fillRectLeft"},
    {402, T::Integer, u"fillRectTop"}, {403, T::Integer, u"fillRectRight"}, {404, T::Integer, u"fillRectBottom"},
    {405, T::Unsigned, u"fillDztype"}, {406, T::Integer, u"fillShadePreset"}, {407, T::Bytes, u"fillShadeColors"},
    {408, T::Fixed, u"fillOriginX"}, {409, T::Fixed, u"fillOriginY"}, {410, T::Fixed, u"fillShapeOriginX"},
    {411, T::Fixed, u"fillShapeOriginY"}, {412, T::Unsigned, u"fillShadeType"}, {443, T::Bool, u"fFilled"},
    {444, T::Bool, u"fHitTestFill"}, {445, T::Bool, u"fillShape"}, {446, T::Bool, u"fillUseRect"},
    {447, T::Bool, u"fNoFillHitTest"}, {448, T::Unsigned, u"lineColor"}, {449, T::Integer, u"lineOpacity"},
    {450, T::Unsigned, u"lineBackColor"}, {451, T::Unsigned, u"lineCrMod"}, {452, T::Unsigned, u"lineType"},
    {453, T::Image, u"lineFillBlip"}, {454, T::String, u"lineFillBlipName"}, {455, T::Unsigned, u"lineFillBlipFlags"},
    {456, T::Integer, u"lineFillWidth"}, {457, T::Integer, u"lineFillHeight"}, {458, T::Unsigned, u"lineFillDztype"},
    {459, T::Integer, u"lineWidth"}, {460, T::Fixed, u"lineMiterLimit"}, {461, T::Unsigned, u"lineStyle"},
    {462, T::Unsigned, u"lineDashing"}, {463, T::Bytes, u"lineDashStyle"}, {464, T::Unsigned, u"lineStartArrowhead"},
    {465, T::Unsigned, u"lineEndArrowhead"}, {466, T::Unsigned, u"lineStartArrowWidth"},
    {467, T::Unsigned, u"lineStartArrowLength"}, {468, T::Unsigned, u"lineEndArrowWidth"},
    {469, T::Unsigned, u"lineEndArrowLength"}, {470, T::Unsigned, u"lineJoinStyle"},
    {471, T::Unsigned, u"lineEndCapStyle"}, {473, T::Unsigned, u"lineColorExt"}, {505, T::Unknown, u"fInsetPen"},
    {506, T::Unknown, u"fInsetPenOK"}, {507, T::Bool, u"fArrowheadsOK"}, {508, T::Bool, u"fLine"},
    {509, T::Bool, u"fHitTestLine"}, {510, T::Bool, u"lineFillShape"}, {511, T::Bool, u"fNoLineDrawDash"},
    {512, T::Unsigned, u"shadowType"}, {513, T::Unsigned, u"shadowColor"}, {514, T::Unsigned, u"shadowHighlight"},
    {515, T::Unsigned, u"shadowCrMod"}, {516, T::Fixed, u"shadowOpacity"}, {517, T::Integer, u"shadowOffsetX"},
    {518, T::Integer, u"shadowOffsetY"}, {519, T::Integer, u"shadowSecondOffsetX"},
    {520, T::Integer, u"shadowSecondOffsetY"}, {521, T::Fixed, u"shadowScaleXToX"},
    {522, T::Fixed, u"shadowScaleYToX"}, {523, T::Fixed, u"shadowScaleXToY"}, {524, T::Fixed, u"shadowScaleYToY"},
    {525, T::Fixed, u"shadowPerspectiveX"}, {526, T::Fixed, u"shadowPerspectiveY"},
    {527, T::Unsigned, u"shadowWeight"}, {528, T::Fixed, u"shadowOriginX"}, {529, T::Fixed, u"shadowOriginY"},
    {574, T::Bool, u"fShadow"}, {575, T::Bool, u"fshadowObscured"}, {576, T::Unsigned, u"perspectiveType"},
    {577, T::Integer, u"perspectiveOffsetX"}, {578, T::Integer, u"perspectiveOffsetY"},
    {579, T::Fixed, u"perspectiveScaleXToX"}, {580, T::Fixed, u"perspectiveScaleYToX"},
    {581, T::Fixed, u"perspectiveScaleXToY"}, {582, T::Fixed, u"perspectiveScaleYToY"},
    {583, T::Fixed, u"perspectivePerspectiveX"}, {584, T::Fixed, u"perspectivePerspectiveY"},
    {585, T::Unsigned, u"perspectiveWeight"}, {586, T::Fixed, u"perspectiveOriginX"},
    {587, T::Fixed, u"perspectiveOriginY"}, {639, T::Bool, u"fPerspective"}, {640, T::Fixed, u"c3DSpecularAmt"},
    {641, T::Fixed, u"c3DDiffuseAmt"}, {642, T::Fixed, u"c3DShininess"}, {643, T::Integer, u"c3DEdgeThickness"},
    {644, T::Integer, u"c3DExtrudeForward"}, {645, T::Integer, u"c3DExtrudeBackward"},
    {646, T::Unsigned, u"c3DExtrudePlane"}, {647, T::Unsigned, u"c3DExtrusionColor"}, {648, T::Unsigned, u"c3DCrMod"},
    {700, T::Bool, u"f3D"}, {701, T::Bool, u"fc3DMetallic"}, {702, T::Bool, u"fc3DUseExtrusionColor"},
    {703, T::Bool, u"fc3DLightFace"}, {704, T::Fixed, u"c3DYRotationAngle"}, {705, T::Fixed, u"c3DXRotationAngle"},
    {706, T::Fixed, u"c3DRotationAxisX"}, {707, T::Fixed, u"c3DRotationAxisY"}, {708, T::Fixed, u"c3DRotationAxisZ"},
    {709, T::Fixed, u"c3DRotationAngle"}, {710, T::Fixed, u"c3DRotationCenterX"},
    {711, T::Fixed, u"c3DRotationCenterY"}, {712, T::Fixed, u"c3DRotationCenterZ"},
    {713, T::Unsigned, u"c3DRenderMode"}, {714, T::Fixed, u"c3DTolerance"}, {715, T::Fixed, u"c3DXViewpoint"},
    {716, T::Fixed, u"c3DYViewpoint"}, {717, T::Fixed, u"c3DZViewpoint"}, {718, T::Fixed, u"c3DOriginX"},
    {719, T::Fixed, u"c3DOriginY"}, {720, T::Fixed, u"c3DSkewAngle"}, {721, T::Integer, u"c3DSkewAmount"},
    {722, T::Fixed, u"c3DAmbientIntensity"}, {723, T::Fixed, u"c3DKeyX"}, {724, T::Fixed, u"c3DKeyY"},
    {725, T::Fixed, u"c3DKeyZ"}, {726, T::Fixed, u"c3DKeyIntensity"}, {727, T::Fixed, u"c3DFillX"},
    {728, T::Fixed, u"c3DFillY"}, {729, T::Fixed, u"c3DFillZ"}, {730, T::Fixed, u"c3DFillIntensity"},
    {763, T::Bool, u"fc3DConstrainRotation"}, {764, T::Bool, u"fc3DRotationCenterAuto"},
    {765, T::Bool, u"fc3DParallel"}, {766, T::Bool, u"fc3DKeyHarsh"}, {767, T::Bool, u"fc3DFillHarsh"},
    {769, T::Unsigned, u"hspMaster"}, {771, T::Unsigned, u"cxstyle"}, {772, T::Unsigned, u"bWMode"},
    {773, T::Unsigned, u"bWModePureBW"}, {774, T::Unsigned, u"bWModeBW"}, {780, T::String, u"wzEquationXML"},
    {826, T::Bool, u"fOleIcon"}, {827, T::Bool, u"fPreferRelativeResize"}, {828, T::Bool, u"fLockShapeType"},
    {829, T::Bool, u"fInitiator"}, {830, T::Bool, u"fDeleteAttachedObject"}, {831, T::Bool, u"fBackground"},
    {832, T::Integer, u"spcot"}, {833, T::Integer, u"dxyCalloutGap"}, {834, T::Unsigned, u"spcoa"},
    {835, T::Unsigned, u"spcod"}, {836, T::Integer, u"dxyCalloutDropSpecified"},
    {837, T::Integer, u"dxyCalloutLengthSpecified"}, {889, T::Bool, u"fCallout"},
    {890, T::Bool, u"fCalloutAccentBar"}, {891, T::Bool, u"fCalloutTextBorder"}, {892, T::Bool, u"fCalloutMinusX"},
    {893, T::Bool, u"fCalloutMinusY"}, {894, T::Bool, u"fCalloutDropAuto"},
    {895, T::Bool, u"fCalloutLengthSpecified"}, {896, T::String, u"wzName"}, {897, T::String, u"wzDescription"},
    {898, T::Hyperlink, u"pihlShape"}, {899, T::Bytes, u"pWrapPolygonVertices"}, {900, T::Integer, u"dxWrapDistLeft"},
    {901, T::Integer, u"dyWrapDistTop"}, {902, T::Integer, u"dxWrapDistRight"},
    {903, T::Integer, u"dyWrapDistBottom"}, {904, T::Unsigned, u"lidRegroup"}, {909, T::String, u"hyperlinkHint"},
    {928, T::Bytes, u"tableRowProperties"}, {937, T::Bytes, u"xlsxShapeDefinition"}, {944, T::Bool, u"fLayoutInCell"},
    {945, T::Bool, u"fIsBullet"}, {946, T::Bool, u"fStandardHR"}, {947, T::Bool, u"fNoshadeHR"},
    {948, T::Bool, u"fHorizRule"}, {949, T::Bool, u"fUserDrawn"}, {950, T::Bool, u"fAllowOverlap"},
    {951, T::Bool, u"fReallyHidden"}, {952, T::Bool, u"fScriptAnchor"}, {953, T::Bool, u"fEditedWrap"},
    {954, T::Bool, u"fBehindDocument"}, {955, T::Bool, u"fOnDblClickNotify"}, {956, T::Bool, u"fIsButton"},
    {957, T::Bool, u"fOneD"}, {958, T::Bool, u"fHidden"}, {959, T::Bool, u"fPrint"},
    {1284, T::Bytes, u"pRelationTbl"}, {1288, T::Bytes, u"dgmConstrainBounds"},
    {1359, T::Bytes, u"lineLeftDashStyle"}, {1423, T::Bytes, u"lineTopDashStyle"},
    {1487, T::Bytes, u"lineRightDashStyle"}, {1551, T::Bytes, u"lineBottomDashStyle"},
};

// Nullptr for an id without a row. The pointers lead into the constant table, so they stay valid
// for the whole run of the program.
const TOptionRow* FindRow(TShapeOption id)
{
    // Built once, on the first lookup. FindBoolGroup looks up ids repeatedly for a single flag, so
    // a scan of the table each time would be costly.
    static const std::unordered_map<TShapeOption, const TOptionRow*> byId = [] {
        std::unordered_map<TShapeOption, const TOptionRow*> map;
        for (const TOptionRow& row : kOptionRows)
            map.emplace(row.Id, &row);
        // If an id were listed twice, emplace would keep the first row.
        return map;
    }();
    const auto it = byId.find(id);
    return it == byId.end() ? nullptr : it->second;
}

// This id and the next choose a string encoding of their own; any other id falls to UTF-16LE in
// both the encoder and the decoder, which must agree.
constexpr TShapeOption kGtextRtf = 193;
constexpr TShapeOption kEquationXml = 780;
// The one id for which the list consults its separately stored hyperlink before the slots.
constexpr TShapeOption kShapeHyperlink = 898;

// Supplies the wording of the kind mismatch error; a kind without a case of its own reads as
// Empty.
std::u16string_view KindName(TShapeOptionValueKind kind)
{
    switch (kind) {
    case TShapeOptionValueKind::Number: return u"Number";
    case TShapeOptionValueKind::ByteArray: return u"ByteArray";
    case TShapeOptionValueKind::ImageByteArray: return u"ImageByteArray";
    default: return u"Empty";
    }
}

// GetBytes returns a reference, so the empty answer needs an object that outlives the call.
const TBytes& NoBytes()
{
    static const TBytes none;
    return none;
}

} // namespace

// Unknown has two sources: an id missing from the table, and a row that carries that type itself,
// such as 0 or 505. The type alone therefore does not tell whether an id is listed.
TShapeOptionType GetShapeOptionType(TShapeOption id)
{
    const TOptionRow* row = FindRow(id);
    return row ? row->Type : TShapeOptionType::Unknown;
}

std::u16string_view GetShapeOptionName(TShapeOption id)
{
    const TOptionRow* row = FindRow(id);
    return row ? row->Name : std::u16string_view();
}

// Walks upward while both the current id and the next are Bool, counting the steps as the bit. For
// 958 the next id 959 is Bool and 960 has no row, so the group is 959 and the bit 1; for 508 the
// walk ends at 511 with bit 3. The longest runs in the table have 16 ids (240 to 255 and 944 to
// 959), which just fills bits 0 to 15.
void FindBoolGroup(TShapeOption member, TShapeOption& group, int32_t& bit)
{
    group = member;
    bit = 0;
    // The test of the current id matters for an id that is not Bool but stands right before a run:
    // 506 is Unknown and 507 is Bool, and without it 506 would be drawn into the group of 511.
    while (GetShapeOptionType(group + 1) == TShapeOptionType::Bool && GetShapeOptionType(group) == TShapeOptionType::Bool) {
        ++group;
        ++bit;
    }
}

// The NUL is added before encoding, so it takes the width of the encoding. The text "A" becomes 41
// 00 for ids 193 and 780, and 41 00 00 00 for the others (bytes in hex).
TBytes EncodeShapeOptionString(TShapeOption id, std::u16string_view text)
{
    std::u16string withNul(text);
    withNul.push_back(u'\0');
    TBytes bytes;
    if (id == kGtextRtf) {
        // One byte per UTF-16 unit, of which only the low eight bits are kept.
        for (char16_t c : withNul)
            bytes.push_back(static_cast<uint8_t>(c));
    } else if (id == kEquationXml) {
        const std::string utf8 = Utf16ToUtf8(withNul);
        bytes.assign(utf8.begin(), utf8.end());
    } else {
        // Low byte first, written out by hand so that the result does not depend on the byte order
        // of the machine.
        for (char16_t c : withNul) {
            bytes.push_back(static_cast<uint8_t>(c & 0xFF));
            bytes.push_back(static_cast<uint8_t>(c >> 8));
        }
    }
    return bytes;
}

std::u16string DecodeShapeOptionString(TShapeOption id, const TBytes& bytes)
{
    std::u16string text;
    if (id == kGtextRtf) {
        // Each byte widens to one character, the reverse of the encoder's narrowing.
        text.assign(bytes.begin(), bytes.end());
    } else if (id == kEquationXml) {
        text = Utf8ToUtf16(std::string(bytes.begin(), bytes.end()));
    } else {
        // The bound i + 1 leaves out a last odd byte and also copes with an empty array, where
        // size() - 1 would wrap around.
        for (size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    }
    // Takes off every trailing NUL, however many were stored; a NUL inside the text stays.
    while (!text.empty() && text.back() == u'\0')
        text.pop_back();
    return text;
}

// The upper 16 bits are the signed whole part and the lower 16 an unsigned fraction that is always
// added. So -98304, or FFFE8000 in hex, gives -2 + 0.5 = -1.5.
double FixedToDouble(int64_t value)
{
    const auto low = static_cast<uint32_t>(value);
    return static_cast<int16_t>(low >> 16) + (low & 0xFFFF) / 65536.0;
}

// Splits the value as FixedToDouble joins it. Fractions finer than 1/65536 are cut, not rounded,
// and only whole parts from -32768 to 32767 read back unchanged. NaN and infinities become 0.
int64_t DoubleToFixed(double value)
{
    if (!std::isfinite(value))
        return 0;
    // Far outside 16.16 anyway; keeps the conversion defined.
    value = std::clamp(value, -2147483648.0, 2147483647.0);
    // Floor rather than truncation keeps the fraction non-negative for negative values: -1.5
    // splits into -2 and 0.5, giving -131072 + 32768 = -98304.
    const double whole = std::floor(value);
    return static_cast<int64_t>(whole) * 65536 + (static_cast<int64_t>((value - whole) * 65536) & 0xFFFF);
}

// --- TShapeOptionValue ------------------------------------------------------------------

TShapeOptionValue TShapeOptionValue::FromNumber(int64_t number)
{
    TShapeOptionValue v;
    v.kind_ = TShapeOptionValueKind::Number;
    v.number_ = number;
    return v;
}

// The kind remains Number and only the flag tells an index apart, so the numeric getters of the
// list return the index as a plain number. Storing a new number with SetInt64 replaces the whole
// value and with it the flag.
TShapeOptionValue TShapeOptionValue::FromImageIndex(int64_t index)
{
    TShapeOptionValue v = FromNumber(index);
    v.isImageIndex_ = true;
    return v;
}

TShapeOptionValue TShapeOptionValue::FromBytes(TBytes bytes) { return FromData(std::move(bytes), false); }

// The array is held as shared and const, so copying a value is cheap and no copy can alter the
// bytes of another. Both byte-array kinds are made here, which is why a value of either kind has a
// non-null array.
TShapeOptionValue TShapeOptionValue::FromData(TBytes bytes, bool isImage)
{
    TShapeOptionValue v;
    v.kind_ = isImage ? TShapeOptionValueKind::ImageByteArray : TShapeOptionValueKind::ByteArray;
    v.bytes_ = std::make_shared<const TBytes>(std::move(bytes));
    return v;
}

// The error names the kind held first and the kind asked for second.
void TShapeOptionValue::CheckKind(TShapeOptionValueKind kind) const
{
    if (kind_ != kind)
        RaiseZuraVezError(ZvErr::IncompatibleTypes, {KindName(kind_), KindName(kind)});
}

// Raises for any kind but Number. The list's getters test IsNumber first, so for them a value of
// another kind yields the default instead of an error.
int64_t TShapeOptionValue::GetNumber() const
{
    CheckKind(TShapeOptionValueKind::Number);
    return number_;
}

// Does not raise for other kinds, unlike GetNumber. The reference is into the shared array and
// lasts only as long as some value still holds that array.
const TBytes& TShapeOptionValue::GetBytes() const
{
    const bool bytes = kind_ == TShapeOptionValueKind::ByteArray || kind_ == TShapeOptionValueKind::ImageByteArray;
    return bytes && bytes_ ? *bytes_ : NoBytes();
}

TDrawingHyperlink TShapeOptionValue::GetHyperlink() const
{
    // Must come before the array is dereferenced: an Empty or Number value has none. It also turns
    // away image byte arrays.
    CheckKind(TShapeOptionValueKind::ByteArray);
    return FromHyperLink(DecodeHyperLinkObject(TByteSpan(bytes_->data(), bytes_->size())));
}

bool TShapeOptionValue::Equals(const TShapeOptionValue& other) const
{
    if (IsEmpty() || kind_ != other.kind_)
        return false;
    // Arrays compare by pointer, not by content. A copied value equals its source because both
    // share the array, while two arrays built from the same bytes do not. The image index flag
    // takes no part.
    return IsNumber() ? number_ == other.number_ : bytes_ == other.bytes_;
}

// --- TShapeOptionList -------------------------------------------------------------------

IShapeOptionList NewShapeOptionList() { return std::make_shared<TShapeOptionList>(); }

// The pointer leads into the slot vector and must not be used after an insertion, which can
// reallocate the vector, or after the removal of that id.
const TShapeOptionValue* TShapeOptionList::Find(TShapeOption id) const
{
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &slots_[it->second]->second;
}

// An id already present keeps its slot and so its place in the key order. A new id takes the
// lowest free slot, and the vector grows only when there is none.
void TShapeOptionList::SetValue(TShapeOption id, const TShapeOptionValue& value)
{
    if (const auto it = index_.find(id); it != index_.end()) {
        slots_[it->second]->second = value;
        return;
    }
    const auto free = std::find_if(slots_.begin(), slots_.end(), [](const auto& s) { return !s.has_value(); });
    const size_t slot = free == slots_.end() ? slots_.size() : static_cast<size_t>(free - slots_.begin());
    if (slot == slots_.size())
        slots_.emplace_back();
    slots_[slot].emplace(id, value);
    index_[id] = slot;
}

void TShapeOptionList::Remove(TShapeOption id)
{
    const auto it = index_.find(id);
    if (it == index_.end())
        return;
    // The slot is emptied, not erased from the vector: erasing would shift the later slots and
    // make their positions in the map wrong.
    slots_[it->second].reset();
    index_.erase(it);
}

// A value that is present but not a number also answers the default.
int64_t TShapeOptionList::GetInt64(TShapeOption id, int64_t def) const
{
    const TShapeOptionValue* v = Find(id);
    return v && v->IsNumber() ? v->GetNumber() : def;
}

// Storing only what differs from the default means that a later read has to pass the same default
// to get the value back.
void TShapeOptionList::SetInt64(TShapeOption id, int64_t def, int64_t value)
{
    if (value == def)
        Remove(id);
    else
        SetValue(id, TShapeOptionValue::FromNumber(value));
}

// The low 32 bits are read as signed, then widened: a stored 4294967295 comes back as -1. The
// default goes through the same cut.
int64_t TShapeOptionList::GetLong(TShapeOption id, int64_t def) const
{
    return static_cast<int32_t>(static_cast<uint32_t>(GetInt64(id, def)));
}

int32_t TShapeOptionList::GetInt(TShapeOption id, int32_t def) const
{
    return static_cast<int32_t>(static_cast<uint32_t>(GetInt64(id, def)));
}

uint32_t TShapeOptionList::GetUInt(TShapeOption id, uint32_t def) const
{
    // Keeps the low 32 bits, so a stored -1 reads as 4294967295.
    return static_cast<uint32_t>(GetInt64(id, def));
}

// The default is returned as given, without a round trip through fixed point.
double TShapeOptionList::GetFixed(TShapeOption id, double def) const
{
    const TShapeOptionValue* v = Find(id);
    return v && v->IsNumber() ? FixedToDouble(v->GetNumber()) : def;
}

// The comparison with the default is made on the converted numbers. With a default of 0, a value
// of 0.00001 converts to 0 (0.65536 cut down) and removes the id.
void TShapeOptionList::SetFixed(TShapeOption id, double def, double value)
{
    SetInt64(id, DoubleToFixed(def), DoubleToFixed(value));
}

// Takes the group id and bit as FindBoolGroup gives them. The upper half of the number says which
// flags were set at all, so a flag nobody set answers the default even when other flags of its
// group are present.
bool TShapeOptionList::GetBoolBit(TShapeOption group, bool def, int32_t bit) const
{
    const TShapeOptionValue* v = Find(group);
    if (!v || !v->IsNumber() || bit < 0 || bit > 15)
        return def;
    const int64_t n = v->GetNumber();
    // For bit 1 the use bit is 17: 131074 (20002 in hex) reads true, 131072 reads false, and 2
    // alone reads as the default.
    return (n & (int64_t{1} << (bit + 16))) ? (n & (int64_t{1} << bit)) != 0 : def;
}

// Changes one flag and leaves the others of the group as they are. The id stays present for false
// too, because the use bit records an explicit false that differs from an absent flag.
void TShapeOptionList::SetBoolBit(TShapeOption group, bool value, int32_t bit)
{
    if (bit < 0 || bit > 15)
        return;
    const TShapeOptionValue* v = Find(group);
    // A group that is absent, or that holds something other than a number, starts with no flag in
    // use.
    int64_t n = v && v->IsNumber() ? v->GetNumber() : 0;
    n |= int64_t{1} << (bit + 16);
    if (value)
        n |= int64_t{1} << bit;
    else
        n = static_cast<uint32_t>(n & ~(int64_t{1} << bit));
    // The new number is complete before this call, since the value found above may be overwritten
    // by it.
    SetValue(group, TShapeOptionValue::FromNumber(n));
}

// Takes the id of the flag itself; GetBoolBit takes the id of the group. For 958 this reads bit 1
// of the number stored under 959.
bool TShapeOptionList::GetBool(TShapeOption member, bool def) const
{
    TShapeOption group = 0;
    int32_t bit = 0;
    FindBoolGroup(member, group, bit);
    return GetBoolBit(group, def, bit);
}

// Nothing is stored under the member's own id unless it is the last of its run, so a later lookup
// or removal has to name the group.
void TShapeOptionList::SetBool(TShapeOption member, bool value)
{
    TShapeOption group = 0;
    int32_t bit = 0;
    FindBoolGroup(member, group, bit);
    SetBoolBit(group, value, bit);
}

// An empty text leaves nothing behind, so GetString afterwards answers its default, which need not
// be empty.
void TShapeOptionList::SetString(TShapeOption id, std::u16string_view text)
{
    if (text.empty())
        Remove(id);
    else
        SetValue(id, TShapeOptionValue::FromBytes(EncodeShapeOptionString(id, text)));
}

std::u16string TShapeOptionList::GetString(TShapeOption id, std::u16string_view def) const
{
    const TShapeOptionValue* v = Find(id);
    return v && v->IsByteArray() ? DecodeShapeOptionString(id, v->GetBytes()) : std::u16string(def);
}

void TShapeOptionList::SetBytes(TShapeOption id, TBytes bytes, bool isImage)
{
    if (bytes.empty())
        Remove(id);
    else
        SetValue(id, TShapeOptionValue::FromData(std::move(bytes), isImage));
}

TBytes TShapeOptionList::GetBytes(TShapeOption id) const
{
    const TShapeOptionValue* v = Find(id);
    return v && v->IsByteArray() ? v->GetBytes() : TBytes();
}

// A ByteArray is decoded anew on each call, and a damaged one raises instead of giving the
// default.
TDrawingHyperlink TShapeOptionList::GetHyperlink(TShapeOption id, const TDrawingHyperlink& def) const
{
    // A link set here answers, also one with only a tooltip or an action.
    if (id == kShapeHyperlink && !(ownHyperlink_ == TDrawingHyperlink()))
        return ownHyperlink_;
    const TShapeOptionValue* v = Find(id);
    return v && v->IsByteArray() ? v->GetHyperlink() : def;
}

// The list holds only the index of a sheet picture; the caller supplies the function that fetches
// the bytes.
TBytes TShapeOptionList::GetImageBytes(const TPictureBytes& picture, TShapeOption id) const
{
    const TShapeOptionValue* v = Find(id);
    if (!v)
        return {};
    if (v->IsByteArray())
        return v->GetBytes();
    // The flag is required because a plain number under the id is not a picture index. Indexes
    // start at 1, and the test of the function matters because calling an empty std::function
    // throws.
    if (v->IsNumber() && v->IsImageIndex() && v->GetNumber() >= 1 && picture)
        return picture(v->GetNumber());
    return {};
}

// Called before anything is written, so a refused setter leaves the list unchanged. For an id
// without a row the name in the error is empty.
void TShapeOptionList::CheckType(TShapeOption id, TShapeOptionType type) const
{
    if (GetShapeOptionType(id) != type)
        RaiseZuraVezError(ZvErr::InvalidShapeOptionType, {GetShapeOptionName(id)});
}

void TShapeOptionList::SetOptionNumber(TShapeOption id, double value)
{
    const TShapeOptionType type = GetShapeOptionType(id);
    if (type == TShapeOptionType::Fixed) {
        // The default of 0 makes a value that converts to 0 remove the id, as it does for whole
        // numbers below.
        SetFixed(id, 0.0, value);
        return;
    }
    if (type != TShapeOptionType::Integer && type != TShapeOptionType::Unsigned)
        RaiseZuraVezError(ZvErr::InvalidShapeOptionType, {GetShapeOptionName(id)});
    // The clamp stays inside the range of int64_t, where the cast is defined. Fractions are cut
    // toward zero, so 2.9 stores 2 and -0.5 removes the id; NaN and infinities count as 0 and
    // remove it too.
    const double whole = std::isfinite(value) ? std::trunc(std::clamp(value, -9.2e18, 9.2e18)) : 0.0;
    SetInt64(id, 0, static_cast<int64_t>(whole));
}

void TShapeOptionList::SetOptionBool(TShapeOption id, bool value)
{
    // The check is on the flag's own id. Without it SetBool would treat an id of another type as
    // its own group and write flag bits into its number.
    CheckType(id, TShapeOptionType::Bool);
    SetBool(id, value);
}

// The id serves only for the type check: the link goes to the separate field, not to a slot. Count
// and GetKeys therefore do not show it, and Remove does not clear it.
void TShapeOptionList::SetOptionHyperlink(TShapeOption id, const TDrawingHyperlink& link)
{
    CheckType(id, TShapeOptionType::Hyperlink);
    SetHyperlink(link);
}

void TShapeOptionList::SetOptionString(TShapeOption id, std::u16string_view text)
{
    CheckType(id, TShapeOptionType::String);
    SetString(id, text);
}

void TShapeOptionList::SetOptionImage(TShapeOption id, TBytes bytes)
{
    CheckType(id, TShapeOptionType::Image);
    SetBytes(id, std::move(bytes), true);
}

void TShapeOptionList::SetOptionBytes(TShapeOption id, TBytes bytes)
{
    CheckType(id, TShapeOptionType::Bytes);
    SetBytes(id, std::move(bytes), false);
}

// With 385, 448 and 459 set in that order, 448 removed and 4 then added, the keys are 385, 4, 459.
std::vector<TShapeOption> TShapeOptionList::GetKeys() const
{
    std::vector<TShapeOption> keys;
    keys.reserve(index_.size());
    for (const auto& slot : slots_)
        if (slot)
            keys.push_back(slot->first);
    return keys;
}

// Returns a copy, which unlike the pointer from Find stays usable after the list changes.
TShapeOptionValue TShapeOptionList::TryGetValue(TShapeOption id) const
{
    const TShapeOptionValue* v = Find(id);
    return v ? *v : TShapeOptionValue::Empty();
}

IShapeOptionList TShapeOptionList::Clone() const
{
    IShapeOptionList copy = NewShapeOptionList();
    // Inserting the values one by one closes the gaps left by removals but keeps the order of the
    // keys. The byte arrays are shared with the source, and since Equals compares them by pointer,
    // a copy of non-empty values equals its source.
    for (const auto& slot : slots_)
        if (slot)
            copy->SetValue(slot->first, slot->second);
    copy->ownHyperlink_ = ownHyperlink_;
    copy->stopAlphas_ = stopAlphas_;
    return copy;
}

bool TShapeOptionList::Equals(const TRefCountObject& other) const
{
    const auto* list = dynamic_cast<const TShapeOptionList*>(&other);
    // Equal counts are needed because the loop below looks only for this list's ids in the other
    // one; without them a longer list holding the same values and more would pass.
    if (!list || list->Count() != Count() || !(list->ownHyperlink_ == ownHyperlink_) ||
        list->stopAlphas_ != stopAlphas_)
        return false;
    // The other list is searched by id, so the order of insertion and any free slots make no
    // difference.
    for (const auto& slot : slots_) {
        if (!slot)
            continue;
        const TShapeOptionValue* theirs = list->Find(slot->first);
        if (!theirs || !slot->second.Equals(*theirs))
            return false;
    }
    return true;
}

} // namespace zv
