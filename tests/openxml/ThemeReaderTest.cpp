// The theme part reader: schemes, kept elements, recovered values, the
// corpus themes and theme colours of cells resolved through them.
#include <gtest/gtest.h>

#include <filesystem>

#include "TestData.h"
#include "core/ExcelColor.h"
#include "core/ZuraVezErrorInfo.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxThemeReader.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

using namespace zv;

namespace {

// Binds the prefix a that the XML fragments of these tests use. Theme() puts it on the root, and a
// root written by hand, as in the malformed test, has to splice it in as well.
const std::string kA = "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\"";

// Collects the recovery reports while alive.
struct TThemeReports {
    std::vector<std::u16string> Messages;
    // The error handler is one static slot, and the lambda stored in it captures this. The object
    // must therefore stay where it was built: a copy would not receive reports, they would still
    // go to the first object's Messages.
    TThemeReports()
    {
        ZuraVezTrace::SetOnError([this](const TZuraVezErrorInfo& e) { Messages.push_back(e.Message); });
    }
    // Clears the slot, because the stored lambda would otherwise point to a destroyed object. A
    // handler set before this object was built is not put back.
    ~TThemeReports() { ZuraVezTrace::SetOnError({}); }
};

// Reads the part straight from memory with no package around it. The stream and the reader end
// with the call, so the record has to own what it keeps. Exceptions pass through to the caller,
// which the malformed test relies on.
TThemeRecord ReadTheme(const std::string& xml)
{
    TMemoryStream stream(std::vector<uint8_t>(xml.begin(), xml.end()));
    auto reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    TThemeRecord record;
    ReadXlsxThemePart(*reader, record);
    return record;
}

// The two arguments differ in where they land: elements go inside a:themeElements and tail after
// it. That decides the level an uninterpreted element is kept under, Elements for the first and
// Theme for the second.
std::string Theme(const std::string& elements, const std::string& tail = "")
{
    return "<a:theme " + kA + " name=\"T\"><a:themeElements>" + elements + "</a:themeElements>" + tail +
           "</a:theme>";
}

// The result refers into the theme held by the record, so the record must outlive it. The pointers
// on the way are dereferenced unchecked.
const TThemeFormatScheme& Formats(const TThemeRecord& r) { return *r.Theme->GetElements()->GetFormatScheme(); }

} // namespace

