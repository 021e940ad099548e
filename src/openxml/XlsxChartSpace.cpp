/*
 * Turns the XML of a chart part into a TXlsxChartSpace and answers questions about it, such as its
 * axes, title, legend and series. The reader keeps simple settings as values, some parts as raw
 * XML, and the chart element as a tree. As an f element in that tree closes, its formula goes into
 * a flat list whose entry points back at the element. The queries walk the tree and use those
 * addresses to get from an f element to its parsed formula, so tree and list belong together and
 * Clone has to redirect the pointers. User shapes are read by a separate function from their own
 * XML.
 */
#include "openxml/XlsxChartSpace.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "formulas/StructRefToken.h"
#include "model/PageSetup.h"
#include "openxml/XlsxRecordLoader.h"

namespace zv {

namespace {

// "The file contains a chart that is invalid."
constexpr XlsErr InvalidChart = XlsErr::InvalidChart;

// The order fixes the slots of ColorMapOverride, and it agrees with the indexes of
// ThemeColorIndexFromName: tx2 is slot 3 here and index 3 there.
constexpr std::u16string_view ColorMapNames[12] = {u"bg1",     u"tx1",     u"bg2",     u"tx2",
                                                    u"accent1", u"accent2", u"accent3", u"accent4",
                                                    u"accent5", u"accent6", u"hlink",   u"folHlink"};

// Empty text stands for a missing attribute, so the caller chooses the default: false for
// date1904, true for the protection flags and a legend's overlay. Other words than the three
// accepted ones, "TRUE" among them, count as false.
bool XmlTrue(std::u16string_view text, bool absent)
{
    if (text.empty())
        return absent;
    return text == u"1" || text == u"true" || text == u"on";
}

// Reads a whole decimal number with an optional sign, or gives absent: there is no partial result,
// so "12a", "-" and " 5" all fall back to the caller's default.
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
        // Testing v before it grows keeps it far inside 64 bits, since it is at most 0x7FFFFFFF
        // when multiplied by ten. A value just over the limit can still leave the loop and is
        // caught by the range test at the end.
        if (text[i] < u'0' || text[i] > u'9' || v > 0x7FFFFFFF)
            return absent;
        v = v * 10 + (text[i] - u'0');
    }
    // The sign goes on before the range test, so that "-2147483648" is accepted while "2147483648"
    // gives absent.
    v = negative ? -v : v;
    return v < INT32_MIN || v > INT32_MAX ? absent : static_cast<int32_t>(v);
}

// The methods share one cursor. A method that handles an element starts on its start tag and must
// leave the reader on the tag after the element; stopping short or going one tag too far makes the
// caller misread the siblings. The XML reader and the context are held by reference and must
// outlive this object.
class TChartSpaceReader {
public:
    TChartSpaceReader(TXmlReader& xml, const TXlsxChartLoadContext& context) : xml_(xml), context_(context) {}

