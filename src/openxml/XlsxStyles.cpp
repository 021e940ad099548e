// The styles part: number formats, fonts, fills, borders, cell and style
// formats, named styles, the palette and the differential formats.
#include <algorithm>

#include "core/NumberConversions.h"
#include "core/QuotedText.h"
#include "core/ExcelGradient.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/DXFRecord.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxRichText.h"
#include "openxml/XlsxTableStyles.h"
#include "openxml/XmlChildren.h"
#include "openxml/XmlNames.h"

namespace zv {

namespace {

[[noreturn]] void RaiseInvalidStyles() { RaiseXlsAdapterError(XlsErr::InvalidFile); }

// Code 1 stands for "none" and is also the answer for an unknown name, so a caller that wants to
// report unknown names has to compare the text itself, as ReadPatternFill does.
int32_t PatternFromName(std::u16string_view name)
{
    switch (XmlNameToken(name)) {
    case xn::solid: return 2;
    case xn::mediumGray: return 3;
    case xn::darkGray: return 4;
    case xn::lightGray: return 5;
    case xn::darkHorizontal: return 6;
    case xn::darkVertical: return 7;
    case xn::darkDown: return 8;
    case xn::darkUp: return 9;
    case xn::darkGrid: return 10;
    case xn::darkTrellis: return 11;
    case xn::lightHorizontal: return 12;
    case xn::lightVertical: return 13;
    case xn::lightDown: return 14;
    case xn::lightUp: return 15;
    case xn::lightGrid: return 16;
    case xn::lightTrellis: return 17;
    case xn::gray125: return 18;
    case xn::gray0625: return 19;
    default: return 1;
    }
}

// Code 0 is no line. A name that is not listed, "none" among them, also ends there and is not
// reported.
int32_t BorderStyleFromName(std::u16string_view name)
{
    switch (XmlNameToken(name)) {
    case xn::thin: return 1;
    case xn::medium: return 2;
    case xn::dashed: return 3;
    case xn::dotted: return 4;
    case xn::thick: return 5;
    case xn::double_: return 6;
    case xn::hair: return 7;
    case xn::mediumDashed: return 8;
    case xn::dashDot: return 9;
    case xn::mediumDashDot: return 10;
    case xn::dashDotDot: return 11;
    case xn::mediumDashDotDot: return 12;
    case xn::slantDashDot: return 13;
    default: return 0;
    }
}

// The codes of the horizontal and vertical alignments; -1 for an absent or
// unknown name, which leaves the default.
int HAlignmentCode(int32_t token)
{
    switch (token) {
    case xn::general: return 0;
    case xn::left: return 1;
    case xn::center: return 2;
    case xn::right: return 3;
    case xn::fill: return 4;
    case xn::justify: return 5;
    case xn::centerContinuous: return 6;
    case xn::distributed: return 7;
    default: return -1;
    }
}

// The numbering is not that of the horizontal codes: center is 1 here and 2 there, justify 3 here
// and 5 there, so a token must go through the function of its own direction.
int VAlignmentCode(int32_t token)
{
    switch (token) {
    case xn::top: return 0;
    case xn::center: return 1;
    case xn::bottom: return 2;
    case xn::justify: return 3;
    case xn::distributed: return 4;
    default: return -1;
    }
}

template <class T>
void SetAlignment(T& field, int code)
{
    if (code >= 0)
        field = static_cast<T>(code);
}

// Text turns 0 to 180 degrees, or 255 for stacked letters; any other number
// would wrap round in the format's byte to a turn the file never gave.
uint8_t TextRotationOf(int value)
{
    // 90 and 255 pass unchanged, while 300 gives 0; a plain cast to the byte would have made it
    // 44.
    return (value >= 0 && value <= 180) || value == 255 ? static_cast<uint8_t>(value) : 0;
}

// The attributes of an alignment element, as a cell format's and a
// differential format's alignment share them.
template <class TAlignment>
void ReadAlignment(TOpenXmlReader& reader, TAlignment& a)
{
    // The reader must stand on the alignment tag and is left there, so the caller still has to
    // skip the element. An absent or unknown name gives -1, and SetAlignment then keeps the value
    // the field already had.
    SetAlignment(a.HAlignment, HAlignmentCode(XmlNameToken(reader.GetAttribute(u"horizontal"))));
    SetAlignment(a.VAlignment, VAlignmentCode(XmlNameToken(reader.GetAttribute(u"vertical"))));
    a.Rotation = TextRotationOf(reader.GetAttributeAsInt(u"textRotation", 0));
    a.WrapText = reader.GetAttributeAsBool(u"wrapText", false);
    // Clamped before the cast so that it cannot wrap: 300 becomes 255 and -1 becomes 0.
    a.Indent = static_cast<uint8_t>(std::clamp(reader.GetAttributeAsInt(u"indent", 0), 0, 255));
    a.JustifyLast = reader.GetAttributeAsBool(u"justifyLastLine", false);
    a.ShrinkToFit = reader.GetAttributeAsBool(u"shrinkToFit", false);
    const int readingOrder = reader.GetAttributeAsInt(u"readingOrder", 0);  // context, left to right, right to left
    a.ReadingOrder = static_cast<uint8_t>(readingOrder >= 0 && readingOrder <= 2 ? readingOrder : 0);
}

// A patternFill: its pattern and colours.
void ReadPatternFill(TOpenXmlReader& reader, TZvFillPattern& fill, TDxfFillOptions* given)
{
    // A null given means a cell fill, where just the values matter. For a differential format,
    // given also records which parts the file named.
    if (given) {
        // A differential format's pattern is solid unless it says
        // otherwise; a later patternFill replaces what an earlier gave.
        fill.Pattern = TZvFillPattern::PatternSolid;
        *given = TDxfFillOptions{};
    }
    const std::u16string_view type = reader.GetAttribute(u"patternType");
    // Without a patternType the pattern stays as set so far: solid for a differential format, the
    // caller's default for a cell fill.
    if (!type.empty()) {
        fill.Pattern = PatternFromName(type);
        // The pattern code alone cannot tell a real "none" from an unknown name, hence the look at
        // the text.
        if (fill.Pattern == 1 && type != u"none")
            reader.ReportInvalidAttribute(u"patternType", type, u"a known pattern");
        if (given)
            given->Pattern = true;
    }
    // The pattern is settled before the colours are read, because the kind of automatic colour for
    // foreground and background depends on it.
    ForEachChild(reader, [&] {
        const int32_t c = reader.TagToken();
        if (c == xn::fgColor) {
            fill.FgColor = ReadXlsxColor(reader, GetFillForegroundAutoKind(fill.Pattern));
            if (given)
                given->Foreground = true;
        } else if (c == xn::bgColor) {
            fill.BgColor = ReadXlsxColor(reader, GetFillBackgroundAutoKind(fill.Pattern));
            if (given)
                given->Background = true;
        }
        reader.SkipElement();
    });
}

// One stop of a gradientFill, appended to stops.
void ReadGradientStop(TOpenXmlReader& reader, TGradientStops& stops)
{
    // One stop more than the limit fails the whole reading with an invalid file error, unlike a
    // bad position, which costs just its own stop. Stops dropped for their position are not in the
    // list and do not count.
    if (stops.size() >= static_cast<size_t>(IExcelGradient::MaxStopCount))
        RaiseInvalidStyles();
    TExcelColor color = TExcelColor::FromUIColor(TUIColor());
    // Read before the children, since the attribute belongs to the tag that ForEachChild leaves. A
    // missing position is 0, and a stop without a color child keeps the colour set above.
    const double position = reader.GetAttributeAsDouble(u"position", 0);
    ForEachChild(reader, [&] {
        if (reader.TagToken() == xn::color)
            color = ReadXlsxColor(reader, TExcelColor::AutoPlain);
        reader.SkipElement();
    });
    // A stop outside the gradient is dropped with a report: one bad fill
    // must not cost the workbook (conditional formats name their fills
    // through the dxfs).
    try {
        stops.push_back(TGradientStop::Create(color, position));
    } catch (const EZuraVezException& e) {
        ReportInvalidValue(e.Message(), reader.FileName());
    }
}

// Builds the gradient from the attributes, then collects the stops, and attaches both to the fill
// only when there is a gradient and at least one stop.
void ReadGradientFill(TOpenXmlReader& reader, TZvFillPattern& fill, TDxfFillOptions* given)
{
    std::shared_ptr<IExcelGradient> gradient;
    // An unknown type is reported but not refused: anything other than "path" goes to the linear
    // branch below.
    if (const std::u16string_view type = reader.GetAttribute(u"type"); !type.empty() && type != u"path" && type != u"linear")
        reader.ReportInvalidAttribute(u"type", type, u"a known gradient type");
    if (reader.GetAttribute(u"type") == u"path") {
        // An edge outside 0..1 costs this gradient alone, as a bad stop
        // costs that stop: the fill's stops are still read past.
        auto path = std::make_shared<TExcelRectangularGradient>();
        try {
            // The setters throw on an edge out of range. Because gradient is assigned after the
            // last of them, a half-filled path is never used, and gradient stays null for the test
            // after the stops.
            path->SetTop(reader.GetAttributeAsDouble(u"top", 0));
            path->SetLeft(reader.GetAttributeAsDouble(u"left", 0));
            path->SetBottom(reader.GetAttributeAsDouble(u"bottom", 0));
            path->SetRight(reader.GetAttributeAsDouble(u"right", 0));
            gradient = path;
        } catch (const EZuraVezCoreException& e) {
            ReportInvalidValue(e.Message(), reader.FileName());
        }
    } else {
        auto linear = std::make_shared<TExcelLinearGradient>();
        linear->SetRotationAngle(reader.GetAttributeAsDouble(u"degree", 0));
        gradient = linear;
    }
    // The fill is given even when the gradient holds no stops: an empty one
    // attaches no gradient and leaves the pattern as it was.
    if (given)
        given->Pattern = true;
    TGradientStops stops;
    // The stops are read even when gradient is null, so that the reader ends past the element and
    // bad stops are still reported.
    ForEachChild(reader, [&] {
        if (reader.TagToken() == xn::stop)
            ReadGradientStop(reader, stops);
        else
            reader.SkipElement();
    });
    if (stops.empty() || !gradient)
        return;
    gradient->SetStops(std::move(stops));
    fill.SetGradient(gradient.get());
}

// A side without a style or color keeps what the caller's default gave it, while an unknown style
// name sets the style to 0, no line.
void ReadBorderSide(TOpenXmlReader& reader, TZvOneBorder& side)
{
    const std::u16string_view style = reader.GetAttribute(u"style");
    if (!style.empty())
        side.Style = BorderStyleFromName(style);
    ForEachChild(reader, [&] {
        if (reader.TagToken() == xn::color)
            side.Color = ReadXlsxColor(reader, TExcelColor::AutoDefaultForeground);
        reader.SkipElement();
    });
}

} // namespace

// Passes over the root level of the part: a styleSheet element is read and others are skipped.
// Both ways must move the reader past the element, as the inner loop tests the tag it then stands
// on.
void TXlsxRecordLoader::ReadStyles(TWorkbook& workbook)
{
    reader_.OpenStylesPart();
    while (reader_.NextTag()) {
        while (!reader_.Eof() && !reader_.IsEndTag()) {
            if (reader_.TagToken() == xn::styleSheet)
                ReadStyleSheet(*workbook.Globals);
            else
                reader_.SkipElement();
        }
        // The inner loop also ends on an end tag, in which case the outer loop goes on to the next
        // tag; at the end of the part there is none to ask for.
        if (reader_.Eof())
            break;
    }
    reader_.ClosePart();
}

// The groups are read in the order the file gives them. Each handler is called on the group's
// start tag and has to pass the whole group. An element that is not listed goes to
// KeepGlobalsElement instead of being skipped.
void TXlsxRecordLoader::ReadStyleSheet(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        switch (reader_.TagToken()) {
        case xn::numFmts: ReadNumFmts(globals); break;
        case xn::fonts: ReadFonts(globals); break;
        case xn::fills: ReadFills(globals); break;
        case xn::borders: ReadBorders(globals); break;
        case xn::cellStyleXfs: ReadXfList(globals, true); break;
        case xn::cellXfs: ReadXfList(globals, false); break;
        case xn::cellStyles: ReadCellStyles(globals); break;
        case xn::colors: ReadColors(globals); break;
        case xn::dxfs: LoadDxfs(globals.DXFs); break;
        case xn::tableStyles: ReadXlsxTableStyles(reader_, globals.XlsxTableStyleList, 0); break;
        default: KeepGlobalsElement(globals); break;
        }
    });
}