TEST(ThemeReader, SchemesAndKeptElements)
{
    const TThemeRecord r = ReadTheme(Theme(
        "<a:clrScheme name=\"Mine\"><a:dk1><a:sysClr val=\"windowText\" lastClr=\"000000\"/></a:dk1>"
        "<a:lt1><a:srgbClr val=\"FEFEFE\"/></a:lt1><a:accent1><a:srgbClr val=\"4472C4\"><a:lumMod val=\"75000\"/>"
        "</a:srgbClr></a:accent1><a:extLst><a:ext uri=\"x\"/></a:extLst></a:clrScheme>"
        "<a:fontScheme name=\"F\"><a:majorFont><a:latin typeface=\"Calibri Light\" panose=\"020F0302020204030204\"/>"
        "<a:ea typeface=\"\"/><a:cs typeface=\"\"/><a:font script=\"Jpan\" typeface=\"J\"/><a:extLst/></a:majorFont>"
        "<a:minorFont/></a:fontScheme>"
        "<a:fmtScheme name=\"S\"><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
        "<a:blipFill/><a:noFill/></a:fillStyleLst>"
        "<a:lnStyleLst><a:ln w=\"6350\" cap=\"flat\" cmpd=\"sng\" algn=\"ctr\"><a:solidFill><a:schemeClr val=\"phClr\"/>"
        "</a:solidFill><a:prstDash val=\"sysDot\"/><a:miter lim=\"800000\"/><a:tailEnd type=\"arrow\" w=\"lg\"/>"
        "<a:custDash/></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle/></a:effectStyleLst>"
        "<a:unknown/></a:fmtScheme><a:other/>",
        "<a:objectDefaults/><a:extLst/>"));
    EXPECT_EQ(r.Theme->GetName(), u"T");
    const TThemeColorScheme& colors = *r.Theme->GetElements()->GetColorScheme();
    EXPECT_EQ(colors.GetName(), u"Mine");
    // Colours are addressed by a fixed index, not by their order in the XML: dk1 is written first
    // but has index 1, lt1 has 0, and accent1 has 4.
    EXPECT_EQ(colors.GetColor(0), TDrawingColor::FromRgb(0xFE, 0xFE, 0xFE));
    // The element also carries lastClr 000000, yet the value stays a system colour and does not
    // turn into plain black.
    EXPECT_EQ(colors.GetColor(1), TDrawingColor::FromSystem(30));
    // The lumMod child is stored with the colour as a transform, not worked into 4472C4 while
    // reading.
    EXPECT_EQ(colors.GetColor(4).GetColorTransforms().size(), 1u);
    EXPECT_EQ(colors.GetColor(5), DefaultThemeColor(5));  // not in the file

    const TThemeFontScheme& fonts = *r.Theme->GetElements()->GetFontScheme();
    EXPECT_EQ(fonts.GetMajorFont().Latin.Typeface, u"Calibri Light");
    EXPECT_EQ(fonts.GetMajorFont().Latin.Panose, u"020F0302020204030204");
    EXPECT_EQ(fonts.GetMajorFont().GetScripts(), std::vector<std::u16string>{u"Jpan"});
    EXPECT_EQ(fonts.GetMinorFont().Latin.Typeface, u"Calibri");  // empty element: the built-in font

    // The picture fill keeps its place: a style reference counts it.
    ASSERT_EQ(Formats(r).GetFillStyles().Count(), 3);
    // Indexes count from 0 in document order: the solid fill is 0, the picture fill 1 and the
    // empty noFill 2.
    EXPECT_EQ(Formats(r).GetFillStyles().GetItem(1)->GetFillType(), TFillStyleType::Blip);
    EXPECT_EQ(Formats(r).GetFillStyles().GetItem(2)->GetFillType(), TFillStyleType::NoFill);
    ASSERT_EQ(Formats(r).GetLineStyles().Count(), 1);
    const TLineStyle& line = *Formats(r).GetLineStyles().GetItem(0);
    // Line widths are in EMU, 12700 to a point, so 6350 is half a point.
    EXPECT_EQ(line.Width.GetValue(), 6350);
    EXPECT_EQ(line.Cap.GetValue(), TLineCap::Flat);
    EXPECT_EQ(line.Dashing.GetValue(), TLineDashing::DotSys);
    EXPECT_EQ(line.Join.GetValue(), TLineJoin::Miter);
    // The a:tailEnd gives a type and a width but no length, and the absent length reads as Medium.
    EXPECT_EQ(line.TailArrow.GetValue(), TLineArrow::Create(TArrowStyle::Arrow, TArrowLen::Medium, TArrowWidth::Large));
    // There is no a:headEnd, so the value stays null instead of being filled with a default arrow.
    EXPECT_TRUE(line.HeadArrow.IsNull());
    // An a:custDash is not interpreted; its markup is kept with the line, so it is not lost.
    ASSERT_EQ(line.Extensions.size(), 1u);
    EXPECT_NE(line.Extensions[0].find(u"custDash"), std::u16string::npos);
    EXPECT_NE(Formats(r).GetEffectStyles().Text.find(u"effectStyle"), std::u16string::npos);

    const auto kept = [&](TThemeKeptLevel level) { return r.Kept[static_cast<size_t>(level)].size(); };
    // The two are a:objectDefaults and a:extLst from the tail. Below, a:other counts for Elements,
    // and the extLst inside the colour scheme and the one inside the major font count for their
    // own levels.
    EXPECT_EQ(kept(TThemeKeptLevel::Theme), 2u);
    EXPECT_EQ(kept(TThemeKeptLevel::Elements), 1u);
    EXPECT_EQ(kept(TThemeKeptLevel::ColorScheme), 1u);
    EXPECT_EQ(kept(TThemeKeptLevel::MajorFont), 1u);
    EXPECT_EQ(kept(TThemeKeptLevel::MinorFont), 0u);
    EXPECT_EQ(kept(TThemeKeptLevel::FontScheme), 0u);
}

