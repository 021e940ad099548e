#include "drawingmodel/chart/ChartShapeProps.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "containers/XmlReader.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "platform/Stream.h"

namespace zv {

namespace {

constexpr double EmuPerPoint = 12700;

std::u16string DashName(std::u16string_view preset)
{
    if (preset == u"dash" || preset == u"lgDash" || preset == u"sysDash")
        return u"dash";
    if (preset == u"dot" || preset == u"sysDot")
        return u"dot";
    if (preset == u"dashDot" || preset == u"lgDashDot" || preset == u"sysDashDot")
        return u"dashDot";
    if (preset == u"lgDashDotDot" || preset == u"sysDashDotDot")
        return u"dashDotDot";
    return u"solid";
}

std::optional<uint32_t> HexColor(std::u16string_view text)
{
    if (text.size() != 6)
        return std::nullopt;
    uint32_t v = 0;
    for (char16_t c : text) {
        const int digit = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
        if (digit < 0)
            return std::nullopt;
        v = v << 4 | static_cast<uint32_t>(digit);
    }
    return v;
}

int32_t SchemeIndex(std::u16string_view name)
{
    static constexpr std::u16string_view Names[] = {u"lt1",     u"dk1",     u"lt2",     u"dk2",
                                                    u"accent1", u"accent2", u"accent3", u"accent4",
                                                    u"accent5", u"accent6", u"hlink",   u"folHlink"};
    for (int32_t i = 0; i < 12; ++i)
        if (Names[i] == name)
            return i;
    if (name == u"bg1")
        return 0;
    if (name == u"tx1")
        return 1;
    if (name == u"bg2")
        return 2;
    return name == u"tx2" ? 3 : -1;
}

bool IsFill(std::u16string_view name)
{
    return name == u"solidFill" || name == u"gradFill" || name == u"blipFill" || name == u"pattFill" ||
           name == u"grpFill";
}

// The shape properties' fill and line, from the XML's elements: the spPr
// element's own fill and its a:ln.
void ReadXml(const std::string& text, TChartShapeProps& props)
{
    TMemoryStream stream(std::vector<uint8_t>(text.begin(), text.end()));
    TXmlReader xml(stream);
    // The open elements' local names.
    std::vector<std::u16string> open;
    bool fill = false, line = false, lineNoFill = false;
    while (xml.NextTag()) {
        const std::u16string name(xml.LocalName());
        if (xml.IsEndTag()) {
            if (!open.empty())
                open.pop_back();
            continue;
        }
        const size_t depth = open.size();
        // depth 1: a child of the root (spPr); 2 inside it.
        const bool inLine = depth >= 2 && open[1] == u"ln";
        if (depth == 1 && IsFill(name))
            fill = true;
        if (depth == 1 && name == u"ln") {
            line = true;
            if (const std::u16string_view w = xml.GetAttribute(u"w"); !w.empty())
                props.LineWidth = std::strtod(std::string(w.begin(), w.end()).c_str(), nullptr) / EmuPerPoint;
        }
        if (inLine && depth == 2 && name == u"noFill")
            lineNoFill = true;
        if (inLine && depth == 2 && name == u"prstDash")
            props.LineDash = DashName(xml.GetAttribute(u"val"));
        if (depth == 2 && open[1] == u"solidFill" && name == u"srgbClr")
            props.FillColor = HexColor(xml.GetAttribute(u"val"));
        if (inLine && depth == 3 && open[2] == u"solidFill") {
            if (name == u"srgbClr")
                props.LineColor = HexColor(xml.GetAttribute(u"val"));
            else if (name == u"schemeClr" && SchemeIndex(xml.GetAttribute(u"val")) >= 0)
                props.LineThemeColor = SchemeIndex(xml.GetAttribute(u"val"));
        }
        if (!xml.IsEmptyElement())
            open.push_back(name);
    }
    props.NoFill = !fill;
    props.NoLine = !line || lineNoFill;
}

} // namespace

TChartShapeProps ReadChartShapeProps(const TChartShapePropsStreamRecord& record)
{
    TChartShapeProps props;
    if (record.Data.size() <= 15)
        return props;
    const uint16_t context = record.ObjectContext();
    props.ObjectKind = context == 0 ? 1 : context == 1 ? 2 : 0;
    props.NoFill = true;
    props.NoLine = true;
    props.Exact24 = record.Data.size() == 24;
    const std::string text = record.Xml();
    if (!text.empty())
        ReadXml(text, props);
    return props;
}

} // namespace zv
