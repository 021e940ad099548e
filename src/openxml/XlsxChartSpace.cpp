#include "openxml/XlsxChartSpace.h"

#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"

namespace zv {

namespace {

// "The file contains a chart that is invalid."
constexpr XlsErr InvalidChart = XlsErr::InvalidChart;

constexpr std::u16string_view ColorMapNames[12] = {u"bg1",     u"tx1",     u"bg2",     u"tx2",
                                                    u"accent1", u"accent2", u"accent3", u"accent4",
                                                    u"accent5", u"accent6", u"hlink",   u"folHlink"};

bool XmlTrue(std::u16string_view text, bool absent)
{
    if (text.empty())
        return absent;
    return text == u"1" || text == u"true" || text == u"on";
}

int32_t XmlInt(std::u16string_view text, int32_t absent)
{
    if (text.empty())
        return absent;
    int64_t v = 0;
    bool negative = false;
    size_t i = 0;
    if (text[0] == u'-' || text[0] == u'+') {
        negative = text[0] == u'-';
        ++i;
    }
    if (i == text.size())
        return absent;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9' || v > 0x7FFFFFFF)
            return absent;
        v = v * 10 + (text[i] - u'0');
    }
    v = negative ? -v : v;
    return v < INT32_MIN || v > INT32_MAX ? absent : static_cast<int32_t>(v);
}

class TChartSpaceReader {
public:
    TChartSpaceReader(TXmlReader& xml, const TXlsxChartLoadContext& context) : xml_(xml), context_(context) {}

    std::unique_ptr<TXlsxChartSpace> Read()
    {
        auto space = std::make_unique<TXlsxChartSpace>();
        space->Book = context_.Book;
        space_ = space.get();
        while (xml_.NextTag()) {
            if (xml_.IsEndTag())
                continue;
            if (xml_.LocalName() == u"chartSpace") {
                ReadChartSpace();
                break;
            }
            if (!xml_.SkipElement())
                break;
        }
        return space;
    }

private:
    // On the chartSpace start tag; leaves the reader past its end tag.
    void ReadChartSpace()
    {
        space_->Style = 2;
        if (xml_.IsEmptyElement())
            return;
        Next();
        while (true) {
            if (xml_.IsEndTag()) {
                if (xml_.LocalName() == u"chartSpace")
                    return;
                Next();
                continue;
            }
            ReadChartSpaceChild();
        }
    }

    // Reads one child and moves to the tag after it.
    void ReadChartSpaceChild()
    {
        const std::u16string name(xml_.LocalName());
        if (name == u"date1904") {
            space_->Date1904 = XmlTrue(xml_.GetAttribute(u"val"), false);
        } else if (name == u"lang") {
            space_->Lang = std::u16string(xml_.GetAttribute(u"val"));
        } else if (name == u"roundedCorners") {
            space_->RoundedCorners = XmlTrue(xml_.GetAttribute(u"val"), false);
        } else if (name == u"style") {
            space_->Style = XmlInt(xml_.GetAttribute(u"val"), 2);
        } else if (name == u"clrMapOvr") {
            space_->HasColorMapOverride = true;
            for (size_t i = 0; i < 12; ++i)
                space_->ColorMapOverride[i] = ThemeColorIndexFromName(xml_.GetAttribute(ColorMapNames[i]));
        } else if (name == u"protection" || name == u"pivotSource") {
            ReadSmallBlock(name);
            return;
        } else if (name == u"chart") {
            space_->Chart = ReadElementTree();
            return;
        } else if (name == u"spPr") {
            space_->ShapePropertiesXml = xml_.ReadOuterXml();
            return;
        } else if (name == u"txPr") {
            space_->TextPropertiesXml = xml_.ReadOuterXml();
            return;
        } else if (name == u"printSettings") {
            space_->PrintSettingsXml = xml_.ReadOuterXml();
            return;
        } else if (name == u"userShapes") {
            space_->UserShapesId = std::u16string(xml_.GetAttribute(u"id"));
        } else if (name == u"extLst") {
            space_->Extensions.push_back(xml_.ReadOuterXml());
            return;
        }
        Skip();
    }

    // protection and pivotSource: their children's values.
    void ReadSmallBlock(const std::u16string& name)
    {
        const bool protection = name == u"protection";
        if (protection) {
            space_->HasProtection = true;
            space_->Protection.fill(false);
        }
        auto tree = ReadElementTree();
        static constexpr std::u16string_view ProtectionNames[5] = {u"chartObject", u"data", u"formatting",
                                                                    u"selection", u"userInterface"};
        for (const auto& c : tree->Children) {
            if (protection) {
                for (size_t i = 0; i < 5; ++i)
                    if (c->LocalName == ProtectionNames[i])
                        space_->Protection[i] = XmlTrue(c->Attribute(u"val"), true);
            } else if (c->LocalName == u"name") {
                space_->PivotSourceName = c->Text;
            } else if (c->LocalName == u"fmtId") {
                space_->PivotSourceFormatId = XmlInt(c->Attribute(u"val"), 0);
            }
        }
    }

    void Skip()
    {
        if (!xml_.SkipElement())
            RaiseXlsAdapterError(XlsErr::InvalidFile);
    }