TEST(ThemeReader, DamagedValuesAreReplacedAndReported)
{
    // Must stand before the read, since reports are raised while the part is being read.
    TThemeReports reports;
    const TThemeRecord r = ReadTheme(Theme(
        "<a:clrScheme name=\"C\"><a:accent1><a:srgbClr val=\"XYZ123\"/></a:accent1>"
        "<a:accent2><a:schemeClr val=\"accent1\"/></a:accent2></a:clrScheme>"
        "<a:fmtScheme><a:fillStyleLst><a:gradFill><a:gsLst/></a:gradFill>"
        "<a:gradFill><a:gsLst><a:gs pos=\"150000\"><a:srgbClr val=\"FF0000\"/></a:gs>"
        "<a:gs pos=\"-5\"><a:srgbClr val=\"00FF00\"/></a:gs><a:gs pos=\"abc\"/></a:gsLst>"
        "<a:lin ang=\"5400000\" scaled=\"1\"/></a:gradFill>"
        "<a:pattFill prst=\"bogus\"/></a:fillStyleLst>"
        "<a:lnStyleLst><a:ln w=\"-3\"/></a:lnStyleLst></a:fmtScheme>"));
    const TThemeColorScheme& colors = *r.Theme->GetElements()->GetColorScheme();
    EXPECT_EQ(colors.GetColor(4), TDrawingColor());         // non-hex: the empty colour
    EXPECT_EQ(colors.GetColor(5), DefaultThemeColor(5));    // a theme colour cannot define one
    const TFillStyleList& fills = Formats(r).GetFillStyles();
    // Damaged fills still take their places, as a style reference counts positions: dropping the
    // empty gradient would shift the two after it.
    ASSERT_EQ(fills.Count(), 3);
    EXPECT_TRUE(static_cast<const TGradientFill&>(*fills.GetItem(0)).GetStops().empty());
    const auto& stops = static_cast<const TGradientFill&>(*fills.GetItem(1)).GetStops();
    ASSERT_EQ(stops.size(), 3u);
    // Positions are in 100000ths and held to 0..1, and the stops come out sorted by position, not
    // in file order. 150000 would be 1.5 and becomes 1, so the file's first stop is last. The stop
    // without a colour had the position "abc", which reads as 0.
    EXPECT_EQ(stops[0].Position(), 0);
    EXPECT_EQ(stops[0].Color(), TDrawingColor());
    EXPECT_EQ(stops[2].Position(), 1);
    // Angles are in 60000ths of a degree: 5400000 / 60000 = 90.
    EXPECT_EQ(static_cast<const TDrawingLinearGradient*>(static_cast<const TGradientFill&>(*fills.GetItem(1)).GetGradientDef())->Angle, 90);
    // An unknown pattern: the cross, black on white.
    const auto& pattern = static_cast<const TPatternFill&>(*fills.GetItem(2));
    EXPECT_EQ(pattern.GetPattern(), 22);
    EXPECT_EQ(pattern.GetForeColor().ToColor(nullptr), TUIColor::FromRgb(0, 0, 0));
    EXPECT_EQ(pattern.GetBackColor().ToColor(nullptr), TUIColor::FromRgb(255, 255, 255));
    EXPECT_EQ(Formats(r).GetLineStyles().GetItem(0)->Width.GetValue(), DefaultLineWidth());
    // A lower bound, so a change that reports one value twice does not break the test.
    EXPECT_GE(reports.Messages.size(), 7u);
}

TEST(ThemeReader, PresetColoursByEverySpelling)
{
    const TThemeRecord r = ReadTheme(Theme(
        "<a:clrScheme name=\"P\"><a:accent1><a:prstClr val=\"dkSeaGreen\"/></a:accent1>"
        "<a:accent2><a:prstClr val=\"darkSeaGreen\"/></a:accent2>"
        "<a:accent3><a:prstClr val=\"lightGoldenrodYellow\"/></a:accent3>"
        "<a:accent4><a:prstClr val=\"darkGrey\"/></a:accent4>"
        "<a:accent5><a:prstClr val=\"notAColour\"/></a:accent5></a:clrScheme>"));
    const TThemeColorScheme& colors = *r.Theme->GetElements()->GetColorScheme();
    // accent1 to accent5 have the indexes 4 to 8. The short spelling dkSeaGreen has a preset of
    // its own and is not an alias of darkSeaGreen, which the next check compares by its RGB value.
    EXPECT_EQ(colors.GetColor(4), TDrawingColor::FromPreset(37));
    EXPECT_EQ(colors.GetColor(5).ToColor(nullptr), TUIColor::FromRgb(0x8F, 0xBC, 0x8F));  // not dkSeaGreen's 8FBC8B
    EXPECT_EQ(colors.GetColor(6).ToColor(nullptr), TUIColor::FromRgb(0xFA, 0xFA, 0xD2));
    EXPECT_EQ(colors.GetColor(7), TDrawingColor::FromPreset(28));
    EXPECT_EQ(colors.GetColor(8), TDrawingColor());  // unknown: the empty colour
}