    // Input without a chartSpace element gives a space with its defaults, not null.
    std::unique_ptr<TXlsxChartSpace> Read()
    {
        auto space = std::make_unique<TXlsxChartSpace>();
        // Kept with the space because ChartFormulaText needs the book again to turn tokens back
        // into text.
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
        // Set before the children are read, so a chartSpace without a style child ends with 2; a
        // style whose val is no number gives 2 as well.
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
        // Branches that only look at attributes fall through to the Skip at the end. Those that
        // consume the element return at once, since another Skip would drop the sibling that
        // follows.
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
            // The attributes have to be read before the children, while the reader is still on the
            // start tag. With bg1="lt1" and tx1="dk1", slots 0 and 1 become 0 and 1; a missing or
            // unknown name leaves -1 in its slot.
            space_->HasColorMapOverride = true;
            for (size_t i = 0; i < 12; ++i)
                space_->ColorMapOverride[i] = ThemeColorIndexFromName(xml_.GetAttribute(ColorMapNames[i]));
            ForEachChildElement([this](std::u16string_view child) {
                if (child == u"extLst")
                    space_->ColorMapOverrideExtensions += xml_.ReadOuterXml();
                else
                    Skip();
            });
            return;
        } else if (name == u"pivotSource") {
            ForEachChildElement([this](std::u16string_view child) {
                if (child == u"name") {
                    space_->PivotSourceName = xml_.ReadValue();
                } else if (child == u"fmtId") {
                    // Reading an attribute does not move the reader, so this branch needs its own
                    // Skip, unlike ReadValue and ReadOuterXml, which already pass the element.
                    space_->PivotSourceFormatId = XmlInt(xml_.GetAttribute(u"val"), 0);
                    Skip();
                } else if (child == u"extLst") {
                    space_->PivotSourceExtensions += xml_.ReadOuterXml();
                } else {
                    Skip();
                }
            });
            return;
        } else if (name == u"protection") {
            ReadProtection();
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
            // Both forms are kept: the XML as it stood, and the settings parsed from that same
            // text.
            space_->PrintSettingsXml = xml_.ReadOuterXml();
            space_->PrintSettings = ReadXlsxChartPrintSettings(space_->PrintSettingsXml);
            return;
        } else if (name == u"userShapes") {
            // Only the id is noted here. UserShapes stays empty in this reader; the shapes come
            // from ReadXlsxChartUserShapes, which works on an XML reader of its own.
            space_->UserShapesId = std::u16string(xml_.GetAttribute(u"id"));
        } else if (name == u"extLst") {
            // Each extension by its uri, for the readers that know one.
            ForEachChildElement([this](std::u16string_view child) {
                if (child != u"ext") {
                    Skip();
                    return;
                }
                // Copied first, because ReadOuterXml moves the reader off the ext element that
                // holds the attribute.
                std::u16string uri(xml_.GetAttribute(u"uri"));
                space_->Extensions.push_back({std::move(uri), xml_.ReadOuterXml()});
            });
            return;
        }
        Skip();
    }

    // The flags of protection's children; a child without val is true.
    void ReadProtection()
    {
        // The element's presence counts by itself: an empty protection element gives HasProtection
        // with all five flags false. A data child without val then sets Protection[1], and one
        // with val="0" leaves it false.
        space_->HasProtection = true;
        space_->Protection.fill(false);
        static constexpr std::u16string_view ProtectionNames[5] = {u"chartObject", u"data", u"formatting",
                                                                    u"selection", u"userInterface"};
        ForEachChildElement([this](std::u16string_view child) {
            for (size_t i = 0; i < 5; ++i)
                if (child == ProtectionNames[i])
                    space_->Protection[i] = XmlTrue(xml_.GetAttribute(u"val"), true);
            Skip();
        });
    }

    // Runs child(local name) on each child element of the current one; child
    // must move past its element. The reader ends on the tag after the
    // element.
    template <class TChild>
    void ForEachChildElement(TChild child)
    {
        // An empty element has no end tag to wait for. Going into the loop would take its
        // following siblings for its children.
        if (xml_.IsEmptyElement()) {
            Next();
            return;
        }
        Next();
        while (!xml_.IsEndTag()) {
            // A copy, so that the name passed to child stays valid while child moves the reader
            // on.
            const std::u16string name(xml_.LocalName());
            child(std::u16string_view(name));
        }
        Next();
    }

    // Used inside chartSpace, where input that ends within an element is an invalid file and not a
    // normal end.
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
        // The stack of elements whose end tag is still to come, innermost last. The raw pointers
        // stay good while Children lists grow, because each node has its own allocation and only
        // the owning pointers move.
        std::vector<TXlsxChartElement*> open{root.get()};
        Next();
        while (!open.empty()) {
            if (xml_.IsEndTag()) {
                Close(*open.back());
                open.pop_back();
                // The root has closed: one more step puts the reader on the tag after it, as
                // callers expect.
                if (open.empty()) {
                    Next();
                    break;
                }
                Next();
                continue;
            }
            if (IsReferenceCache(*open.back())) {
                // A reference's cache is last saved values: the cells
                // answer for themselves, also after edits.
                Skip();
                continue;
            }
            auto child = NewElement();
            TXlsxChartElement* added = child.get();
            open.back()->Children.push_back(std::move(child));
            // An empty element brings no end tag, so it is closed here and does not enter the
            // stack. An empty f still gets its entry in Formulas, with empty text.
            if (xml_.IsEmptyElement()) {
                Close(*added);
                Next();
                continue;
            }
            // The stack holds the ancestors of the new element, root included, so its level is the
            // stack size plus one. An element with content may stand at level MaxDepth but not
            // deeper. Empty elements have left the loop body by now and are not counted.
            if (static_cast<int32_t>(open.size()) >= TXlsxChartSpace::MaxDepth)
                RaiseXlsAdapterError(InvalidChart);
            // A simple element's text; a child start tag leaves it empty.
            std::u16string text;
            // On success the reader stands on the element's own end tag, so the element is
            // finished here without entering the stack. Otherwise it has child elements, and it is
            // pushed so that they are added to it.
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

    // The reader stands on a numCache or strCache of a numRef or strRef.
    bool IsReferenceCache(const TXlsxChartElement& parent) const
    {
        // Both the parent and the child must match. Points typed directly into a numLit are the
        // chart's only copy of those values and stay in the tree, and so does the cache of a
        // multi-level reference.
        if (parent.LocalName != u"numRef" && parent.LocalName != u"strRef")
            return false;
        const std::u16string_view name = xml_.LocalName();
        return name == u"numCache" || name == u"strCache";
    }

    // Must run while the reader is on the start tag, as the names and attributes are copied from
    // there. Text and Children are filled in later by ReadElementTree.
    std::unique_ptr<TXlsxChartElement> NewElement()
    {
        auto e = std::make_unique<TXlsxChartElement>();
        e->LocalName = std::u16string(xml_.LocalName());
        e->Prefix = std::u16string(xml_.Prefix());
        e->NamespaceUri = std::u16string(xml_.NamespaceURI());
        e->Attributes = xml_.GetAttributes();
        return e;
    }

    // Steps to the next tag where one has to follow, at the least an end tag. Running out of tags
    // there means the file is cut off or malformed.
    void Next()
    {
        if (!xml_.NextTag())
            RaiseXlsAdapterError(XlsErr::InvalidFile);
    }

    // Called once an element's text is complete, which is when a formula can be parsed. The test
    // goes by local name alone, whatever the parent is, so titles, series names, categories and
    // values all land in the same list, in document order.
    void Close(const TXlsxChartElement& element)
    {
        if (element.LocalName == u"f" && element.Children.empty())
            space_->Formulas.push_back(ParseFormula(element));
    }

    // The result keeps a pointer to the element, which is why the tree must live as long as the
    // formula list. Without a book only the text is kept: no tokens and no error.
    TXlsxChartFormula ParseFormula(const TXlsxChartElement& element)
    {
        TXlsxChartFormula f;
        f.Element = &element;
        f.Text = element.Text;
        if (!context_.Book)
            return f;
        try {
            f.Tokens = ParseXlsxChartFormula(*context_.Book, context_.SheetIndex, f.Text);
        } catch (const Exception& e) {
            // The original exception travels inside the failure, so whoever catches it can still
            // rethrow or inspect the cause.
            if (context_.RaiseOnInvalidFormula)
                throw TChartFormulaFailure{std::current_exception()};
            // Reported, and the text is kept: a chart's link is no reason
            // to lose the workbook. The error stays with the formula.
            f.Tokens.reset();
            // The message is stored whether or not tracing is on; only the notification depends on
            // that. Null tokens are what makes ChartFormulaText give back the stored text.
            f.Error = e.Message();
            if (IsZuraVezTraceActive())
                TZuraVezErrorInfo::NotifyAndFree(
                    std::make_unique<TRecoveryInvalidFormulaTokens>(GetXlsMessage(XlsErr::InvalidFormula), context_.FileName));
        }
        return f;
    }

    TXmlReader& xml_;
    const TXlsxChartLoadContext& context_;
    // Points at the space that Read owns and then hands to its caller, so it is meaningful only
    // while Read runs.
    TXlsxChartSpace* space_ = nullptr;
};

} // namespace

