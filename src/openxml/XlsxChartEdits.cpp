#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "formulas/FormulaBook.h"
#include "openxml/XlsxChartSpace.h"
#include "platform/Utf.h"

namespace zv {

namespace {

bool IsChartGroup(const TXlsxChartElement& e)
{
    const std::u16string& name = e.LocalName;
    return name.size() > 5 && name.compare(name.size() - 5, 5, u"Chart") == 0;
}

bool HasXyValues(const TXlsxChartElement& group)
{
    return group.LocalName == u"scatterChart" || group.LocalName == u"bubbleChart";
}

TXlsxChartElement* PlotArea(TXlsxChartSpace& space)
{
    if (!space.Chart)
        return nullptr;
    for (const auto& c : space.Chart->Children)
        if (c->LocalName == u"plotArea")
            return c.get();
    return nullptr;
}

// The chart groups of the plot area in document order.
std::vector<TXlsxChartElement*> ChartGroups(TXlsxChartSpace& space)
{
    std::vector<TXlsxChartElement*> groups;
    if (TXlsxChartElement* plot = PlotArea(space))
        for (const auto& c : plot->Children)
            if (IsChartGroup(*c))
                groups.push_back(c.get());
    return groups;
}

struct TSeriesPlace {
    TXlsxChartElement* Group = nullptr;
    size_t Index = 0;
};

// Every series of the chart in plot order, each with its group and place.
std::vector<TSeriesPlace> SeriesPlaces(TXlsxChartSpace& space)
{
    std::vector<TSeriesPlace> places;
    for (TXlsxChartElement* group : ChartGroups(space))
        for (size_t i = 0; i < group->Children.size(); ++i)
            if (group->Children[i]->LocalName == u"ser")
                places.push_back({group, i});
    return places;
}

// An element of the chart's namespace, written with the prefix like has.
std::unique_ptr<TXlsxChartElement> NewElement(const TXlsxChartElement& like, std::u16string_view name)
{
    auto e = std::make_unique<TXlsxChartElement>();
    e->LocalName = std::u16string(name);
    e->NamespaceUri = like.NamespaceUri;
    e->Prefix = like.Prefix;
    return e;
}

std::unique_ptr<TXlsxChartElement> NewValElement(const TXlsxChartElement& like, std::u16string_view name,
                                                 int64_t value)
{
    auto e = NewElement(like, name);
    e->Attributes.push_back({u"val", Utf8ToUtf16(std::to_string(value)), u""});
    return e;
}

// The place of a series' child by the order the chart schema gives them:
// the elements it does not list (marker, explosion, ...) lie between spPr
// and dPt in every kind of series.
int32_t SeriesChildRank(std::u16string_view name)
{
    static const std::u16string_view order[] = {
        u"idx",     u"order", u"tx",   u"spPr", u"invertIfNegative", u"pictureOptions", u"dPt",
        u"dLbls",   u"trendline", u"errBars", u"cat", u"xVal", u"val", u"yVal",
        u"smooth",  u"shape", u"bubbleSize", u"bubble3D", u"extLst"};
    for (size_t i = 0; i < std::size(order); ++i)
        if (order[i] == name)
            return static_cast<int32_t>(2 * i);
    return 2 * 3 + 1;  // just after spPr
}

// Puts the element among the series' children where the schema wants it.
void InsertSeriesChild(TXlsxChartElement& series, std::unique_ptr<TXlsxChartElement> child)
{
    const int32_t rank = SeriesChildRank(child->LocalName);
    size_t at = series.Children.size();
    for (size_t i = 0; i < series.Children.size(); ++i)
        if (SeriesChildRank(series.Children[i]->LocalName) > rank) {
            at = i;
            break;
        }
    series.Children.insert(series.Children.begin() + static_cast<std::ptrdiff_t>(at), std::move(child));
}

// The formulas of the tree in document order: those kept and the new ones,
// matched by element; formulas of elements gone from the tree go, and so do
// the chart's pictures of a:blip elements gone.
void RelistFormulas(TXlsxChartSpace& space, std::vector<TXlsxChartFormula> added)
{
    std::vector<const TXlsxChartElement*> live;
    std::set<const TXlsxChartElement*> all;
    std::vector<const TXlsxChartElement*> pending;
    if (space.Chart)
        pending.push_back(space.Chart.get());
    while (!pending.empty()) {
        const TXlsxChartElement* e = pending.back();
        pending.pop_back();
        all.insert(e);
        if (e->LocalName == u"f" && e->Children.empty())
            live.push_back(e);
        for (size_t i = e->Children.size(); i-- > 0;)
            pending.push_back(e->Children[i].get());
    }
    std::map<const TXlsxChartElement*, TXlsxChartFormula> byElement;
    for (TXlsxChartFormula& f : space.Formulas)
        byElement.emplace(f.Element, std::move(f));
    for (TXlsxChartFormula& f : added)
        byElement.insert_or_assign(f.Element, std::move(f));
    space.Formulas.clear();
    for (const TXlsxChartElement* e : live)
        if (auto found = byElement.find(e); found != byElement.end())
            space.Formulas.push_back(std::move(found->second));
    std::erase_if(space.Pictures, [&all](const TXlsxChartPicture& p) { return p.Element && !all.count(p.Element); });
}

// A link element (tx, cat, val, ...) of the text as a user types it: "="
// and a formula gives a reference whose c:f holds it, other text a literal
// (names only); the formula parsed goes to added. Nil for a literal where
// only references may stand.
std::unique_ptr<TXlsxChartElement> NewLink(const TXlsxChartSpace& space, const TXlsxChartElement& like,
                                           std::u16string_view name, std::u16string_view text, int32_t sheet,
                                           std::u16string_view sheetName, std::vector<TXlsxChartFormula>& added)
{
    auto link = NewElement(like, name);
    const bool isName = name == u"tx";
    if (text.empty() || text.front() != u'=') {
        if (!isName)
            return nullptr;
        auto v = NewElement(like, u"v");
        v->Text = std::u16string(text);
        link->Children.push_back(std::move(v));
        return link;
    }
    const bool numbers = name == u"val" || name == u"yVal" || name == u"bubbleSize";
    auto ref = NewElement(like, numbers ? u"numRef" : u"strRef");
    auto f = NewElement(like, u"f");
    TXlsxChartFormula formula;
    formula.Element = f.get();
    formula.Text = std::u16string(text.substr(1));
    if (space.Book)
        formula.Tokens = ParseXlsxChartFormula(*space.Book, sheet, formula.Text, sheetName);
    formula.Text = ChartFormulaText(space, formula);
    f->Text = formula.Text;
    added.push_back(std::move(formula));
    ref->Children.push_back(std::move(f));
    link->Children.push_back(std::move(ref));
    return link;
}

// The element names of a link id: 0 name, 1 values, 2 categories, 3 bubble
// sizes; empty for another id.
std::u16string_view LinkName(const TXlsxChartElement& group, uint8_t linkId)
{
    const bool xy = HasXyValues(group);
    switch (linkId) {
    case 0: return u"tx";
    case 1: return xy ? u"yVal" : u"val";
    case 2: return xy ? u"xVal" : u"cat";
    case 3: return group.LocalName == u"bubbleChart" ? u"bubbleSize" : u"";
    default: return u"";
    }
}

int64_t MaxVal(const std::vector<TSeriesPlace>& places, std::u16string_view child)
{
    int64_t most = -1;
    for (const TSeriesPlace& p : places)
        if (const TXlsxChartElement* e = p.Group->Children[p.Index]->Child(child)) {
            const std::u16string_view val = e->Attribute(u"val");
            int64_t n = 0;
            for (char16_t c : val)
                n = c >= u'0' && c <= u'9' && n < (int64_t{1} << 40) ? n * 10 + (c - u'0') : n;
            most = std::max(most, n);
        }
    return most;
}

} // namespace

bool AddXlsxChartSeries(TXlsxChartSpace& space, int32_t sheet, std::u16string_view sheetName,
                        std::u16string_view name, std::u16string_view values,
                        std::u16string_view categories, uint16_t chartGroup)
{
    const std::vector<TXlsxChartElement*> groups = ChartGroups(space);
    if (chartGroup >= groups.size())
        return false;
    TXlsxChartElement& group = *groups[chartGroup];
    const std::vector<TSeriesPlace> places = SeriesPlaces(space);
    auto series = NewElement(group, u"ser");
    series->Children.push_back(NewValElement(group, u"idx", MaxVal(places, u"idx") + 1));
    series->Children.push_back(NewValElement(group, u"order", MaxVal(places, u"order") + 1));
    std::vector<TXlsxChartFormula> added;
    for (const auto& [id, text] : {std::pair<uint8_t, std::u16string_view>{0, name}, {2, categories}, {1, values}}) {
        if (text.empty())
            continue;
        auto link = NewLink(space, group, LinkName(group, id), text, sheet, sheetName, added);
        if (!link)
            return false;
        InsertSeriesChild(*series, std::move(link));
    }
    // After the group's last series; the first series follows the group's
    // own settings (barDir, grouping, varyColors, ...).
    size_t at = 0;
    for (size_t i = 0; i < group.Children.size(); ++i) {
        const std::u16string& child = group.Children[i]->LocalName;
        if (child == u"ser" || child == u"barDir" || child == u"grouping" || child == u"varyColors" ||
            child == u"scatterStyle" || child == u"radarStyle" || child == u"ofPieType" || child == u"wireframe")
            at = i + 1;
    }
    group.Children.insert(group.Children.begin() + static_cast<std::ptrdiff_t>(at), std::move(series));
    RelistFormulas(space, std::move(added));
    return true;
}

bool DeleteXlsxChartSeries(TXlsxChartSpace& space, int32_t n)
{
    const std::vector<TSeriesPlace> places = SeriesPlaces(space);
    if (n < 0 || static_cast<size_t>(n) >= places.size())
        return false;
    const TSeriesPlace& place = places[static_cast<size_t>(n)];
    place.Group->Children.erase(place.Group->Children.begin() + static_cast<std::ptrdiff_t>(place.Index));
    RelistFormulas(space, {});
    return true;
}

bool DeleteXlsxChartLegend(TXlsxChartSpace& space)
{
    if (!space.Chart)
        return false;
    auto& children = space.Chart->Children;
    const auto legend =
        std::find_if(children.begin(), children.end(), [](const auto& c) { return c->LocalName == u"legend"; });
    if (legend == children.end())
        return false;
    children.erase(legend);
    RelistFormulas(space, {});
    return true;
}

bool SetXlsxChartSeriesLink(TXlsxChartSpace& space, int32_t sheet, std::u16string_view sheetName, int32_t n,
                            uint8_t linkId, std::u16string_view text)
{
    const std::vector<TSeriesPlace> places = SeriesPlaces(space);
    if (n < 0 || static_cast<size_t>(n) >= places.size())
        return false;
    const TSeriesPlace& place = places[static_cast<size_t>(n)];
    const std::u16string_view name = LinkName(*place.Group, linkId);
    if (name.empty())
        return false;
    TXlsxChartElement& series = *place.Group->Children[place.Index];
    std::vector<TXlsxChartFormula> added;
    std::unique_ptr<TXlsxChartElement> link;
    if (!text.empty()) {
        link = NewLink(space, series, name, text, sheet, sheetName, added);
        if (!link)
            return false;
    }
    std::erase_if(series.Children, [name](const auto& c) { return c->LocalName == name; });
    if (link)
        InsertSeriesChild(series, std::move(link));
    RelistFormulas(space, std::move(added));
    return true;
}

} // namespace zv