TEST(ThemeReader, MalformedXmlGivesACodedError)
{
    // a:themeElements is still open when a:theme closes. The check accepts the common exception
    // base, so it does not fix the error code.
    EXPECT_THROW(ReadTheme("<a:theme " + kA + "><a:themeElements><a:clrScheme></a:theme>"), EZuraVezException);
}

TEST(ThemeReader, EveryCorpusWorkbookThemeLoads)
{
    int withTheme = 0;
    for (const auto& e : std::filesystem::directory_iterator(zvtest::TestDataDir() + "xlsx")) {
        const std::string ext = e.path().extension().string();
        if (ext != ".xlsx" && ext != ".xlsm" && ext != ".xltx")
            continue;
        SCOPED_TRACE(e.path().filename().string());
        TXlsFile file;
        // ASSERT leaves the whole test at the first workbook that fails to open; the trace above
        // names that workbook.
        ASSERT_NO_THROW(file.OpenFile(Utf8ToUtf16(e.path().string()), FileFormatAutomatic));
        auto record = std::dynamic_pointer_cast<TThemeRecord>(file.Workbook().Globals->ThemeData);
        ASSERT_TRUE(record);
        // Asked for before the FromFile check, so GetTheme also runs on workbooks that have no
        // theme part.
        const ITheme theme = file.GetTheme();
        if (!record->FromFile)
            continue;  // no theme part
        ++withTheme;
        EXPECT_EQ(theme->GetElements()->GetColorScheme()->GetColors().size(), 12u);
        EXPECT_FALSE(theme->GetElements()->GetFontScheme()->GetMinorFont().Latin.Typeface.empty());
        EXPECT_GE(theme->GetElements()->GetFormatScheme()->GetFillStyles().Count(), 3);
        EXPECT_GE(theme->GetElements()->GetFormatScheme()->GetLineStyles().Count(), 3);
    }
    // Keeps the loop from passing when it has checked nothing, as with an empty folder or a reader
    // that no longer sets FromFile.
    EXPECT_GE(withTheme, 27);
}

TEST(ThemeReader, CellThemeColoursResolveThroughTheFileTheme)
{
    TXlsFile file;
    file.OpenFile(Utf8ToUtf16(zvtest::TestData("xlsx/phpss__double_attr_drawing.xlsx")), FileFormatAutomatic);
    // The file's theme is the 2013 one: accent 6 is 70AD47 (the built-in theme has F79646).
    EXPECT_EQ(file.GetThemeColor(9), TDrawingColor::FromRgb(0x70, 0xAD, 0x47));
    EXPECT_EQ(file.GetThemeFont(2)->Latin.Typeface, u"Calibri Light");
    file.SetActiveSheetByName(u"TOSHIBA_HITACHI_SKYWORTH");
    // Row and column count from 1, so 8 is column H.
    const TZvFormat format = file.GetCellFormatRecord(1, 8);  // H1
    // The cell keeps the theme index and the tint, not a finished RGB value; the colour is worked
    // out when ToColor is given the file whose theme applies.
    ASSERT_EQ(format.Fill.FgColor, TExcelColor::FromThemeTint(9, 0.7999816888943144));
    // By hand: 70AD47 has the channel extremes 173 and 71, so its lightness is 244 / 510 = 0.478.
    // The tint raises that to 0.478 * 0.2 + 0.8 = 0.896, and hue and saturation stay.
    const TUIColor rgb = format.Fill.FgColor.ToColor(&file);
    // E2F0D9 by an independent HLS computation (Python colorsys) of 70AD47
    // lightened by the tint; integer HLS rounding may differ by one step.
    EXPECT_NEAR(rgb.GetR(), 0xE2, 1);
    EXPECT_NEAR(rgb.GetG(), 0xF0, 1);
    EXPECT_NEAR(rgb.GetB(), 0xD9, 1);
}