TXlsxChartElement::TXlsxChartElement() = default;

// The default destruction would nest one call per tree level. Here each node loses its children
// before it dies, so the destructor that runs for it finds an empty list and returns at once.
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

// Looks at direct children only and compares local names, not prefixes or namespaces. Of several
// matches the first wins; null if there is none, which callers test before going deeper.
const TXlsxChartElement* TXlsxChartElement::Child(std::u16string_view localName) const
{
    for (const auto& c : Children)
        if (c->LocalName == localName)
            return c.get();
    return nullptr;
}

// Gives empty text for a missing attribute, so missing and empty look the same to callers. The
// result is a view and must not outlive the element.
std::u16string_view TXlsxChartElement::Attribute(std::u16string_view localName) const
{
    // A declaration such as xmlns:val="..." has the local name val too; the prefix test keeps it
    // from being taken for the val attribute.
    for (const TXmlAtt& a : Attributes)
        if (a.LocalName == localName && a.Prefix != u"xmlns")
            return a.Value;
    return {};
}

// -1 marks a slot without a theme colour, the same value ThemeColorIndexFromName gives for an
// unknown name.
TXlsxChartSpace::TXlsxChartSpace() { ColorMapOverride.fill(-1); }
TXlsxChartSpace::~TXlsxChartSpace() = default;

