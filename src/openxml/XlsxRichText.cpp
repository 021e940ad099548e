/*
 * Turns SpreadsheetML colour, font and rich text elements into the model's own values.
 * ReadXlsxRichString wraps ReadXlsxRichText, which hands each r element to ReadXlsxRun; that
 * passes an rPr on to ReadXlsxFontProperties, which uses ReadXlsxColor and XlsxFontSchemeFromText
 * for single children. All share one reader, so position matters: the element readers start on the
 * opening tag and move past the element, while ReadXlsxColor looks only at attributes and leaves
 * the step forward to its caller.
 */
#include "openxml/XlsxRichText.h"

#include <cmath>

#include "core/QuotedText.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlNames.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

TFontSchemeKind XlsxFontSchemeFromText(std::u16string_view text)
{
    switch (XmlNameToken(text)) {
    case xn::minor: return TFontSchemeKind::Minor;
    case xn::major: return TFontSchemeKind::Major;
    default: return TFontSchemeKind::None;
    }
}

// The first usable source wins: theme, then rgb, then indexed, and the automatic colour of the
// given kind when none is left. A true auto attribute skips all three.
TExcelColor ReadXlsxColor(TOpenXmlReader& reader, int32_t automaticKind)
{
    const double tint = reader.GetAttributeAsDouble(u"tint", 0);
    if (!reader.GetAttributeAsBool(u"auto", false)) {
        const int32_t theme = reader.GetAttributeAsInt(u"theme", -1);
        // A missing theme reads as -1, so it falls through to rgb just as a number above 11 does.
        if (theme >= 0 && theme <= 11)
            return TExcelColor::FromThemeTint(theme, tint);
        // Held in 64 bits so that a full ARGB value such as FFFFFFFF stays positive and apart from
        // the -1 that means no value.
        int64_t rgb = -1;
        try {
            rgb = reader.GetAttributeAsHex(u"rgb", -1);
        } catch (const EConvertError&) {
            // A colour that is no hex number costs only itself: an index or
            // the automatic colour stands in.
            reader.ReportInvalidAttribute(u"rgb", reader.GetAttribute(u"rgb"), u"a colour");
        }
        if (rgb >= 0)
            return TExcelColor::FromArgbTint(static_cast<uint32_t>(rgb), tint);
        const int32_t indexed = reader.GetAttributeAsInt(u"indexed", -1);
        // The file's index is shifted down by 7 for FromIndex: 8 becomes 1 and 63 becomes 56.
        if (indexed >= 0)
            return TExcelColor::FromIndex(indexed - 7);
    }
    return TExcelColor::FromAutomatic(automaticKind);
}

namespace {

// Both limits are in twips, twentieths of a point. They are doubles so that a size is checked
// before it is narrowed to an integer.
constexpr double MinFontTwips = 20;    // 1 point
constexpr double MaxFontTwips = 8180;  // 409 points

void SetStyle(TZvFont& font, TFontStyle style, bool on)
{
    if (on)
        font.Style.Include(style);
    else
        font.Style.Exclude(style);
}

// The enum's ordinal is the bit position, so a style must have an ordinal below 16 to fit the
// mask.
uint16_t StyleBit(TFontStyle style) { return static_cast<uint16_t>(1u << static_cast<unsigned>(style)); }

} // namespace