void TXlsxRecordLoader::ReadNumFmts(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() == xn::numFmt) {
            const std::u16string_view idText = reader_.GetAttribute(u"numFmtId");
            // Copied into a string of its own because it is moved into the format record; the
            // report, on the other branch, still finds it whole.
            std::u16string code(reader_.GetAttribute(u"formatCode"));
            // A format without a usable id costs only itself: the cells
            // naming it read General.
            int32_t id = -1;
            // The start value of -1 and the test for negatives send a missing, unreadable or
            // negative id the same way, to the report.
            if (!TryParseInt(idText, id) || id < 0) {
                ReportInvalidValue(u"The number format \"" + ClipQuotedText(code) + u"\" has no usable id (\"" +
                                       ClipQuotedText(idText) + u"\"); it is left out.",
                                   options_.FileName);
            } else {
                // Stored by id, sparsely: any id a file gives costs one entry.
                globals.Formats.SetFormat(TFormatRecord::Create(std::move(code), options_.FileName,
                                                                options_.RecoveryMode, id));
            }
        }
        reader_.SkipElement();
    });
}

// Formats name a font by its place in this list, so elements other than font must not take a
// place, and a font with no properties still does, as the default font.
void TXlsxRecordLoader::ReadFonts(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::font) {
            reader_.SkipElement();
            return;
        }
        TZvFont font = TZvFont::CreateDefault();
        // This passes the font element by itself, which is why no SkipElement follows. The null
        // argument says that nobody needs to know which properties were given.
        ReadXlsxFontProperties(reader_, font, nullptr);
        // Each font keeps its position (appended, not folded with an equal
        // one) and may be found by later additions, as a binary file's are.
        globals.Fonts.AddFontRecord(TFontRecord::CreateFromFont(font));
    });
}