namespace {

// A copy of the element tree without recursion (its depth is the file's),
// each source element's copy noted for the pointers into the tree.
std::unique_ptr<TXlsxChartElement> CloneElements(const TXlsxChartElement& root,
                                                 std::map<const TXlsxChartElement*, const TXlsxChartElement*>& copies)
{
    // Copies one element without its children and records the pair of addresses. The loop below
    // attaches the children.
    const auto shallow = [&copies](const TXlsxChartElement& e) {
        auto c = std::make_unique<TXlsxChartElement>();
        c->LocalName = e.LocalName;
        c->NamespaceUri = e.NamespaceUri;
        c->Prefix = e.Prefix;
        c->Text = e.Text;
        c->Attributes = e.Attributes;
        copies[&e] = c.get();
        return c;
    };
    std::unique_ptr<TXlsxChartElement> top = shallow(root);
    std::vector<std::pair<const TXlsxChartElement*, TXlsxChartElement*>> pending{{&root, top.get()}};
    // Each entry pairs a source node with its copy. All children of a node are added in one pass,
    // so sibling order is kept, although the subtrees are completed in a different order.
    while (!pending.empty()) {
        auto [from, to] = pending.back();
        pending.pop_back();
        for (const auto& child : from->Children) {
            to->Children.push_back(shallow(*child));
            pending.emplace_back(child.get(), to->Children.back().get());
        }
    }
    return top;
}

} // namespace

// A deep copy that can be changed or freed independently of the source. Fields are copied one by
// one, so a field added to the class must be added here too, or the copy silently loses it. Both
// spaces refer to the same book.
std::unique_ptr<TXlsxChartSpace> TXlsxChartSpace::Clone() const
{
    auto c = std::make_unique<TXlsxChartSpace>();
    c->Date1904 = Date1904;
    c->Lang = Lang;
    c->RoundedCorners = RoundedCorners;
    c->Style = Style;
    c->HasColorMapOverride = HasColorMapOverride;
    c->ColorMapOverride = ColorMapOverride;
    c->PivotSourceName = PivotSourceName;
    c->PivotSourceFormatId = PivotSourceFormatId;
    c->HasProtection = HasProtection;
    c->Protection = Protection;
    // Filled while the tree is cloned, and needed afterwards for pictures and formulas; the tree
    // therefore has to be copied before either of them.
    std::map<const TXlsxChartElement*, const TXlsxChartElement*> copies;
    if (Chart)
        c->Chart = CloneElements(*Chart, copies);
    // Translates an address in the source tree into its counterpart in the copy. Null, or an
    // element outside the tree, gives null and not a pointer into the source.
    const auto copied = [&copies](const TXlsxChartElement* e) -> const TXlsxChartElement* {
        auto it = e ? copies.find(e) : copies.end();
        return it == copies.end() ? nullptr : it->second;
    };
    c->ShapePropertiesXml = ShapePropertiesXml;
    c->TextPropertiesXml = TextPropertiesXml;
    c->PrintSettingsXml = PrintSettingsXml;
    c->PrintSettings = PrintSettings ? PrintSettings->Clone(nullptr) : nullptr;
    c->UserShapesId = UserShapesId;
    c->UserShapes = UserShapes;
    c->UserShapesError = UserShapesError;
    // The plain copy still points into the source tree, so each Element is redirected right after;
    // left alone it would dangle once the source is freed.
    c->Pictures = Pictures;
    for (TXlsxChartPicture& p : c->Pictures)
        p.Element = copied(p.Element);
    c->Extensions = Extensions;
    c->ColorMapOverrideExtensions = ColorMapOverrideExtensions;
    c->PivotSourceExtensions = PivotSourceExtensions;
    for (const TXlsxChartFormula& f : Formulas) {
        TXlsxChartFormula& g = c->Formulas.emplace_back();
        g.Element = copied(f.Element);
        g.Text = f.Text;
        // Each formula gets its own token list, so changing the formulas of one space does not
        // touch the other.
        g.Tokens = f.Tokens ? f.Tokens->Clone() : nullptr;
        g.Error = f.Error;
    }
    c->Book = Book;
    return c;
}

// Copying the record alone would leave both records sharing one Space, and an edit to one chart
// would show in the other. The shared pointer is replaced by a clone.
TRecordPtr<TBaseRecord> TXlsxChartRecord::Clone() const
{
    auto copy = MakeRecord<TXlsxChartRecord>(*this);
    copy->Space = Space ? std::shared_ptr<TXlsxChartSpace>(Space->Clone()) : nullptr;
    return copy;
}

// Two names can mean the same slot: bg1 and lt1 are both 0, tx1 and dk1 both 1. The match is exact
// and case-sensitive; anything else, empty text included, gives -1.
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

