// Legacy VML drawings of header and footer pictures (legacyDrawingHF): one
// v:shape per picture, named by its section and page (LH, CFFIRST, REVEN...).
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <string>

#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XlsxSheetObjects.h"
#include "platform/Exception.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {


// Gives one byte per UTF-16 unit, so the text keeps its length. Anything outside ASCII becomes
// '?', which no number contains, so ParseDouble then refuses the text instead of reading part of
// it.
std::string Ascii(std::u16string_view text)
{
    std::string out;
    for (char16_t c : text)
        out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// True only when the whole trimmed text is one finite number. std::from_chars ignores the locale
// and takes no leading plus sign; it does accept "inf" and "nan", which the isfinite test turns
// down. The value can be changed even when the result is false ("12x" stores 12), so callers use
// it only on true.
bool ParseDouble(std::u16string_view text, double& value)
{
    const std::string ascii = Ascii(TrimXlsxText(text));
    const auto [end, error] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return error == std::errc() && end == ascii.data() + ascii.size() && !ascii.empty() && std::isfinite(value);
}

} // namespace

// Converts at 96 pixels to the inch and cuts the fraction off: "72pt" gives 72 * 96 / 72 = 96, and
// "10pt" gives 13.33, so 13. The last two characters are always taken as the unit. A bare "100"
// therefore splits into the number 1 and the unit "00", matches nothing and gives 0.
int32_t VmlLengthToPixels(std::u16string_view text)
{
    text = TrimXlsxText(text);
    // A number and a two-letter unit need at least three characters. The test also keeps size() -
    // 2 below from wrapping around.
    if (text.size() <= 2)
        return 0;
    struct TUnit {
        std::u16string_view Name;
        double Factor;
    };
    static constexpr TUnit kUnits[] = {{u"cm", 96 / 2.54}, {u"in", 96.0},      {u"mm", 96 / 25.4},
                                       {u"pc", 12 * 96 / 72.0}, {u"pt", 96 / 72.0}, {u"px", 1.0}};
    const std::u16string_view unit = text.substr(text.size() - 2);
    double number = 0;
    if (!ParseDouble(text.substr(0, text.size() - 2), number))
        return 0;
    // Unit names compare by exact case, so "72PT" falls through to 0. The clamp comes before the
    // cast because converting a double outside the int32_t range is undefined.
    for (const TUnit& u : kUnits)
        if (u.Name == unit)
            return static_cast<int32_t>(std::clamp(std::trunc(number * u.Factor), -2147483648.0, 2147483647.0));
    return 0;
}

// Reads a 16.16 fixed-point value, where 65536 stands for 1. With a trailing f the number is
// already in those units, so "16384f" gives 16384; without it the number is a plain fraction, so
// "0.25" gives 0.25 * 65536 = 16384 as well. Empty or unreadable text gives def.
int32_t VmlFixed(std::u16string_view text, int32_t def)
{
    text = TrimXlsxText(text);
    if (text.empty())
        return def;
    if (text.back() == u'f') {
        int32_t n = 0;
        return ParseXlsxObjectInt(text.substr(0, text.size() - 1), n) ? n : def;
    }
    double v = 0;
    if (!ParseDouble(text, v))
        return def;
    return static_cast<int32_t>(std::clamp(std::trunc(v * 65536), -2147483648.0, 2147483647.0));
}

// A VML style's entry; empty when the style has none of the name.
std::u16string_view VmlStyleValue(std::u16string_view style, std::u16string_view name)
{
    size_t at = 0;
    // Walks the entries between semicolons and returns the first match, its value split off at the
    // entry's first colon. The last entry needs no semicolon: end becomes size(), at then becomes
    // size() + 1, and the loop stops. The result is a view into style and lives no longer than
    // that text.
    while (at <= style.size()) {
        size_t end = style.find(u';', at);
        if (end == std::u16string_view::npos)
            end = style.size();
        const std::u16string_view entry = style.substr(at, end - at);
        const size_t colon = entry.find(u':');
        if (colon != std::u16string_view::npos && TrimXlsxText(entry.substr(0, colon)) == name)
            return TrimXlsxText(entry.substr(colon + 1));
        at = end + 1;
    }
    return {};
}

