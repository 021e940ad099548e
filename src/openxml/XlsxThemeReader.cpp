/*
 * Fills a theme record from theme XML. ReadXlsxThemePackage wraps the bytes in a package reader
 * and hands over to LoadXlsxTheme, which opens the theme part, lets ReadXlsxThemePart look for the
 * theme element and closes the part again. From there TThemeReader goes down one method per
 * nesting level, all sharing one forward-only reader, so attributes have to be read before the
 * children are entered. Many elements without a place in the model are stored as raw XML under the
 * level where they were found.
 */
#include "openxml/XlsxThemeReader.h"

#include "openxml/OpenXmlReader.h"
#include "platform/Stream.h"
#include "openxml/XlsxDrawingReader.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

// The position of a name is the index given to TThemeColorScheme::SetColor, so the order matters:
// "lt1" is 0, "dk1" is 1, "accent1" is 4 and "folHlink" is 11.
constexpr std::u16string_view kColorNames[ThemeColorCount] = {
    u"lt1", u"dk1", u"lt2", u"dk2", u"accent1", u"accent2", u"accent3", u"accent4", u"accent5", u"accent6",
    u"hlink", u"folHlink",
};

// Each Read method expects the reader on the start tag of its element and loops until the end tag
// of the same raw name. The loops have no step of their own, so every branch must consume its
// child, or the loop would stay on the same tag for ever. Both members are references, so the
// reader and the record must outlive the object.
class TThemeReader {
public:
    TThemeReader(TOpenXmlReader& reader, TThemeRecord& record) : r_(reader), record_(record) {}

    void ReadTheme()
    {
        // A copy, because the reader moves on while the name is still needed to recognise the end
        // tag.
        const std::u16string raw(r_.GetRawTagName());
        record_.Theme->SetName(std::u16string(r_.GetAttribute(u"name")));
        if (!EnterChildren(r_))
            return;
        while (!r_.AtEndTag(raw)) {
            if (r_.GetLocalName() == u"themeElements")
                ReadThemeElements();
            else
                Keep(TThemeKeptLevel::Theme);
        }
    }

private:
    // ReadOuterXml also moves the reader past the element, so a caller must not skip it again. The
    // texts of one level stay in file order.
    void Keep(TThemeKeptLevel level) { record_.KeptAt(level).push_back(r_.ReadOuterXml()); }

    void ReadThemeElements()
    {
        const std::u16string raw(r_.GetRawTagName());
        if (!EnterChildren(r_))
            return;
        // The schemes are filled in place, so one that is absent from the file keeps what the
        // theme already held.
        const TThemeElements& elements = *record_.Theme->GetElements();
        while (!r_.AtEndTag(raw)) {
            const std::u16string_view name = r_.GetLocalName();
            if (name == u"clrScheme")
                ReadColorScheme(*elements.GetColorScheme());
            else if (name == u"fontScheme")
                ReadFontScheme(*elements.GetFontScheme());
            else if (name == u"fmtScheme")
                ReadFormatScheme(*elements.GetFormatScheme());
            else
                Keep(TThemeKeptLevel::Elements);
        }
    }

    void ReadColorScheme(TThemeColorScheme& scheme)
    {
        const std::u16string raw(r_.GetRawTagName());
        scheme.SetName(std::u16string(r_.GetAttribute(u"name")));
        if (!EnterChildren(r_))
            return;
        while (!r_.AtEndTag(raw)) {
            // Stays -1 when no name matches, in which case the element is kept as raw XML. The
            // table has no duplicates, so at most one index can match.
            int32_t index = -1;
            for (int32_t i = 0; i < ThemeColorCount; ++i)
                if (r_.GetLocalName() == kColorNames[i])
                    index = i;
            if (index < 0) {
                Keep(TThemeKeptLevel::ColorScheme);
                continue;
            }
            // The colour is read even if it is then refused, because reading it is what moves the
            // reader past this child.
            TDrawingColor color;
            ReadColorChild(r_, color);
            // A theme colour cannot define a theme colour: the built-in one stays.
            if (color.GetColorType() == TDrawingColorType::Theme)
                ReportInvalidDrawing(r_, u"The theme colour " + std::u16string(kColorNames[index]) +
                                             u" refers to a theme colour; the default is kept.");
            else
                scheme.SetColor(index, color);
        }
    }