// Serves the workbook's fills, without given, and differential formats, with it. Fill and flags
// are reset first, so an element without children yields the default pattern with nothing marked
// as given.
void TXlsxRecordLoader::ReadFill(TOpenXmlReader& reader, TZvFillPattern& fill, TDxfFillOptions* given)
{
    fill = TZvFillPattern::CreateDefault();
    if (given)
        *given = TDxfFillOptions{};
    ForEachChild(reader, [&] {
        const int32_t token = reader.TagToken();
        if (token == xn::patternFill)
            ReadPatternFill(reader, fill, given);
        else if (token == xn::gradientFill)
            ReadGradientFill(reader, fill, given);
        else
            reader.SkipElement();
    });
}

// Workbook borders come without given and outside, and just their values are kept. A differential
// format passes both, so that the sides it names can be told from those it leaves alone.
void TXlsxRecordLoader::ReadBorder(TOpenXmlReader& reader, TZvBorders& borders, TDxfBorderOptions* given,
                                   TZvOutsideBorders* outside)
{
    borders = TZvBorders::CreateDefault();
    // The two attributes give the direction of the diagonal, while its line style and colour come
    // from the diagonal child. Up alone gives Up, up with down gives Both.
    const bool up = reader.GetAttributeAsBool(u"diagonalUp", false);
    const bool down = reader.GetAttributeAsBool(u"diagonalDown", false);
    borders.DiagonalStyle = up ? (down ? TDiagonalStyle::Both : TDiagonalStyle::Up)
                               : (down ? TDiagonalStyle::Down : TDiagonalStyle::None);
    // Presence counts, not the value: diagonalUp="0" marks the direction as given with the style
    // None, which differs from not mentioning it.
    if (given && given->Present && (reader.HasAttribute(u"diagonalUp") || reader.HasAttribute(u"diagonalDown")))
        given->DiagonalStyle = true;
    ForEachChild(reader, [&] {
        TZvOneBorder* side = nullptr;
        bool* flag = nullptr;
        const bool flags = given && given->Present;
        switch (reader.TagToken()) {
        case xn::left: side = &borders.Left; flag = flags ? &given->Left : nullptr; break;
        case xn::right: side = &borders.Right; flag = flags ? &given->Right : nullptr; break;
        case xn::top: side = &borders.Top; flag = flags ? &given->Top : nullptr; break;
        case xn::bottom: side = &borders.Bottom; flag = flags ? &given->Bottom : nullptr; break;
        case xn::diagonal: side = &borders.Diagonal; flag = flags ? &given->Diagonal : nullptr; break;
        // The inner lines exist for a caller that passes outside; for others side stays null and
        // the element is skipped. Their flags live in outside itself and do not depend on given.
        case xn::horizontal:
            if (outside) {
                side = &outside->Horizontal;
                flag = &outside->HorizontalGiven;
            }
            break;
        case xn::vertical:
            if (outside) {
                side = &outside->Vertical;
                flag = &outside->VerticalGiven;
            }
            break;
        default: break;
        }
        // The flag is set for the element as such, so a side written without a style counts as
        // given, with the default line.
        if (flag)
            *flag = true;
        if (side)
            ReadBorderSide(reader, *side);
        else
            reader.SkipElement();
    });
}