// Collects the shape types as it meets them and turns each shape with a known place name into a
// picture record. A shape sees only the types that stand before it, because its defaults are
// looked up when the shape is read.
void TXlsxSheetObjectLoader::ReadHeaderFooterVmlPart(
    std::vector<TRecordPtr<THeaderFooterPictureRecord>>& pictures)
{
    TVmlShapeTypes types;
    const TVmlPaletteColor palette = [this](int32_t index) { return PaletteColor(index); };
    auto lockOf = [](TOpenXmlReader& reader, bool def) { return VmlBoolAttr(reader.GetAttribute(u"aspectratio"), def); };
    ForEachXlsxRoot(reader_, u"xml", [&] {
        // The tag name is copied before the reader moves inside, as it marks the end of the loop.
        // Each pass has to consume one whole child element, or the loop would never reach that end
        // tag.
        const std::u16string raw(reader_.GetRawTagName());
        if (!EnterChildren(reader_))
            return;
        while (!reader_.AtEndTag(raw)) {
            const std::u16string_view name = reader_.GetLocalName();
            if (name == u"shapetype") {
                ReadVmlShapeType(reader_, types);
                continue;
            }
            if (name != u"shape") {
                reader_.SkipElement();
                continue;
            }
            const std::u16string id(reader_.GetAttribute(u"id"));
            THeaderAndFooterPos section{};
            THeaderAndFooterKind page{};
            if (!HeaderFooterPlaceFromName(id, section, page)) {
                reader_.SkipElement();
                continue;
            }
            TRecordPtr<THeaderFooterPictureRecord> picture = THeaderFooterPictureRecord::Create();
            picture->Section = section;
            picture->Page = page;
            // The shape's own attributes are read here, before EnterChildren leaves its start tag.
            const std::u16string_view style = reader_.GetAttribute(u"style");
            THeaderOrFooterImageProperties& settings = picture->Properties;
            settings.Anchor = THeaderOrFooterAnchor::Create(VmlLengthToPixels(VmlStyleValue(style, u"width")),
                                                            VmlLengthToPixels(VmlStyleValue(style, u"height")));
            // Absent or empty counts as true; other than that only the three spellings listed do,
            // so "f" gives false.
            const std::u16string_view prefer = reader_.GetAttributeNS(u"preferrelative", kVmlOfficeNs);
            settings.PreferRelativeResize = prefer.empty() || prefer == u"t" || prefer == u"true" || prefer == u"True";
            // The shape type supplies the starting value. A lock child further down may override
            // it, and when that child has no aspectratio attribute this value is passed on as its
            // default.
            settings.LockAspectRatio = VmlShapeTypeDefaults(types, reader_.GetAttribute(u"type")).LockAspectRatio;
            std::u16string relId;
            const std::u16string shapeRaw(reader_.GetRawTagName());
            if (EnterChildren(reader_))
                while (!reader_.AtEndTag(shapeRaw)) {
                    const std::u16string_view child = reader_.GetLocalName();
                    if (child == u"lock") {
                        settings.LockAspectRatio = lockOf(reader_, settings.LockAspectRatio);
                    } else if (child == u"imagedata") {
                        // The relationship id, the picture settings and the crop all come from the
                        // start tag of imagedata. The branches read attributes only, so the single
                        // SkipElement after them consumes whichever child it was.
                        relId = reader_.GetAttributeNS(u"relid", kVmlOfficeNs);
                        const TVmlPictureSettings look = ReadVmlPictureSettings(reader_, palette);
                        // A binary file keeps the title as the picture's name.
                        picture->Title = look.Title;
                        settings.FileName = look.Title;
                        settings.Brightness = look.Brightness;
                        settings.Contrast = look.Contrast;
                        settings.Gamma = look.Gamma;
                        settings.Grayscale = look.Grayscale;
                        settings.BiLevel = look.BiLevel;
                        settings.TransparentColor = look.TransparentColor;
                        // The order is top, bottom, left, right. Each side is a 16.16 fraction, so
                        // "0.1" becomes 6553, and a missing side is 0, which crops nothing.
                        settings.SetCrop({VmlFixed(reader_.GetAttribute(u"croptop"), 0),
                                          VmlFixed(reader_.GetAttribute(u"cropbottom"), 0),
                                          VmlFixed(reader_.GetAttribute(u"cropleft"), 0),
                                          VmlFixed(reader_.GetAttribute(u"cropright"), 0)});
                    }
                    reader_.SkipElement();
                }
            // Bytes are fetched before the list is touched, so a later shape whose picture cannot
            // be loaded does not push out an earlier one for the same place. A shape without
            // imagedata has an empty id and is dropped here too.
            if (!ReadHeaderFooterPictureBytes(relId, *picture))
                continue;
            // A later picture for the same place replaces the earlier one.
            std::erase_if(pictures, [&](const auto& p) { return p->Section == section && p->Page == page; });
            pictures.push_back(std::move(picture));
        }
    });
}

// Fills the picture's bytes and kind, and returns false when the picture is to be left out. An
// empty id, an external or "NULL" target and an empty part are passed over silently; an unknown
// relationship and bytes that cannot be prepared are reported.
bool TXlsxSheetObjectLoader::ReadHeaderFooterPictureBytes(const std::u16string& relId,
                                                         THeaderFooterPictureRecord& picture)
{
    if (relId.empty())
        return false;
    TRelationship rel;
    // An unknown id arrives as an exception. It is caught here so that one bad picture does not
    // end the reading of the others.
    try {
        rel = reader_.GetRelationship(relId);
    } catch (const Exception&) {
        ReportInvalidDrawing(reader_, u"The header/footer picture \"" + relId + u"\" names no relationship; it is left out.");
        return false;
    }
    if (rel.External || rel.Target == u"NULL")
        return false;
    std::u16string contentType;
    reader_.ReadTargetBytes(0, 0, picture.Bytes, contentType, rel.Target, reader_.CurrentPartName());
    if (picture.Bytes.empty())
        return false;
    if (!PrepareBlipPicture(picture.Bytes, picture.Kind, contentType)) {
        ReportInvalidDrawing(reader_, u"The header/footer picture \"" + rel.Target + u"\" cannot be read; it is left out.");
        return false;
    }
    return true;
}

} // namespace zv
