/*
 * Turns the records of a binary chart into plain option structs by walking a record's children in
 * list order and picking them by type. A later LINEFORMAT or AREAFORMAT replaces an earlier one,
 * while only the first GELFRAME run is kept. SHAPEPROPSSTREAM data is laid over what was gathered
 * so far, so its effect depends on the records before it. DescribeLabel builds on GetTextOptions,
 * GetLabelFlags and GetFrameOptions, and the frame, wall and plot area functions all end in
 * GetChartFrameOptions. Nothing is cached: each call decodes the records again.
 */
#include "drawing/chart/ChartFormatOptions.h"

#include "drawing/chart/ChartGelFrame.h"
#include "drawing/officeart/BlipStore.h"
#include "drawingmodel/chart/ChartShapeProps.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "model/FontRecord.h"

namespace zv {

namespace {

// A FONTX index as the workbook's font: below 0 or past the list reads font 0.
TZvFont FontOf(const TFontRecordList& fonts, int32_t index)
{
    if (index < 0 || index > fonts.Count())
        index = 0;
    return fonts.GetFont(index);
}

// Folds the XML dash names into the few patterns a chart line has, so the system and long variants
// lose their difference: "sysDash" and "lgDash" both give 1.
int32_t DashPattern(std::u16string_view dash)
{
    if (dash == u"dash" || dash == u"sysDash" || dash == u"lgDash")
        return 1;
    if (dash == u"dot" || dash == u"sysDot")
        return 2;
    if (dash == u"dashDot" || dash == u"sysDashDot" || dash == u"lgDashDot")
        return 3;
    if (dash == u"dashDotDot" || dash == u"sysDashDotDot" || dash == u"lgDashDotDot")
        return 4;
    // Solid lines and names not listed above end here alike.
    return 0;
}

// A colour as 0xRRGGBB, theme colours through the workbook; none when it
// does not resolve (a theme colour without workbook).
std::optional<uint32_t> Rgb(const TDrawingColor& color, const IWorkbookColors* colors)
{
    const TUIColor shown = color.ToColor(colors);
    if (shown.IsEmpty())
        return std::nullopt;
    // The mask drops the alpha byte, as the options hold plain RGB: 0xFF336699 becomes 0x336699.
    return shown.ToArgbUnsigned() & 0xFFFFFF;
}

// The picture fill with the picture's bytes.
IFillStyle PictureFill(const TBlipFill& like, const TBlipBytes& bytes)
{
    // The fill passed in is const, so a copy of its blip gets the bytes and a new fill is built
    // around it. DPI, rotation, source rectangle and the tile or stretch mode carry over; a tile
    // wins when both are set.
    TBlip blip = like.Blip;
    blip.Data = bytes;
    if (like.Tile.HasValue())
        return std::make_shared<TBlipFill>(like.Dpi, like.RotWithShape, std::move(blip), like.SourceRect,
                                           like.Tile.GetValue());
    return std::make_shared<TBlipFill>(like.Dpi, like.RotWithShape, std::move(blip), like.SourceRect, like.Stretch);
}

// Used for a marker whose picture comes from a GELFRAME, where no XML fill gives a mode: the whole
// picture, without a source rectangle, under a default stretch.
IFillStyle StretchedPicture(const TBlipBytes& bytes)
{
    TBlip blip;
    blip.Data = bytes;
    return std::make_shared<TBlipFill>(0, true, std::move(blip), Nullable<TDrawingRelativeRect>(),
                                       Nullable<TBlipFillStretch>(TBlipFillStretch{}));
}

// A label's text with the runs that start inside it.
TRichString WithRuns(const std::u16string& text, const std::vector<TChartRun>& runs)
{
    // Only runs with a strictly rising start inside the text are kept. For a text of 10
    // characters, runs at 0, 5, 5 and 12 leave those at 0 and 5: of two runs at the same place the
    // first wins, and 12 lies past the end.
    std::vector<TRTFRun> inside;
    for (const TChartRun& run : runs)
        if (run.FirstChar < text.size() && (inside.empty() || inside.back().FirstChar < run.FirstChar))
            inside.push_back(TRTFRun::Create(run.FirstChar, run.Font));
    return TRichString::CreateWithRuns(text, std::move(inside));
}

// What a label's link shows: a literal its SERIESTEXT, a formula what the
// workbook reads of it, an automatic link nothing.
std::vector<std::u16string> LinkTexts(const TChartAIRecord& link, const TChartLinkTexts* linkTexts)
{
    if (link.ReferenceType == TChartAIRecord::RefText)
        return {link.LiteralText()};
    // Both the pointer and the function it points to may be empty, and either case gives no texts.
    if (link.ReferenceType == TChartAIRecord::RefFormula && linkTexts && *linkTexts)
        return (*linkTexts)(link);
    return {};
}

// A GELFRAME's picture (its fill blip) as a file of its kind; nil when it
// has none or the blip holds no picture.
TBlipBytes GelFramePicture(const TShapeOptions& options)
{
    // A null result is a normal answer here, not a failure: GetChartSeriesOptions then leaves the
    // marker's fill as the record gave it.
    const TBytes* blip = options.GetComplex(TShapeOptions::FillBlip);
    if (!blip)
        return nullptr;
    TBytes picture;
    // Both tests are needed to refuse a blip of unknown kind as well as one of a known kind that
    // yields no bytes.
    if (SaveBlipBytes(*blip, 0, &picture) == TXlsImgType::Unknown || picture.empty())
        return nullptr;
    return std::make_shared<const TBytes>(std::move(picture));
}

} // namespace

TChartTextOptions GetTextOptions(const TChartTextRecord& text)
{
    TChartTextOptions o;
    // The record and the options number the alignments differently: 4 in the record becomes 5
    // here. A 1 and any value outside the list read as left.
    switch (text.HorizontalAlignment()) {
    case 2: o.HorizontalAlignment = 2; break;
    case 3: o.HorizontalAlignment = 3; break;
    case 4: o.HorizontalAlignment = 5; break;
    default: o.HorizontalAlignment = 1;
    }
    // The vertical values are the record's less one, so 2 becomes 1. A value outside 2 to 4 reads
    // as top.
    switch (text.VerticalAlignment()) {
    case 2: o.VerticalAlignment = 1; break;
    case 3: o.VerticalAlignment = 2; break;
    case 4: o.VerticalAlignment = 3; break;
    default: o.VerticalAlignment = 0;
    }
    o.BackgroundMode = text.BackgroundMode();
    o.Color = ChartRgb(text.TextColor());
    o.X = text.X();
    o.Y = text.Y();
    o.Width = text.Width();
    o.Height = text.Height();
    o.Rotation = text.Rotation();
    // There is no break, so the last POS child decides; without one Position stays empty, which
    // differs from a position of all zeros.
    for (const auto& c : text.Children)
        if (const auto* pos = dynamic_cast<const TChartPosRecord*>(c.get()))
            o.Position = TChartPosition{pos->TopLeftMode(), pos->BottomRightMode(), pos->X1(), pos->Y1(), pos->X2(), pos->Y2()};
    return o;
}

// Font stays empty when the text has no FONTX child, so a caller can tell that from a text that
// names font 0.
TChartTextOptions GetTextOptionsWithFont(const TChartTextRecord& text, const TFontRecordList& fonts)
{
    TChartTextOptions o = GetTextOptions(text);
    for (const auto& c : text.Children)
        if (const auto* font = dynamic_cast<const TChartFontXRecord*>(c.get()))
            o.Font = FontOf(fonts, font->FontIndex());
    return o;
}

TChartLabelFlags GetLabelFlags(const TChartTextRecord& text)
{
    const uint16_t f = text.LabelFlags();
    TChartLabelFlags l;
    l.AutoColor = f & 0x0001;
    l.ShowLegendKey = f & 0x0002;
    l.ShowValue = f & 0x0004;
    l.AutoText = f & 0x0010;
    l.Deleted = f & 0x0040;
    l.ShowPercentage = f & 0x1000;
    l.ShowBubbleSize = f & 0x2000;
    // Two separate bits, 0x4000 and 0x0800, ask for the category name, and either one is enough.
    l.ShowCategoryName = f & 0x4800;
    l.Position = text.LabelPosition();
    return l;
}

// The first link with object 4 answers. Links to a title or an axis are passed over, so their
// series index is never taken for a real one.
int32_t LinkedSeries(const TChartTextRecord& text)
{
    for (const auto& c : text.Children)
        if (const auto* link = dynamic_cast<const TChartObjectLinkRecord*>(c.get()); link && link->LinkedObject() == 4)
            return link->SeriesIndex();
    return -1;
}

// Fills the label from the record's own fields first and then lets the children refine it. The
// texts are only collected inside the loop and joined with their runs after it, because the ALRUNS
// child may stand behind the AI child that gives the text.
TChartLabel DescribeLabel(const TChartTextRecord& text, const TFontRecordList& fonts, const IFormulaGlobals* globals,
                          const TChartLinkTexts* linkTexts, const IWorkbookColors* colors)
{
    TChartLabel label;
    label.Text = GetTextOptions(text);
    label.Flags = GetLabelFlags(text);
    std::vector<std::u16string> texts;
    for (const auto& c : text.Children) {
        if (const auto* ext = dynamic_cast<const TChartDataLabExtContentsRecord*>(c.get())) {
            // The extended contents overrule the flags read from the TEXT record, including
            // turning them off. AutoText, AutoColor, ShowLegendKey, Deleted and Position are not
            // touched and stay as the record gave them.
            label.Flags.ShowValue = ext->ShowValue();
            label.Flags.ShowSeriesName = ext->ShowSeriesName();
            label.Flags.ShowCategoryName = ext->ShowCategoryName();
            label.Flags.ShowPercentage = ext->ShowPercentage();
            label.Flags.ShowBubbleSize = ext->ShowBubbleSize();
            label.Separator = ext->Separator();
        } else if (const auto* font = dynamic_cast<const TChartFontXRecord*>(c.get())) {
            label.Text.Font = FontOf(fonts, font->FontIndex());
        } else if (const auto* link = dynamic_cast<const TChartObjectLinkRecord*>(c.get())) {
            label.LinkedObject = link->LinkedObject();
            label.SeriesIndex = link->SeriesIndex();
            label.PointIndex = link->PointIndex();
        } else if (const auto* frame = dynamic_cast<const TChartFrameRecord*>(c.get())) {
            label.Frame = GetFrameOptions(*frame, colors);
        } else if (const auto* runs = dynamic_cast<const TChartALRunsRecord*>(c.get())) {
            // A further ALRUNS child replaces the runs of the one before instead of adding to
            // them.
            label.Runs.clear();
            for (uint16_t r = 0; r < runs->RunCount(); ++r)
                label.Runs.push_back({runs->RunFirstChar(r), FontOf(fonts, runs->RunFont(r))});
        } else if (const auto* ai = dynamic_cast<const TChartAIRecord*>(c.get()); ai && ai->LinkId == 0) {
            // The formula is kept even for a label with automatic text; only the shown texts
            // depend on AutoText.
            if (ai->ReferenceType == TChartAIRecord::RefFormula)
                label.Formula = ChartLinkText(ai, globals);
            // Bit 0 marks a link with its own number format. Without it NumberFormat stays empty,
            // so that a format index of 0 is not mistaken for none.
            if (ai->Flags & 1)
                label.NumberFormat = ai->NumberFormat;
            if (!label.Flags.AutoText)
                texts = LinkTexts(*ai, linkTexts);
        }
    }
    // The label's own text shows with its runs.
    for (const std::u16string& shown : texts)
        label.Texts.push_back(WithRuns(shown, label.Runs));
    return label;
}

TChartFrameOptions GetChartFrameOptions(const std::vector<TChartRecordPtr>& children, const IWorkbookColors* colors)
{
    TChartFrameOptions o;
    for (size_t i = 0; i < children.size(); ++i) {
        const TChartRecord* c = children[i].get();
        if (const auto* props = dynamic_cast<const TChartShapePropsStreamRecord*>(c)) {
            // The stream changes single properties, so it starts from the line read so far, or
            // from a default one. A LINEFORMAT that follows replaces the result whole.
            TChartLineOptions line = o.Line.value_or(TChartLineOptions{});
            ApplyLine(ReadChartShapeProps(*props), line, colors);
            o.Line = line;
        } else if (const auto* line = dynamic_cast<const TChartLineFormatRecord*>(c)) {
            o.Line = ChartLineOptions(*line);
        } else if (const auto* area = dynamic_cast<const TChartAreaFormatRecord*>(c)) {
            o.Fill = ChartFillOptions(*area);
        } else if (c->Id == chartid::GelFrame && !o.GelFrame) {
            // The continuation records were read with the first, so the walk skips them. For a run
            // at 2, 3 and 4, next is 5 and i becomes 4, which the loop's own step moves to 5.
            size_t next = i + 1;
            o.GelFrame = ReadChartGelFrame(children, i, &next);
            i = next - 1;
        }
    }
    return o;
}

TChartFrameOptions GetFrameOptions(const TChartFrameRecord& frame, const IWorkbookColors* colors)
{
    return GetChartFrameOptions(frame.Children, colors);
}

TChartFrameOptions GetChartAxisWall(const TChartAxisRecord& axis, const IWorkbookColors* colors)
{
    TChartFrameOptions o = GetChartFrameOptions(axis.Children, colors);
    // GetChartFrameOptions also collects the line records and streams of the axis block, and these
    // must not be drawn as the wall's border.
    o.Line.reset();
    return o;
}

std::optional<TChartFrameOptions> GetChartPlotArea(const TChartRecord& axisParent, const IWorkbookColors* colors)
{
    const std::vector<TChartRecordPtr>& list = axisParent.Children;
    size_t plot = list.size();
    // The search runs to the end, so that the last PLOTAREA counts.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->Id == chartid::PlotArea)
            plot = i;
    // One test covers two cases. Without a PLOTAREA plot is still the list's size; with one as the
    // last of three children plot is 2, and 2 + 1 reaches the size, so no record follows it.
    if (plot + 1 >= list.size())
        return std::nullopt;
    const auto* frame = dynamic_cast<const TChartFrameRecord*>(list[plot + 1].get());
    if (!frame)
        return std::nullopt;
    return GetFrameOptions(*frame, colors);
}

// Order matters in this walk: marker type overrides and shape streams change only options that an
// earlier record has already set, and a later LINEFORMAT, AREAFORMAT or MARKERFORMAT replaces the
// whole option together with those changes.
TChartSeriesOptions GetChartSeriesOptions(const TChartDataFormatRecord& format, const IWorkbookColors* colors)
{
    TChartSeriesOptions o;
    o.PointIndex = format.PointIndex();
    const std::vector<TChartRecordPtr>& list = format.Children;
    for (size_t i = 0; i < list.size(); ++i) {
        const TChartRecord* c = list[i].get();
        if (const auto* frt = dynamic_cast<const TChartCrtMlFrtRecord*>(c)) {
            // Without a marker read before, there is nothing to override and the record is passed
            // over.
            if (o.Marker)
                o.Marker->Type = static_cast<uint16_t>(frt->GetTokenValue(o.Marker->Type));
        } else if (const auto* props = dynamic_cast<const TChartShapePropsStreamRecord*>(c)) {
            const TChartShapeProps p = ReadChartShapeProps(*props);
            if (p.ObjectKind == 1) {
                // Only a fill or line the XML gives as none blanks the
                // record's: a stream that states none (its bare header, an
                // empty spPr) leaves them as they are drawn.
                if (o.Fill && p.NoFill && p.Fill)
                    o.Fill->Pattern = 0;
                if (o.Line && p.NoLine && p.HasLine)
                    o.Line->Pattern = 5;
                // Unlike GetChartFrameOptions, a stream here never creates a line: it only changes
                // one that a LINEFORMAT gave.
                if (o.Line)
                    ApplyLine(p, *o.Line, colors);
            } else if (p.ObjectKind == 2 && o.Marker) {
                // These flags are assigned outright, so a later marker stream can also clear what
                // an earlier one set.
                o.Marker->NoForeground = p.NoLine;
                o.Marker->NoBackground = p.NoFill;
                o.Marker->ExactSize = p.Exact24;
                ApplyMarkerFill(p, *o.Marker, colors);
            }
            // Once set, this stays set; a later stream of kind 0 does not clear it.
            o.HasShapeProperties = o.HasShapeProperties || p.ObjectKind != 0;
        } else if (const auto* line = dynamic_cast<const TChartLineFormatRecord*>(c)) {
            o.Line = ChartLineOptions(*line);
        } else if (const auto* marker = dynamic_cast<const TChartMarkerFormatRecord*>(c)) {
            o.Marker = ChartMarkerOptions(*marker);
            // A picture fill read before makes the marker a picture.
            if (o.GelFrame && (o.Marker->Picture = GelFramePicture(*o.GelFrame)))
                o.Marker->Fill = StretchedPicture(o.Marker->Picture);
            if (o.GelFrame && o.GelFrame->GetInt(0x180, 0) == 3)
                o.Marker->Type = 10;
        } else if (const auto* area = dynamic_cast<const TChartAreaFormatRecord*>(c)) {
            o.Fill = ChartFillOptions(*area);
        } else if (const auto* pie = dynamic_cast<const TChartPieFormatRecord*>(c)) {
            o.Explosion = pie->Explosion();
        } else if (const auto* serFmt = dynamic_cast<const TChartSerFmtRecord*>(c)) {
            o.Smoothed = serFmt->Smoothed();
            o.Bubbles3D = serFmt->Bubbles3D();
            o.Shadow = serFmt->Shadow();
        } else if (c->Id == chartid::GelFrame && !o.GelFrame) {
            size_t next = i + 1;
            o.GelFrame = ReadChartGelFrame(list, i, &next);
            i = next - 1;
        }
    }
    return o;
}

TChartLegendEntry GetEntryOptions(const TChartLegendXnRecord& entry, const TFontRecordList& fonts)
{
    TChartLegendEntry e;
    e.Index = entry.Entry();
    e.Deleted = entry.Deleted();
    // A TEXT child is read only when the entry says it has its own text; otherwise Text stays
    // empty even if such a child exists.
    if (entry.HasOwnText())
        for (const auto& c : entry.Children)
            if (const auto* text = dynamic_cast<const TChartTextRecord*>(c.get()))
                e.Text = GetTextOptionsWithFont(*text, fonts);
    return e;
}

// Changes only what the stream states: a missing colour, width or dash leaves the line's value
// alone, so callers can lay it over a line already decoded.
void ApplyLine(const TChartShapeProps& props, TChartLineOptions& line, const IWorkbookColors* colors)
{
    if (props.LineColor) {
        // A theme colour without a workbook to resolve it keeps the line's.
        if (const std::optional<uint32_t> rgb = Rgb(*props.LineColor, colors)) {
            line.Color = *rgb;
            // A line with its own colour may no longer count as automatic. The flag changes only
            // together with the colour, so an unresolved one leaves both.
            line.Automatic = false;
        }
    }
    if (props.LineWidth)
        line.Width = *props.LineWidth;
    // An empty name means no dash was given. It has to be tested here, because DashPattern would
    // turn it into 0 and make a dashed line solid.
    if (!props.LineDash.empty())
        line.Pattern = static_cast<uint16_t>(DashPattern(props.LineDash));
}

void ApplyMarkerFill(const TChartShapeProps& props, TChartMarkerOptions& marker, const IWorkbookColors* colors)
{
    if (props.LineColor)
        if (const std::optional<uint32_t> rgb = Rgb(*props.LineColor, colors))
            marker.ForeColor = *rgb;
    if (!props.Fill)
        return;
    // The fill is set even if the solid colour below does not resolve; BackColor then keeps its
    // earlier value.
    marker.Fill = props.Fill;
    if (const auto* solid = dynamic_cast<const TSolidFill*>(props.Fill.get())) {
        if (const std::optional<uint32_t> rgb = Rgb(solid->GetColor(), colors))
            marker.BackColor = *rgb;
    } else if (const auto* picture = dynamic_cast<const TBlipFill*>(props.Fill.get()); picture && marker.Picture) {
        // The XML names its picture in a package the record has not: the
        // marker's own picture takes its place.
        marker.Fill = PictureFill(*picture, marker.Picture);
    }
}

} // namespace zv