// Works on the children of the element at the reader. Comparing local names alone lets it take dxf
// elements of whatever namespace; ReadDxf then adapts to the namespace of each.
void TXlsxRecordLoader::LoadDxfs(TDXFRecordList& list)
{
    ForEachChild(reader_, [&] {
        if (reader_.GetLocalName() == u"dxf")
            list.Add(ReadDxf());
        else
            reader_.SkipElement();
    });
}

// Values and given flags are kept apart throughout: an absent attribute still leaves a default in
// the value, and the flag alone tells that the file did not set it.
TRecordPtr<TDXFRecord> TXlsxRecordLoader::ReadDxf()
{
    TRecordPtr<TDXFRecord> dxf = TDXFRecord::Create();
    // The children are read in the dxf's own namespace, so that the same
    // reader serves dxfs of extension rules.
    struct TNamespaceScope {
        // The destructor puts the former default namespace back on each way out, an exception
        // included. The namespace is saved here, before the next statement changes it.
        TOpenXmlReader& Reader;
        std::u16string Saved;
        ~TNamespaceScope() { Reader.SetDefaultNamespace(std::move(Saved)); }
    } scope{reader_, reader_.DefaultNamespace()};
    reader_.SetDefaultNamespace(std::u16string(reader_.GetNamespaceURI()));
    ForEachNamedChild(reader_, [&](std::u16string_view local) {
        if (local == u"font") {
            // The font starts from the default and the options from empty, so a second font
            // element replaces the first altogether. The flags copied below say which of the
            // font's properties came from the file.
            dxf->Font = TZvFont::CreateDefault();
            dxf->FontOptions = TDxfFontOptions{};
            dxf->FontOptions.Present = true;
            TXlsxFontGiven given;
            ReadXlsxFontProperties(reader_, dxf->Font, &given);
            TDxfFontOptions& o = dxf->FontOptions;
            o.Name = given.Name;
            o.Size = given.Size;
            o.Color = given.Color;
            o.StyleMask = given.StyleBits;
            o.Underline = given.Underline;
            o.Family = given.Family;
            o.CharSet = given.CharSet;
            o.Scheme = given.Scheme;
        } else if (local == u"numFmt") {
            const std::u16string_view idText = reader_.GetAttribute(u"numFmtId");
            std::u16string code(reader_.GetAttribute(u"formatCode"));
            int32_t id = -1;
            // The same rule for ids as in ReadNumFmts; after the report the differential format
            // simply gets no number format from this element.
            if (!TryParseInt(idText, id) || id < 0)
                ReportInvalidValue(u"The number format \"" + ClipQuotedText(code) + u"\" of a differential format has "
                                       u"no usable id (\"" + ClipQuotedText(idText) + u"\"); it is left out.",
                                   options_.FileName);
            else
                dxf->SetNumberFormat(TFormatRecord::Create(std::move(code), options_.FileName, options_.RecoveryMode, id));
            reader_.SkipElement();
        } else if (local == u"fill") {
            // ReadFill passes the element by itself, as ReadBorder does further down, so a
            // SkipElement here would lose the next child.
            ReadFill(reader_, dxf->Fill, &dxf->FillOptions);
        } else if (local == u"alignment") {
            TDxfAlignment& a = dxf->Alignment;
            TDxfAlignmentGiven& g = dxf->AlignmentGiven;
            // The flags are taken from the attributes' presence, since ReadAlignment stores false
            // or 0 both for wrapText="0" and for no wrapText at all.
            g.HAlignment = reader_.HasAttribute(u"horizontal");
            g.VAlignment = reader_.HasAttribute(u"vertical");
            g.Rotation = reader_.HasAttribute(u"textRotation");
            g.WrapText = reader_.HasAttribute(u"wrapText");
            g.Indent = reader_.HasAttribute(u"indent");
            g.JustifyLast = reader_.HasAttribute(u"justifyLastLine");
            g.ShrinkToFit = reader_.HasAttribute(u"shrinkToFit");
            g.ReadingOrder = reader_.HasAttribute(u"readingOrder");
            g.RelativeIndent = reader_.HasAttribute(u"relativeIndent");
            ReadAlignment(reader_, a);
            a.RelativeIndent = reader_.GetAttributeAsInt(u"relativeIndent", 0);
            reader_.SkipElement();
        } else if (local == u"border") {
            // This has to come before ReadBorder, which sets flags only where Present is true and
            // reads the horizontal and vertical lines only into an OutsideBorders that exists.
            dxf->EnsureBorderOptions();
            ReadBorder(reader_, dxf->Borders, &dxf->BorderOptions, dxf->OutsideBorders.get());
        } else if (local == u"protection") {
            // An absent locked still stores true in Locked, so a reader of the record must look at
            // LockedGiven before using the value.
            dxf->LockedGiven = reader_.HasAttribute(u"locked");
            dxf->HiddenGiven = reader_.HasAttribute(u"hidden");
            dxf->Locked = reader_.GetAttributeAsBool(u"locked", true);
            dxf->Hidden = reader_.GetAttributeAsBool(u"hidden", false);
            reader_.SkipElement();
        } else {
            // Taking the outer XML also moves the reader past the child, so no skip is needed. The
            // pieces stay in file order.
            dxf->KeptXml.push_back(reader_.ReadOuterXml());
        }
    });
    return dxf;
}