// Chart links are stored without a leading equals sign, so "Sheet1!$A$1" is parsed as
// "=Sheet1!$A$1". Text that does not parse raises, and the caller must handle it as ParseFormula
// does. A non-empty sheetName also switches on the two options for typed links.
std::unique_ptr<TParsedTokenList> ParseXlsxChartFormula(TFormulaBook& book, int32_t sheet, std::u16string_view text,
                                                        std::u16string_view sheetName)
{
    // A link typed for a sheet is made absolute, as a chart's links are.
    auto parser = TFormulaConvertTextToInternal::CreateForSheetName(&book, sheet, u"=" + std::u16string(text), false,
                                                                     false, !sheetName.empty(),
                                                                     std::u16string(sheetName), 1, !sheetName.empty());
    // The list gathers the table references met during parsing, so it must be handed to the parser
    // before Parse and outlive it.
    TPendingStructRefList pending;
    parser->SetFileLoadMode(&pending);
    parser->SetExternalBooksByName();
    parser->Parse();
    std::unique_ptr<TParsedTokenList> tokens = parser->ExtractTokens();
    // Tables the book knows now; those of sheets read later are bound once
    // every sheet is read (ResolveXlsxChartTables).
    ResolvePendingStructRefs(pending, &book);
    return tokens;
}

// Writes the text from the tokens, so that it reflects their present state and not what the file
// said. Falls back to the stored text when the formula was not parsed, when the space has no book,
// or when the conversion raises; callers get an answer in each case.
std::u16string ChartFormulaText(const TXlsxChartSpace& space, const TXlsxChartFormula& formula,
                                const ITableCellText* tableCells)
{
    if (!formula.Tokens || !space.Book)
        return formula.Text;
    TFormulaTextOptions options;
    options.StorageForm = true;
    TFormulaDisplaySettings settings = DefaultFormulaDisplaySettings();
    settings.TableCells = tableCells;
    try {
        return TFormulaConvertInternalToText::AsStringEx(*formula.Tokens, -1, -1, nullptr, space.Book.get(), options,
                                                         settings);
    } catch (const Exception&) {
        return formula.Text;
    }
}

namespace {

// Separates "not given" from zero: a missing element, a missing val or one that is not wholly a
// number gives nullopt. For an axis this means that no fixed minimum, maximum or unit is reported.
std::optional<double> XmlDouble(const TXlsxChartElement* element)
{
    if (!element)
        return std::nullopt;
    const std::u16string_view text = element->Attribute(u"val");
    std::string ascii;
    for (char16_t c : text) {
        if (c > 0x7F)
            return std::nullopt;
        ascii.push_back(static_cast<char>(c));
    }
    char* end = nullptr;
    const double v = std::strtod(ascii.c_str(), &end);
    // The empty case needs its own test: strtod stops at the start of an empty string, which is
    // also its end, and would pass as 0. For "1.5x" it stops before the x, so the value is
    // refused.
    if (ascii.empty() || end != ascii.c_str() + ascii.size())
        return std::nullopt;
    return v;
}

// Every a:t text under the element, in document order.
void AppendRunTexts(const TXlsxChartElement& element, std::u16string& out)
{
    // Works with an explicit stack instead of recursion. Children are pushed last to first, so the
    // first is popped next and document order holds. Nothing is put between runs or paragraphs:
    // "Sales" and "2020" become "Sales2020".
    std::vector<const TXlsxChartElement*> pending{&element};
    while (!pending.empty()) {
        const TXlsxChartElement* e = pending.back();
        pending.pop_back();
        if (e->LocalName == u"t")
            out += e->Text;
        for (size_t i = e->Children.size(); i-- > 0;)
            pending.push_back(e->Children[i].get());
    }
}

// The chart's formulas by the element that holds each (the first where two
// name one), gathered once for a reading of many links: a walk of the list
// per link cost the count of links for each.
class TChartFormulaIndex {
public:
    // Holds pointers into the space's formula list, so it is valid only while that list is
    // unchanged. Each query builds its own index and drops it at the end.
    explicit TChartFormulaIndex(const TXlsxChartSpace& space)
    {
        for (const TXlsxChartFormula& f : space.Formulas)
            byElement_.try_emplace(f.Element, &f);
    }
    const TXlsxChartFormula* Find(const TXlsxChartElement* element) const
    {
        const auto found = byElement_.find(element);
        return found == byElement_.end() ? nullptr : found->second;
    }

private:
    std::unordered_map<const TXlsxChartElement*, const TXlsxChartFormula*> byElement_;
};

// A title's text as the binary charts give it: the formula of a linked
// title, a literal text in double quotes, nothing for an automatic one.
std::u16string TitleText(const TXlsxChartSpace& space, const TXlsxChartElement* title, const TChartFormulaIndex& formulas)
{
    // A title without tx gives an empty string, whereas a literal title without any text gives a
    // pair of quotes, so the two can be told apart.
    const TXlsxChartElement* tx = title ? title->Child(u"tx") : nullptr;
    if (!tx)
        return {};
    if (const TXlsxChartElement* ref = tx->Child(u"strRef"); ref && ref->Child(u"f")) {
        if (const TXlsxChartFormula* f = formulas.Find(ref->Child(u"f")))
            return ChartFormulaText(space, *f);
        // The element has no entry in the list, for instance because an f with child elements is
        // not recorded; its own text is the best that is left.
        return ref->Child(u"f")->Text;
    }
    std::u16string text;
    if (const TXlsxChartElement* rich = tx->Child(u"rich"))
        AppendRunTexts(*rich, text);
    return u"\"" + text + u"\"";
}

bool IsAxisElement(std::u16string_view name)
{
    return name == u"catAx" || name == u"valAx" || name == u"dateAx" || name == u"serAx";
}

} // namespace