// Changes only the properties whose child elements are found, so the caller's font supplies the
// rest. given may be null; otherwise it also records properties that are set to off, which lets a
// differential format tell "not bold" from "says nothing about bold". Present is not touched here.
void ReadXlsxFontProperties(TOpenXmlReader& reader, TZvFont& font, TXlsxFontGiven* given)
{
    // Copied because the loop compares it with the end tag after the reader has moved on.
    const std::u16string raw(reader.GetRawTagName());
    if (reader.IsEmptyElement()) {
        reader.NextTag();
        return;
    }
    if (!reader.NextTag())
        return;
    // The cases look only at attributes, and the SkipLeafElement at the bottom moves to the next
    // child. A case that moved the reader itself would make the loop pass over a sibling.
    while (!reader.AtEndTag(raw)) {
        // This start value means nothing until isStyle is set.
        TFontStyle style = TFontStyle::Bold;
        bool isStyle = false;
        switch (XmlNameToken(reader.GetLocalName())) {
        case xn::b: style = TFontStyle::Bold; isStyle = true; break;
        case xn::i: style = TFontStyle::Italic; isStyle = true; break;
        case xn::strike: style = TFontStyle::StrikeOut; isStyle = true; break;
        case xn::outline: style = TFontStyle::Outline; isStyle = true; break;
        case xn::shadow: style = TFontStyle::Shadow; isStyle = true; break;
        case xn::condense: style = TFontStyle::Condense; isStyle = true; break;
        case xn::extend: style = TFontStyle::Extend; isStyle = true; break;
        // A run's rPr calls the typeface rFont and a font element calls it name; both fill the
        // same field.
        case xn::rFont:
        case xn::name:
            font.Name = std::u16string(reader.GetAttribute(u"val"));
            if (given)
                given->Name = true;
            break;
        case xn::sz: {
            // Sizes run from 1 to 409 points; what lies outside is taken to
            // the nearest end, and reported.
            const double points = reader.GetAttributeAsDouble(u"val", 10);
            // Rounded to whole twips: 10.5 points give 210, and the default of 10 points gives
            // 200.
            double twips = std::nearbyint(points * 20);
            // Written as a negated range so that NaN, which fails every comparison, is caught too.
            // It then ends at the lower limit, while 500 points, or 10000 twips, end at 8180.
            if (!(twips >= MinFontTwips && twips <= MaxFontTwips)) {
                twips = twips > MaxFontTwips ? MaxFontTwips : MinFontTwips;
                // The message is built only when tracing is on; the size is corrected either way.
                if (IsZuraVezTraceActive())
                    ReportInvalidValue(u"The font size " + ClipQuotedText(reader.GetAttribute(u"val")) +
                                           u" is outside 1 to 409 points: it is taken as " +
                                           Utf8ToUtf16(std::to_string(static_cast<int32_t>(twips) / 20)) + u".",
                                       reader.FileName());
            }
            font.Size = static_cast<int32_t>(twips);
            if (given)
                given->Size = true;
            break;
        }
        case xn::color:
            font.Color = ReadXlsxColor(reader, TExcelColor::AutoFont);
            if (given)
                given->Color = true;
            break;
        case xn::family:
            font.Family = static_cast<uint8_t>(reader.GetAttributeAsInt(u"val", 0));
            if (given)
                given->Family = true;
            break;
        case xn::charset:
            font.CharSet = static_cast<uint8_t>(reader.GetAttributeAsInt(u"val", 0));
            if (given)
                given->CharSet = true;
            break;
        case xn::scheme:
            font.Scheme = XlsxFontSchemeFromText(reader.GetAttribute(u"val"));
            if (given)
                given->Scheme = true;
            break;
        case xn::u:
            switch (XmlNameToken(reader.GetAttribute(u"val"))) {
            case xn::double_: font.Underline = TUnderlineKind::Double; break;
            case xn::singleAccounting: font.Underline = TUnderlineKind::SingleAccounting; break;
            case xn::doubleAccounting: font.Underline = TUnderlineKind::DoubleAccounting; break;
            case xn::none: font.Underline = TUnderlineKind::None; break;
            default:
                // No value is a single line, as is one of no known kind.
                if (const std::u16string_view val = reader.GetAttribute(u"val"); !val.empty() && val != u"single")
                    reader.ReportInvalidAttribute(u"val", val, u"a known underline");
                font.Underline = TUnderlineKind::Single;
                break;
            }
            // Set for none as well, so that an explicit "no underline" counts as given.
            if (given)
                given->Underline = true;
            break;
        case xn::vertAlign: {
            const int32_t v = XmlNameToken(reader.GetAttribute(u"val"));
            const uint16_t both = StyleBit(TFontStyle::Subscript) | StyleBit(TFontStyle::Superscript);
            if (v == xn::subscript) {
                font.Style.Include(TFontStyle::Subscript);
                if (given)
                    given->StyleBits |= StyleBit(TFontStyle::Subscript);
            } else if (v == xn::superscript) {
                font.Style.Include(TFontStyle::Superscript);
                if (given)
                    given->StyleBits |= StyleBit(TFontStyle::Superscript);
            } else {
                // An unknown value is reported and then handled as baseline. Baseline clears both
                // styles and marks both bits as given, since it says that neither applies.
                if (reader.GetAttribute(u"val") != u"baseline")
                    reader.ReportInvalidAttribute(u"val", reader.GetAttribute(u"val"), u"a known vertical alignment");
                font.Style.Exclude(TFontStyle::Subscript).Exclude(TFontStyle::Superscript);
                if (given)
                    given->StyleBits |= both;
            }
            break;
        }
        default:
            break;
        }
        if (isStyle) {
            // An element without val means on: an empty b element sets bold, and one with val 0
            // removes it. The bit in given is set in both cases.
            SetStyle(font, style, reader.GetAttributeAsBool(u"val", true));
            if (given)
                given->StyleBits |= StyleBit(style);
        }
        reader.SkipLeafElement();
    }
}