// ReadXfList passes fillId on unchanged, so the fills must be appended in file order, one for each
// fill element; leaving out an empty one would shift the fills after it.
void TXlsxRecordLoader::ReadFills(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::fill) {
            reader_.SkipElement();
            return;
        }
        TZvFillPattern fill;
        ReadFill(reader_, fill);
        globals.Patterns.AppendPattern(fill);
    });
}

// Borders are found by position as fills are, through borderId, so an empty border element is
// appended too, with the default lines.
void TXlsxRecordLoader::ReadBorders(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::border) {
            reader_.SkipElement();
            return;
        }
        TZvBorders borders;
        ReadBorder(reader_, borders);
        globals.Borders.AppendBorder(borders);
    });
}

void TXlsxRecordLoader::ReadXfList(TWorkbookGlobals& globals, bool isStyle)
{
    TXFRecordList& list = isStyle ? globals.StyleXFs : globals.CellXFs;
    ForEachChild(reader_, [&] {
        if (reader_.GetLocalName() != u"xf") {
            reader_.SkipElement();
            return;
        }
        TXFValues v;
        // A style names the groups it sets; a cell format the groups it
        // takes from its style, which are the ones it does not apply.
        auto flag = [&](std::u16string_view name) {
            // Without applyFont both kinds get true: the style sets its font, and the cell format
            // takes the font from its style. With applyFont="1" a style still gets true but a cell
            // format false, as it then uses its own.
            return isStyle ? reader_.GetAttributeAsBool(name, true) : !reader_.GetAttributeAsBool(name, false);
        };
        v.LinkedStyle.NumberFormat = flag(u"applyNumberFormat");
        v.LinkedStyle.Font = flag(u"applyFont");
        v.LinkedStyle.Fill = flag(u"applyFill");
        v.LinkedStyle.Border = flag(u"applyBorder");
        v.LinkedStyle.Alignment = flag(u"applyAlignment");
        v.LinkedStyle.Protection = flag(u"applyProtection");
        // The number format is named by its id, as ReadNumFmts stores it, while fill and border
        // are named by their 0-based place in their lists.
        v.FormatIndex = reader_.GetAttributeAsInt(u"numFmtId", 0);
        v.FillIndex = reader_.GetAttributeAsInt(u"fillId", 0);
        v.BorderIndex = reader_.GetAttributeAsInt(u"borderId", 0);
        const int32_t parent = reader_.GetAttributeAsInt(u"xfId", 0);
        const bool quotePrefix = reader_.GetAttributeAsBool(u"quotePrefix", false);
        v.SxButton = reader_.GetAttributeAsBool(u"pivotButton", false);
        const int32_t fontId = reader_.GetAttributeAsInt(u"fontId", 0);
        // The model's font list has no font 4. The last id is past any list
        // already and stays there.
        v.FontIndex = fontId < 4 || fontId == INT32_MAX ? fontId : fontId + 1;
        v.IsStyle = isStyle;
        // A style format has no parent, so an xfId written on one is ignored; the quote prefix is
        // likewise kept for cell formats alone.
        v.Parent = isStyle ? TXFRecord::NoParent : parent;
        v.Lotus123Prefix = !isStyle && quotePrefix;
        // The defaults, general and bottom in the codes of HAlignmentCode and VAlignmentCode, go
        // in before the children, as ReadAlignment leaves a field alone when its name is absent or
        // unknown.
        v.HAlignment = 0;
        v.VAlignment = 2;
        v.Locked = true;
        v.Hidden = false;
        // All attributes of the xf have to be read by now, since the reader leaves its tag here.
        ForEachChild(reader_, [&] {
            switch (reader_.TagToken()) {
            case xn::alignment: ReadAlignment(reader_, v); break;
            case xn::protection:
                v.Locked = reader_.GetAttributeAsBool(u"locked", true);
                v.Hidden = reader_.GetAttributeAsBool(u"hidden", false);
                break;
            default: break;
            }
            reader_.SkipElement();
        });
        list.Add(TXFRecord::CreateFromValues(v));
    });
}