// Lists the axes in the order of the plot area's elements. The space must stay unchanged during
// the call, as the set of ids and the formula index both refer into it.
std::vector<TChartAxisInfo> GetXlsxChartAxes(const TXlsxChartSpace& space)
{
    std::vector<TChartAxisInfo> axes;
    const TXlsxChartElement* plot = space.Chart ? space.Chart->Child(u"plotArea") : nullptr;
    if (!plot)
        return axes;
    const TChartFormulaIndex formulas(space);
    std::set<std::u16string_view> primary;
    // The axes used by the first chart group are the primary ones, so the loop stops there. If a
    // barChart names axes 11 and 12 and a later lineChart names 13 and 14, the last two get group
    // 2.
    for (const auto& group : plot->Children) {
        const std::u16string& name = group->LocalName;
        if (name.size() > 5 && name.ends_with(u"Chart")) {
            for (const auto& c : group->Children)
                if (c->LocalName == u"axId")
                    primary.insert(c->Attribute(u"val"));
            break;
        }
    }
    for (const auto& element : plot->Children) {
        if (!IsAxisElement(element->LocalName))
            continue;
        const TXlsxChartElement& e = *element;
        TChartAxisInfo axis;
        axis.Kind = e.LocalName;
        const TXlsxChartElement* id = e.Child(u"axId");
        // An axis without an axId cannot be matched to the first chart group and counts as group
        // 2.
        axis.Group = id && primary.contains(id->Attribute(u"val")) ? 1 : 2;
        if (const TXlsxChartElement* scaling = e.Child(u"scaling")) {
            const TXlsxChartElement* orientation = scaling->Child(u"orientation");
            axis.Reversed = orientation && orientation->Attribute(u"val") == u"maxMin";
            axis.Minimum = XmlDouble(scaling->Child(u"min"));
            axis.Maximum = XmlDouble(scaling->Child(u"max"));
        }
        axis.MajorUnit = XmlDouble(e.Child(u"majorUnit"));
        axis.MajorGridlines = e.Child(u"majorGridlines") != nullptr;
        axis.MinorGridlines = e.Child(u"minorGridlines") != nullptr;
        // Absent elements and attributes take the schema's defaults.
        const TXlsxChartElement* major = e.Child(u"majorTickMark");
        const TXlsxChartElement* minor = e.Child(u"minorTickMark");
        const TXlsxChartElement* labels = e.Child(u"tickLblPos");
        axis.MajorTickMark = major && !major->Attribute(u"val").empty() ? major->Attribute(u"val") : u"cross";
        axis.MinorTickMark = minor && !minor->Attribute(u"val").empty() ? minor->Attribute(u"val") : u"cross";
        axis.TickLabelPosition = labels && !labels->Attribute(u"val").empty() ? labels->Attribute(u"val") : u"nextTo";
        axis.Title = TitleText(space, e.Child(u"title"), formulas);
        axes.push_back(std::move(axis));
    }
    return axes;
}

// Three outcomes: nullopt when the chart has no title element, an empty string for an automatic
// title, and otherwise the link's formula or the quoted text.
std::optional<std::u16string> GetXlsxChartTitle(const TXlsxChartSpace& space)
{
    const TXlsxChartElement* title = space.Chart ? space.Chart->Child(u"title") : nullptr;
    if (!title)
        return std::nullopt;
    return TitleText(space, title, TChartFormulaIndex(space));
}