    // The current element with its content as kept elements, without
    // recursion; the reader then stands on the tag after it. Formulas are
    // parsed as their elements close.
    std::unique_ptr<TXlsxChartElement> ReadElementTree()
    {
        auto root = NewElement();
        if (xml_.IsEmptyElement()) {
            Next();
            return root;
        }
        std::vector<TXlsxChartElement*> open{root.get()};
        Next();
        while (!open.empty()) {
            if (xml_.IsEndTag()) {
                Close(*open.back());
                open.pop_back();
                if (open.empty()) {
                    Next();
                    break;
                }
                Next();
                continue;
            }
            auto child = NewElement();
            TXlsxChartElement* added = child.get();
            open.back()->Children.push_back(std::move(child));
            if (xml_.IsEmptyElement()) {
                Close(*added);
                Next();
                continue;
            }
            if (static_cast<int32_t>(open.size()) >= TXlsxChartSpace::MaxDepth)
                RaiseXlsAdapterError(InvalidChart);
            // A simple element's text; a child start tag leaves it empty.
            std::u16string text;
            const bool simple = xml_.ReadText(text);
            if (simple) {
                added->Text = std::move(text);
                Close(*added);
                Next();  // past its end tag
                continue;
            }
            open.push_back(added);
            Next();
        }
        return root;
    }

    std::unique_ptr<TXlsxChartElement> NewElement()
    {
        auto e = std::make_unique<TXlsxChartElement>();
        e->LocalName = std::u16string(xml_.LocalName());
        e->Prefix = std::u16string(xml_.Prefix());
        e->NamespaceUri = std::u16string(xml_.NamespaceURI());
        e->Attributes = xml_.GetAttributes();
        return e;
    }

    void Next()
    {
        if (!xml_.NextTag())
            RaiseXlsAdapterError(XlsErr::InvalidFile);
    }

    void Close(const TXlsxChartElement& element)
    {
        if (element.LocalName == u"f" && element.Children.empty())
            space_->Formulas.push_back(ParseFormula(element));
    }

    TXlsxChartFormula ParseFormula(const TXlsxChartElement& element)
    {
        TXlsxChartFormula f;
        f.Element = &element;
        f.Text = element.Text;
        if (!context_.Book)
            return f;
        try {
            auto parser = TFormulaConvertTextToInternal::CreateForSheetName(
                context_.Book.get(), context_.SheetIndex, u"=" + f.Text, false, false, false, u"", 1, false);
            parser->SetFileLoadMode(nullptr);
            parser->SetExternalBooksByName();
            parser->Parse();
            f.Tokens = parser->ExtractTokens();
        } catch (const Exception& e) {
            // Reported, and the text is kept: a chart's link is no reason
            // to lose the workbook.
            f.Tokens.reset();
            f.Error = e.Message();
            if (IsZuraVezTraceActive())
                TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidFormulaTokens>(
                    u"Chart formula \"" + f.Text + u"\" does not read: " + e.Message(), context_.FileName));
        }
        return f;
    }

    TXmlReader& xml_;
    const TXlsxChartLoadContext& context_;
    TXlsxChartSpace* space_ = nullptr;
};

} // namespace

TXlsxChartElement::TXlsxChartElement() = default;

TXlsxChartElement::~TXlsxChartElement()
{
    // Freed level by level, without recursion.
    std::vector<std::unique_ptr<TXlsxChartElement>> pending;
    for (auto& c : Children)
        pending.push_back(std::move(c));
    Children.clear();
    while (!pending.empty()) {
        std::unique_ptr<TXlsxChartElement> e = std::move(pending.back());
        pending.pop_back();
        for (auto& c : e->Children)
            pending.push_back(std::move(c));
        e->Children.clear();
    }
}

const TXlsxChartElement* TXlsxChartElement::Child(std::u16string_view localName) const
{
    for (const auto& c : Children)
        if (c->LocalName == localName)
            return c.get();
    return nullptr;
}

std::u16string_view TXlsxChartElement::Attribute(std::u16string_view localName) const
{
    for (const TXmlAtt& a : Attributes)
        if (a.LocalName == localName && a.Prefix != u"xmlns")
            return a.Value;
    return {};
}

TXlsxChartSpace::TXlsxChartSpace() { ColorMapOverride.fill(-1); }
TXlsxChartSpace::~TXlsxChartSpace() = default;

int32_t ThemeColorIndexFromName(std::u16string_view name)
{
    static constexpr struct {
        std::u16string_view Name;
        int32_t Index;
    } table[] = {{u"bg1", 0},     {u"lt1", 0},     {u"tx1", 1},     {u"dk1", 1},      {u"bg2", 2},
                 {u"lt2", 2},     {u"tx2", 3},     {u"dk2", 3},     {u"accent1", 4},  {u"accent2", 5},
                 {u"accent3", 6}, {u"accent4", 7}, {u"accent5", 8}, {u"accent6", 9},  {u"hlink", 10},
                 {u"folHlink", 11}};
    for (const auto& t : table)
        if (t.Name == name)
            return t.Index;
    return -1;
}

std::unique_ptr<TXlsxChartSpace> ReadXlsxChartSpace(TXmlReader& xml, const TXlsxChartLoadContext& context)
{
    return TChartSpaceReader(xml, context).Read();
}

std::u16string ChartFormulaText(const TXlsxChartSpace& space, const TXlsxChartFormula& formula)
{
    if (!formula.Tokens || !space.Book)
        return formula.Text;
    TFormulaTextOptions options;
    options.StorageForm = true;
    try {
        return TFormulaConvertInternalToText::AsStringEx(*formula.Tokens, -1, -1, nullptr, space.Book.get(), options,
                                                         DefaultFormulaDisplaySettings());
    } catch (const Exception&) {
        return formula.Text;
    }
}

} // namespace zv