namespace {

// The text goes straight to the end of entry.Text, and the run takes only the font. Its start was
// fixed by the caller, so several t elements simply extend the same run.
void ReadXlsxRun(TOpenXmlReader& reader, TRTFRun& run, TxSSTRecord& entry)
{
    const std::u16string raw(reader.GetRawTagName());
    if (reader.IsEmptyElement()) {
        reader.NextTag();
        return;
    }
    if (!reader.NextTag())
        return;
    while (!reader.AtEndTag(raw)) {
        const std::u16string_view local = reader.GetLocalName();
        if (local == u"t") {
            entry.Text += reader.ReadValue();
        } else if (local == u"rPr") {
            // Starts from the default font, so properties that rPr leaves out have the default's
            // values. Without an rPr the run keeps the undefined font it came with, and the caller
            // then adds no entry for it.
            run.Font = TZvFont::CreateDefault();
            ReadXlsxFontProperties(reader, run.Font, nullptr);
        } else {
            // The returned XML is dropped; the call is here to move the reader past the element.
            reader.ReadOuterXml();
        }
    }
}

} // namespace

// Joins the plain t texts and the texts of the runs in document order. A plain run "ab" followed
// by a run "cd" with an rPr gives the text "abcd" and one entry that starts at 2.
TxSSTRecord ReadXlsxRichText(TOpenXmlReader& reader)
{
    TxSSTRecord entry;
    const std::u16string raw(reader.GetRawTagName());
    if (reader.IsEmptyElement()) {
        reader.NextTag();
        return entry;
    }
    if (!reader.NextTag())
        return entry;
    while (!reader.AtEndTag(raw)) {
        switch (reader.GetSingleLetterName()) {
        case u't':
            entry.Text += reader.ReadValue();
            break;
        case u'r': {
            // The start is the text length in UTF-16 units so far, so it has to be taken before
            // ReadXlsxRun appends the run's own text.
            TRTFRun run = TRTFRun::Create(static_cast<int32_t>(entry.Text.size()), TZvFont::CreateUndefined());
            ReadXlsxRun(reader, run, entry);
            if (run.Font.IsDefined())
                entry.Runs.push_back(std::move(run));
            break;
        }
        default:
            // Phonetic runs and their properties: not part of the text.
            reader.SkipElement();
            break;
        }
    }
    // A run that starts at or past the end of the text covers no character: with the text "ab", a
    // run at 2 is removed. This loops because several empty runs can stand at the end; an empty
    // text loses all its runs.
    while (!entry.Runs.empty() && entry.Runs.back().FirstChar >= static_cast<int32_t>(entry.Text.size()))
        entry.Runs.pop_back();
    return entry;
}

TRichString ReadXlsxRichString(TOpenXmlReader& reader)
{
    TxSSTRecord entry = ReadXlsxRichText(reader);
    return TRichString::CreateWithRuns(std::move(entry.Text), std::move(entry.Runs));
}

} // namespace zv