namespace {

// The chart groups of an Open XML plot area in words, as the binary charts
// name them.
std::u16string XlsxGroupKind(const TXlsxChartElement& group)
{
    // The name must end in "Chart" and be longer than that, as the caller has checked; otherwise
    // the subtraction of 5 below would wrap around. The 3-D mark is cut out and put back in lower
    // case at the end, also for bars: a bar3DChart without barDir becomes "column3d".
    std::u16string name = group.LocalName;
    const bool is3d = name.find(u"3D") != std::u16string::npos;
    std::u16string kind;
    if (name == u"barChart" || name == u"bar3DChart") {
        const auto* dir = group.Child(u"barDir");
        kind = dir && dir->Attribute(u"val") == u"bar" ? u"bar" : u"column";
    } else if (name == u"ofPieChart") {
        const auto* type = group.Child(u"ofPieType");
        kind = type && type->Attribute(u"val") == u"bar" ? u"barofpie" : u"pieofpie";
    } else if (name == u"radarChart") {
        const auto* style = group.Child(u"radarStyle");
        kind = style && style->Attribute(u"val") == u"filled" ? u"radararea" : u"radar";
    } else {
        // "line3DChart" loses five characters to give "line3D", then two more to give "line"; the
        // return adds "3d" for "line3d".
        kind = name.substr(0, name.size() - 5);  // "Chart"
        if (is3d)
            kind = kind.substr(0, kind.size() - 2);
    }
    return is3d ? kind + u"3d" : kind;
}

// The text of a series link element (c:tx, c:cat, c:val, ...): its
// reference's formula, or a literal value in quotes.
std::u16string XlsxLinkText(const TXlsxChartSpace& space, const TXlsxChartElement* link,
                            const ITableCellText* tableCells, const TChartFormulaIndex& formulas)
{
    // A missing link gives empty text, so callers can pass the result of Child unchecked.
    if (!link)
        return {};
    // The first child that holds an f, or is itself a v, decides. In val/numRef/f the numRef is
    // the child that holds it; in tx/v the v is the literal. A numLit has neither, so typed-in
    // points give empty text.
    for (const auto& ref : link->Children) {
        if (const auto* f = ref->Child(u"f")) {
            if (const TXlsxChartFormula* formula = formulas.Find(f))
                return ChartFormulaText(space, *formula, tableCells);
            return f->Text;
        }
        if (ref->LocalName == u"v")
            return u"\"" + ref->Text + u"\"";
    }
    return {};
}

} // namespace

// Collects the series of all chart groups into one list in document order. Without a plot area the
// summary is empty.
TChartSummary SummarizeXlsxChart(const TXlsxChartSpace& space, const ITableCellText* tableCells)
{
    TChartSummary summary;
    const TXlsxChartElement* plot = space.Chart ? space.Chart->Child(u"plotArea") : nullptr;
    if (!plot)
        return summary;
    const TChartFormulaIndex formulas(space);
    for (const auto& group : plot->Children) {
        const std::u16string& name = group->LocalName;
        // The length test comes first, because size() - 5 would wrap around for a shorter name.
        if (name.size() <= 5 || name.compare(name.size() - 5, 5, u"Chart") != 0)
            continue;
        // A combined chart gets its kinds joined: a barChart of columns followed by a lineChart
        // gives "column+line".
        if (!summary.Kind.empty())
            summary.Kind += u'+';
        summary.Kind += XlsxGroupKind(*group);
        for (const auto& ser : group->Children) {
            if (ser->LocalName != u"ser")
                continue;
            TChartSeriesSummary s;
            s.Name = XlsxLinkText(space, ser->Child(u"tx"), tableCells, formulas);
            // Scatter and bubble series carry xVal and yVal where the other kinds have cat and
            // val, so each pair fills the same field.
            s.Categories = XlsxLinkText(space, ser->Child(u"cat") ? ser->Child(u"cat") : ser->Child(u"xVal"),
                                        tableCells, formulas);
            s.Values = XlsxLinkText(space, ser->Child(u"val") ? ser->Child(u"val") : ser->Child(u"yVal"), tableCells,
                                    formulas);
            s.Bubbles = XlsxLinkText(space, ser->Child(u"bubbleSize"), tableCells, formulas);
            // Each comparison adds 0 or 1: a series with one trendline and two errBars counts 3.
            for (const auto& c : ser->Children)
                s.ChildSeries += c->LocalName == u"trendline" || c->LocalName == u"errBars";
            summary.Series.push_back(std::move(s));
        }
    }
    return summary;
}

// No legend element gives nullopt, which differs from a legend with no settings: that one is
// reported at position "r".
std::optional<TChartLegendInfo> GetXlsxChartLegend(const TXlsxChartSpace& space)
{
    const TXlsxChartElement* legend = space.Chart ? space.Chart->Child(u"legend") : nullptr;
    if (!legend)
        return std::nullopt;
    TChartLegendInfo info;
    const TXlsxChartElement* position = legend->Child(u"legendPos");
    info.Position = position && !position->Attribute(u"val").empty() ? position->Attribute(u"val") : u"r";
    // Comes after legendPos on purpose: a manual layout replaces the named side, so a legend with
    // legendPos "b" and a manualLayout is reported as "manual".
    if (const TXlsxChartElement* layout = legend->Child(u"layout"); layout && layout->Child(u"manualLayout"))
        info.Position = u"manual";
    // An overlay element without val means true, while a missing element leaves the default of the
    // info.
    if (const TXlsxChartElement* overlay = legend->Child(u"overlay"))
        info.Overlay = XmlTrue(overlay->Attribute(u"val"), true);
    return info;
}