    void ReadFontScheme(TThemeFontScheme& scheme)
    {
        const std::u16string raw(r_.GetRawTagName());
        scheme.SetName(std::u16string(r_.GetAttribute(u"name")));
        if (!EnterChildren(r_))
            return;
        while (!r_.AtEndTag(raw)) {
            const std::u16string_view name = r_.GetLocalName();
            if (name == u"majorFont")
                scheme.SetMajorFont(ReadThemeFont(TThemeKeptLevel::MajorFont));
            else if (name == u"minorFont")
                scheme.SetMinorFont(ReadThemeFont(TThemeKeptLevel::MinorFont));
            else
                Keep(TThemeKeptLevel::FontScheme);
        }
    }

    // Gives null when there are no children to enter, and the caller passes that null on to the
    // scheme. The level keeps the unknown children of the major font apart from those of the minor
    // one.
    std::unique_ptr<TThemeFont> ReadThemeFont(TThemeKeptLevel level)
    {
        const std::u16string raw(r_.GetRawTagName());
        if (!EnterChildren(r_))
            return nullptr;
        auto font = std::make_unique<TThemeFont>();
        while (!r_.AtEndTag(raw)) {
            const std::u16string_view name = r_.GetLocalName();
            if (name == u"latin") {
                font->Latin = ReadTextFont(r_);
            } else if (name == u"ea") {
                font->EastAsian = ReadTextFont(r_);
            } else if (name == u"cs") {
                font->ComplexScript = ReadTextFont(r_);
            } else if (name == u"font") {
                // Both attributes are copied before SkipElement leaves the tag they belong to.
                font->SetScriptFont(std::u16string(r_.GetAttribute(u"script")),
                                    std::u16string(r_.GetAttribute(u"typeface")));
                r_.SkipElement();
            } else {
                Keep(level);
            }
        }
        return font;
    }

    void ReadFormatScheme(TThemeFormatScheme& scheme)
    {
        const std::u16string raw(r_.GetRawTagName());
        scheme.SetName(std::u16string(r_.GetAttribute(u"name")));
        if (!EnterChildren(r_))
            return;
        while (!r_.AtEndTag(raw)) {
            const std::u16string_view name = r_.GetLocalName();
            if (name == u"fillStyleLst")
                ReadFillStyleList(scheme.GetFillStyles());
            else if (name == u"bgFillStyleLst")
                ReadFillStyleList(scheme.GetBackgroundFillStyles());
            else if (name == u"lnStyleLst")
                ReadLineStyleList(scheme.GetLineStyles());
            else if (name == u"effectStyleLst")
                scheme.GetEffectStyles().Text = r_.ReadOuterXml();
            else
                r_.SkipElement();
        }
    }

    void ReadFillStyleList(TFillStyleList& list)
    {
        const std::u16string raw(r_.GetRawTagName());
        if (!EnterChildren(r_))
            return;
        while (!r_.AtEndTag(raw)) {
            // An empty result adds nothing to the list. The others are added in file order, which
            // gives each fill its position.
            if (IFillStyle fill = ReadFill(r_))
                list.Add(std::move(fill));
        }
    }

    void ReadLineStyleList(TLineStyleList& list)
    {
        const std::u16string raw(r_.GetRawTagName());
        if (!EnterChildren(r_))
            return;
        while (!r_.AtEndTag(raw)) {
            if (r_.GetLocalName() == u"ln")
                list.Add(ReadLine(r_));
            else
                r_.SkipElement();
        }
    }

    TOpenXmlReader& r_;
    TThemeRecord& record_;
};

} // namespace

void ReadXlsxThemePart(TOpenXmlReader& reader, TThemeRecord& record)
{
    while (reader.NextTag()) {
        if (reader.IsEndTag())
            continue;
        if (reader.GetLocalName() == u"theme") {
            // Set only once a theme element is found, so a part without one leaves the flag as it
            // was.
            record.FromFile = true;
            TThemeReader(reader, record).ReadTheme();
        }
        else
            reader.SkipElement();
    }
}

void ReadXlsxThemePackage(std::span<const uint8_t> package, TThemeRecord& record)
{
    // The stream owns a copy of the bytes. It is declared before the reader so that it is
    // destroyed after it.
    TMemoryStream stream(std::vector<uint8_t>(package.begin(), package.end()));
    bool strict = false;
    std::unique_ptr<TOpenXmlReader> reader =
        TOpenXmlReader::CreateFromPackage(stream, false, u"THEME", 0, 0, true, strict);
    LoadXlsxTheme(*reader, record);
}

void LoadXlsxTheme(TOpenXmlReader& reader, TThemeRecord& record)
{
    // The part must be opened before ReadXlsxThemePart, which reads whatever part is current.
    reader.OpenThemePart();
    ReadXlsxThemePart(reader, record);
    reader.ClosePart();
}

} // namespace zv