void TXlsxRecordLoader::ReadCellStyles(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::cellStyle) {
            reader_.SkipElement();
            return;
        }
        const int32_t level = reader_.GetAttributeAsInt(u"iLevel", -1);
        const bool hidden = reader_.GetAttributeAsBool(u"hidden", false);
        const bool custom = reader_.GetAttributeAsBool(u"customBuiltin", false);
        // A value of -1 marks a style that is not built in. Such a style needs a name of 1 to
        // MaxNameLength characters and is otherwise dropped without a report; a built-in one
        // passes this test whatever its name.
        const int32_t builtIn = reader_.GetAttributeAsInt(u"builtinId", -1);
        const int32_t xf = reader_.GetAttributeAsInt(u"xfId", 0);
        // Copied before SkipElement, because the name is used after the reader has left the tag.
        const std::u16string name(reader_.GetAttribute(u"name"));
        reader_.SkipElement();
        // A style without a name of its own cannot be kept.
        if (builtIn < 0 && (name.empty() || name.size() > TStyleRecord::MaxNameLength))
            return;
        globals.Styles.Add(TStyleRecord::CreateNamed(name, xf, builtIn, custom, hidden, level));
    });
}

// Of the children of colors just the indexed palette is read here; the others go to
// KeepGlobalsElement, as unlisted children of the style sheet do.
void TXlsxRecordLoader::ReadColors(TWorkbookGlobals& globals)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::indexedColors) {
            KeepGlobalsElement(globals);
            return;
        }
        int32_t n = 0;
        ForEachChild(reader_, [&] {
            if (reader_.TagToken() == xn::rgbColor) {
                // The first eight entries are passed over and the palette starts at the ninth:
                // entry 8 sets colour 0 and entry 63 sets colour 55. Entries from 64 on are
                // ignored, and a short list leaves the remaining colours as they were.
                if (n >= 8 && n < 64) {
                    // The alpha byte is forced to opaque whatever the file says: 00FF0000 becomes
                    // FFFF0000. A missing rgb reads as 0 and gives opaque black.
                    const uint32_t argb = static_cast<uint32_t>(reader_.GetAttributeAsHex(u"rgb", 0)) | 0xFF000000u;
                    globals.SetColorPalette(n - 8, TUIColor::FromArgbValue(static_cast<int32_t>(argb)));
                }
                // Counts the entries outside the range as well, since an entry's place in the list
                // decides which colour it sets.
                ++n;
            }
            reader_.SkipElement();
        });
    });
}

} // namespace zv