namespace {

// Unlike XmlDouble this gives 0 for text that is not wholly a number. A non-ASCII character is
// turned into '?', which strtod cannot read, so such text ends as 0 too.
double XmlNumber(std::u16string_view text)
{
    std::string ascii;
    for (char16_t c : text)
        ascii.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    char* end = nullptr;
    const double v = std::strtod(ascii.c_str(), &end);
    return ascii.empty() || end != ascii.c_str() + ascii.size() ? 0 : v;
}

bool IsUserShapeKind(std::u16string_view name)
{
    return name == u"sp" || name == u"pic" || name == u"grpSp" || name == u"graphicFrame" || name == u"cxnSp";
}

} // namespace

// Reads the anchors in one flat pass and returns one entry for each, even if it holds no known
// shape and its Kind stays empty. Pictures are appended to the caller's list, and a shape stores
// its index there, so list and shapes must be kept together.
std::vector<TXlsxChartUserShape> ReadXlsxChartUserShapes(TXmlReader& xml, std::vector<TXlsxChartPicture>& pictures)
{
    std::vector<TXlsxChartUserShape> shapes;
    TXlsxChartUserShape* shape = nullptr;
    // 1 inside from, 2 inside to (anchors do not nest, and shapes place
    // their parts with off and ext, not from and to).
    int corner = 0;
    // Set when reading a value has already put the reader on the next tag. In an x followed by a
    // y, the reader then stands on the y; another NextTag would pass it and lose the coordinate.
    bool advanced = false;
    while (advanced || xml.NextTag()) {
        advanced = false;
        const std::u16string local(xml.LocalName());
        if (xml.IsEndTag()) {
            if (local == u"from" || local == u"to")
                corner = 0;
            else if (local == u"relSizeAnchor" || local == u"absSizeAnchor")
                shape = nullptr;
            continue;
        }
        if (local == u"relSizeAnchor" || local == u"absSizeAnchor") {
            shapes.emplace_back();
            // Taken anew after each insertion, as a growing vector may move its entries. It is
            // null between anchors, and tags met there are ignored.
            shape = &shapes.back();
            shape->Relative = local == u"relSizeAnchor";
            continue;
        }
        if (!shape)
            continue;
        // An empty from or to is left out: corner is cleared by their end tag, and an empty
        // element might not bring one.
        if ((local == u"from" || local == u"to") && !xml.IsEmptyElement()) {
            corner = local == u"from" ? 1 : 2;
        } else if (corner && (local == u"x" || local == u"y") && !xml.IsEmptyElement()) {
            const double v = XmlNumber(xml.ReadValueView());
            (local == u"x" ? (corner == 1 ? shape->FromX : shape->ToX) : (corner == 1 ? shape->FromY : shape->ToY)) = v;
            advanced = true;  // ReadValue stands on the tag after the element
        } else if (local == u"ext" && !shape->Relative && shape->Kind.empty()) {
            // The anchor's extent, which comes before its shape.
            shape->ToX = XmlNumber(xml.GetAttribute(u"cx"));
            shape->ToY = XmlNumber(xml.GetAttribute(u"cy"));
        } else if (shape->Kind.empty() && IsUserShapeKind(local)) {
            // The first kind met is the outermost, so a group holding a picture and a text box
            // stays grpSp, and its members add only their texts, a picture and, if still missing,
            // a name.
            shape->Kind = local;
        } else if (local == u"cNvPr" && shape->Name.empty()) {
            // The first name that is not empty is kept; a member of a group can therefore supply
            // it when the group's own name is empty.
            shape->Name = std::u16string(xml.GetAttribute(u"name"));
        } else if (local == u"t" && !xml.IsEmptyElement()) {
            shape->Text += xml.ReadValue();
            advanced = true;
        } else if (local == u"blip" && shape->Picture < 0 && !xml.GetAttribute(u"embed").empty()) {
            // Only the relationship id is noted; the bytes are not loaded here. The first embedded
            // blip is kept and later ones in the same anchor are ignored. With two pictures
            // already in the list, the new one gets index 2.
            TXlsxChartPicture picture;
            picture.RelId = std::u16string(xml.GetAttribute(u"embed"));
            pictures.push_back(std::move(picture));
            shape->Picture = static_cast<int32_t>(pictures.size() - 1);
        }
    }
    return shapes;
}

} // namespace zv
