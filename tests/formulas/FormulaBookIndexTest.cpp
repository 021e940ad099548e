// Lookups of the formula book by text: names, tables, sheets and extern
// sheets go through a hash index of case-folded texts. They must answer as
// the walk over the lists they replace did, and stay near linear when a
// hostile package holds thousands of names and refers to them again and again.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "core/StringComparer.h"
#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaBook.h"

namespace zv {
namespace {

bool SameText(std::u16string_view a, std::u16string_view b) { return GetOrdinalIgnoreCaseComparer().Equals(a, b); }

// The walk the index replaced: a sheet's own name first, else the first
// workbook name; a built-in name matches only its own code.
int32_t ScanFindName(const TFormulaBook& book, std::u16string_view name, int32_t sheet)
{
    int32_t global = -1;
    const auto& names = book.Names();
    for (size_t i = 0; i < names.size(); ++i) {
        const TFormulaBook::TName& n = names[i];
        const bool builtIn = n.Text.size() == 1 && n.Text[0] < 14;
        if (builtIn ? name != n.Text : !SameText(n.Text, name))
            continue;
        if (n.Sheet > 0 && n.Sheet == sheet)
            return static_cast<int32_t>(i);
        if (n.Sheet == 0 && global < 0)
            global = static_cast<int32_t>(i);
    }
    return global;
}

TTableDefinition Table(std::u16string name)
{
    TTableDefinition t;
    t.Name = std::move(name);
    return t;
}

TEST(FormulaBookIndex, FoldingMatchesTheIgnoreCaseComparer)
{
    const std::u16string texts[] = {u"abc", u"ABC", u"Straße", u"STRASSE", u"straSSE", u"Ärger", u"ärger",
                                    u"Ωμέγα", u"ΩΜΈΓΑ", u"Ёлка", u"ёлка", u"ǅ", u"ǆ", u"Ǆ", u"\u0130", u"i",
                                    u"I", u"ı", u"\x01", u"\xFB01", u"FI", u""};
    for (const std::u16string& a : texts)
        for (const std::u16string& b : texts)
            EXPECT_EQ(FoldText(a) == FoldText(b), SameText(a, b))
                << std::string(a.begin(), a.end()) << " / " << std::string(b.begin(), b.end());
}

TEST(FormulaBookIndex, LookupsAgreeWithTheWalkOverTheLists)
{
    TFormulaBook book;
    book.AddSheet(u"Data");
    book.AddSheet(u"Größe");
    const std::vector<std::pair<std::u16string, int32_t>> names = {
        {u"Total", 0},   {u"total", 2},   {u"TOTAL", 1}, {u"Größe", 0},  {u"GRÖSSE", 0}, {u"größe", 1},
        {u"Ωmega", 0},   {u"ΩMEGA", 1},   {u"\x06", 1},  {u"\x06", 0},   {u"Print_Area", 0}, {u"Ärger", 2},
        {u"Total", 0},   {u"x", 1},       {u"X", 2},
    };
    for (const auto& [text, sheet] : names)
        book.AddName(text, sheet);
    // Names added after the first lookup are found too.
    EXPECT_EQ(book.FindName(u"total", 0), 0);
    book.AddName(u"Late", 2);
    book.AddName(u"late", 0);

    const std::u16string queries[] = {u"total", u"TOTAL", u"Total", u"größe", u"GRÖSSE", u"Größe",
                                      u"ωMEGA",  u"\x06",  u"print_area", u"ärger", u"ÄRGER", u"x",
                                      u"late",   u"nothing", u"", u"Totals"};
    for (const std::u16string& q : queries)
        for (int32_t sheet = 0; sheet <= 3; ++sheet)
            EXPECT_EQ(book.FindName(q, sheet), ScanFindName(book, q, sheet))
                << std::string(q.begin(), q.end()) << " on sheet " << sheet;

    book.AddTable(Table(u"Sales"), 0);
    book.AddTable(Table(u"SALES"), 1);
    book.AddTable(Table(u"Übersicht"), 1);
    EXPECT_EQ(book.GetTable(u"sales"), book.GetTable(u"Sales"));
    ASSERT_NE(book.GetTable(u"übersicht"), nullptr);
    EXPECT_EQ(book.GetTable(u"ÜBERSICHT")->Name, u"Übersicht");
    EXPECT_EQ(book.GetTable(u"Sales")->Name, u"Sales");
    EXPECT_EQ(book.GetTable(u"Sale"), nullptr);

    // Sheet prefixes find their sheet ignoring case; one entry per range.
    const int32_t data = book.GetExternSheetForRange(u"DATA", false, false, true);
    EXPECT_EQ(book.GetExternSheetForRange(u"data", false, false, true), data);
    EXPECT_EQ(book.GetSheetPrefix(data, false), u"Data!");
    const int32_t both = book.GetExternSheetForRange(u"data:GRÖßE", false, false, true);
    EXPECT_NE(both, data);
    EXPECT_EQ(book.GetExternSheetForRange(u"Data:größe", false, false, true), both);
    const int32_t linked = book.GetExternSheetForRange(u"[Other.xlsx]Rates", false, false, true);
    EXPECT_EQ(book.GetExternSheetForRange(u"[OTHER.XLSX]rates", false, false, true), linked);
    EXPECT_EQ(book.FindExternSheet(-1, 0, 1), both);
    EXPECT_EQ(book.FindExternSheet(-1, 1, 0), -1);
    EXPECT_EQ(book.GetExternNameIndex(linked, u"Tax"), book.GetExternNameIndex(linked, u"TAX"));
}

// The index reads each text of the list once, however the appends and the
// lookups interleave: a walk per lookup would read about n * n / 2 of them.
TEST(FormulaBookIndex, EachTextIsReadOnceHoweverOftenItIsLookedUp)
{
    std::vector<std::u16string> texts;
    int64_t reads = 0;
    const auto textAt = [&](size_t i) -> std::u16string_view {
        ++reads;
        return texts[i];
    };
    const auto text = [](int32_t i) { return u"Größe_" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)); };
    const auto query = [](int32_t i) { return u"GRÖßE_" + std::u16string(1, static_cast<char16_t>(0x4E00 + i)); };
    TFoldedTextIndex index;
    const int32_t n = 4000;
    for (int32_t i = 0; i < n; ++i) {
        texts.push_back(text(i));
        index.CatchUp(texts.size(), textAt);
        ASSERT_EQ(index.First(query(i)), i);
        ASSERT_EQ(index.First(query(i / 2)), i / 2);
    }
    EXPECT_EQ(reads, n);
    EXPECT_EQ(index.Covered(), static_cast<size_t>(n));
    // A repeated text gathers its positions under one entry.
    texts.push_back(u"größe_" + texts[7].substr(6));
    index.CatchUp(texts.size(), textAt);
    ASSERT_NE(index.Find(query(7)), nullptr);
    EXPECT_EQ(*index.Find(query(7)), (std::vector<int32_t>{7, n}));
    EXPECT_EQ(reads, n + 1);
    // A list that changed is read again, once.
    index.Clear();
    EXPECT_EQ(index.First(query(3)), -1);
    index.CatchUp(texts.size(), textAt);
    index.CatchUp(texts.size(), textAt);
    EXPECT_EQ(index.First(query(3)), 3);
    EXPECT_EQ(reads, 2 * (n + 1));
}

// With spellings kept, a text is found by its exact spelling as well as
// ignoring case, through renames and forgotten entries.
TEST(FormulaBookIndex, KeptSpellingsFindEachTextAsSpelled)
{
    std::vector<std::u16string> texts = {u"Data", u"DATA", u"data", u"Data"};
    const auto textAt = [&texts](size_t i) -> std::u16string_view { return texts[i]; };
    TFoldedTextIndex index;
    index.CatchUp(texts.size(), textAt);
    EXPECT_EQ(index.Spelled(u"DATA"), -1);
    index.KeepSpellings(true);
    index.CatchUp(texts.size(), textAt);
    EXPECT_EQ(index.First(u"DATA"), 0);
    EXPECT_EQ(index.Spelled(u"Data"), 0);
    EXPECT_EQ(index.Spelled(u"DATA"), 1);
    EXPECT_EQ(index.Spelled(u"data"), 2);
    EXPECT_EQ(index.Spelled(u"dATA"), -1);
    index.Retext(0, u"Data", u"data");
    texts[0] = u"data";
    EXPECT_EQ(index.Spelled(u"Data"), 3);
    EXPECT_EQ(index.Spelled(u"data"), 0);
    EXPECT_EQ(index.First(u"DATA"), 0);
    index.Forget(0, u"data");
    EXPECT_EQ(index.Spelled(u"data"), 2);
    EXPECT_EQ(index.First(u"Data"), 1);
    index.Retext(1, u"DATA", u"Other");
    EXPECT_EQ(index.Spelled(u"DATA"), -1);
    EXPECT_EQ(index.Spelled(u"Other"), 1);
    EXPECT_EQ(index.First(u"data"), 2);
}

} // namespace
} // namespace zv

namespace zv {
namespace {

// Tables added, replaced, removed and moved with their sheets in random
// order answer every lookup as a plain list walked from the front does.
TEST(FormulaBookIndex, TableEditsAnswerAsAPlainListDoes)
{
    struct TPlainTable {
        std::u16string Name;
        TXlsCellRange Range;
        int32_t Sheet;
    };
    std::vector<TPlainTable> plain;
    const auto firstOf = [&plain](std::u16string_view name) -> const TPlainTable* {
        for (const TPlainTable& t : plain)
            if (SameText(t.Name, name))
                return &t;
        return nullptr;
    };
    const std::u16string pool[] = {u"Sales", u"SALES", u"Übersicht", u"ÜBERSICHT", u"Costs", u"costs", u"T1", u"t2"};
    TFormulaBook book;
    for (int32_t s = 0; s < 4; ++s)
        book.AddSheet(u"S" + std::u16string(1, static_cast<char16_t>(u'0' + s)));
    uint32_t seed = 12345;
    const auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    const auto definition = [&](std::u16string name) {
        TTableDefinition t = Table(std::move(name));
        const auto row = static_cast<int32_t>(1 + next(12)), col = static_cast<int32_t>(1 + next(4));
        t.Range = TXlsCellRange::Create(row, col, row + static_cast<int32_t>(next(3)), col + 1);
        return t;
    };
    for (int32_t step = 0; step < 3000; ++step) {
        const std::u16string& name = pool[next(std::size(pool))];
        switch (next(10)) {
        case 0: case 1: case 2: case 3: {
            const auto sheet = static_cast<int32_t>(1 + next(static_cast<uint32_t>(book.SheetCount())));
            TTableDefinition t = definition(name);
            plain.push_back({t.Name, t.Range, sheet});
            book.AddTable(std::move(t), sheet);
            break;
        }
        case 4: case 5:
            std::erase_if(plain, [&](const TPlainTable& t) { return SameText(t.Name, name); });
            book.RemoveTable(name);
            break;
        case 6: case 7: {
            TTableDefinition t = definition(pool[next(std::size(pool))]);
            for (TPlainTable& p : plain)
                if (SameText(p.Name, name)) {
                    p.Name = t.Name;
                    p.Range = t.Range;
                    break;
                }
            book.ReplaceTable(name, std::move(t));
            break;
        }
        case 8: {
            const auto at = static_cast<int32_t>(next(static_cast<uint32_t>(book.SheetCount()) + 1));
            for (TPlainTable& t : plain)
                if (t.Sheet > at)
                    ++t.Sheet;
            book.InsertSheets(at, {u"New" + std::u16string(1, static_cast<char16_t>(u'a' + step % 26))});
            break;
        }
        default: {
            if (book.SheetCount() < 3)
                break;
            const auto first = static_cast<int32_t>(next(static_cast<uint32_t>(book.SheetCount())));
            std::erase_if(plain, [&](const TPlainTable& t) { return t.Sheet == first + 1; });
            for (TPlainTable& t : plain)
                if (t.Sheet > first + 1)
                    --t.Sheet;
            book.DeleteSheets(first, 1);
            break;
        }
        }
        for (const std::u16string& asked : pool) {
            const TPlainTable* expected = firstOf(asked);
            const TTableDefinition* found = book.GetTable(asked);
            ASSERT_EQ(found != nullptr, expected != nullptr) << "step " << step;
            if (expected) {
                EXPECT_EQ(found->Name, expected->Name) << "step " << step;
                EXPECT_EQ(found->Range, expected->Range) << "step " << step;
            }
            EXPECT_EQ(book.GetTableSheetIndex(asked), expected ? expected->Sheet : -1) << "step " << step;
        }
        const auto sheet = static_cast<int32_t>(1 + next(static_cast<uint32_t>(book.SheetCount())));
        const auto row = static_cast<int32_t>(next(14)), col = static_cast<int32_t>(next(6));
        std::u16string atCell;
        for (const TPlainTable& t : plain)
            if (t.Sheet == sheet && t.Range.HasCell(row + 1, col + 1)) {
                atCell = t.Name;
                break;
            }
        EXPECT_EQ(book.GetTableNameAtCell(sheet, row, col), atCell) << "step " << step;
    }
}

// The walk FindName replaced, with deleted names, invented slots and
// joined slots: the sheet's own defined name first, else an invented slot
// of the sheet unless a defined workbook name has the text, else the first
// workbook name.
int32_t WalkFindName(const TFormulaBook& book, std::u16string_view name, int32_t sheet)
{
    int32_t global = -1, invented = -1;
    const auto& names = book.Names();
    for (size_t i = 0; i < names.size(); ++i) {
        const TFormulaBook::TName& n = names[i];
        const bool builtIn = n.Text.size() == 1 && n.Text[0] < 14;
        if (n.Deleted || n.SameAs >= 0 || (builtIn ? name != n.Text : !SameText(n.Text, name)))
            continue;
        if (n.Sheet > 0 && n.Sheet == sheet) {
            if (!n.Implicit)
                return static_cast<int32_t>(i);
            invented = static_cast<int32_t>(i);
        }
        if (n.Sheet == 0 && global < 0)
            global = static_cast<int32_t>(i);
    }
    if (invented >= 0 && (global < 0 || names[static_cast<size_t>(global)].Implicit))
        return invented;
    return global;
}

// The slot a definition of that text and scope takes, by the walk.
int32_t WalkNameSlot(const TFormulaBook& book, std::u16string_view text, int32_t sheet)
{
    const auto& names = book.Names();
    for (size_t i = 0; i < names.size(); ++i) {
        const TFormulaBook::TName& n = names[i];
        const bool builtIn = n.Text.size() == 1 && n.Text[0] < 14;
        if (!n.Deleted && n.SameAs < 0 && n.Sheet == sheet && (builtIn ? text == n.Text : SameText(n.Text, text)))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// Names of one text on many sheets (print areas, filters) are found by text
// and scope together; definitions, invented words, deletions and sheets
// inserted and deleted (which move the scopes) must leave every lookup and
// every definition's slot as the walk gives them.
TEST(FormulaBookIndex, NamesOfOneTextOnManySheetsAnswerAsTheWalk)
{
    const std::u16string texts[] = {u"\x06", u"\x0D", u"Data", u"DATA", u"data", u"Größe", u"GRÖSSE"};
    for (const uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        TFormulaBook book;
        for (int i = 0; i < 4; ++i)
            book.AddSheet(u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        const auto any = [&random](size_t n) { return static_cast<int32_t>(random() % n); };
        for (int32_t step = 0; step < 400; ++step) {
            SCOPED_TRACE(step);
            const std::u16string& text = texts[any(std::size(texts))];
            // Now and then a scope past the sheets, as a damaged file gives.
            const int32_t sheet = any(10) == 0 ? book.SheetCount() + 1 + any(3)
                                               : any(static_cast<size_t>(book.SheetCount()) + 1);
            switch (any(8)) {
            case 0:
            case 1:
            case 2: {
                const int32_t slot = WalkNameSlot(book, text, sheet);
                TFormulaBook::TName name;
                name.Text = text;
                name.Sheet = sheet;
                const int32_t defined = book.DefineName(name);
                if (slot >= 0) {
                    EXPECT_EQ(defined, slot);
                }
                // Words invented for the text and scope now reach the definition.
                for (const TFormulaBook::TName& n : book.Names())
                    if (n.Implicit && !n.Deleted && n.Sheet == sheet && &n != &book.Names()[defined] &&
                        (text.size() == 1 ? n.Text == text : SameText(n.Text, text))) {
                        EXPECT_GE(n.SameAs, 0);
                    }
                break;
            }
            case 3:
                if (WalkFindName(book, text, sheet) < 0)
                    book.AddNameForFormula(text, sheet, 0);
                break;
            case 4:
                if (!book.Names().empty()) {
                    const int32_t at = any(book.Names().size());
                    if (!book.Names()[static_cast<size_t>(at)].Deleted) {
                        std::vector<bool> used(book.Names().size(), false);
                        used[static_cast<size_t>(at)] = random() % 2 == 0;
                        book.DeleteName(at, used);
                    }
                }
                break;
            case 5:
                if (book.SheetCount() < 10)
                    book.InsertSheets(any(static_cast<size_t>(book.SheetCount()) + 1), {u"New" + std::u16string(1, static_cast<char16_t>(u'A' + step % 26))});
                break;
            case 6:
                if (book.SheetCount() > 2) {
                    std::vector<bool> used(book.Names().size(), random() % 2 == 0);
                    book.DeleteSheets(any(static_cast<size_t>(book.SheetCount())), 1, random() % 2 ? &used : nullptr);
                }
                break;
            default:
                break;
            }
            for (const std::u16string& q : texts) {
                for (int32_t s = 0; s <= book.SheetCount() + 1; ++s)
                    ASSERT_EQ(book.FindName(q, s), WalkFindName(book, q, s))
                        << std::string(q.begin(), q.end()) << " on sheet " << s;
                // The first defined name of the text in any scope, and the
                // first that shows as the workbook's (scope 0 or no sheet).
                int32_t anyScope = -1, workbook = -1;
                for (int32_t i = 0; i < book.DefinedNameCount(); ++i) {
                    const TDefinedNameView v = book.DefinedNameAt(i);
                    if (q.size() == 1 ? v.Name != q : !SameText(v.Name, q))
                        continue;
                    anyScope = anyScope < 0 ? i : anyScope;
                    if (workbook < 0 && (v.SheetIndex < 0 || v.SheetIndex >= book.SheetCount()))
                        workbook = i;
                }
                ASSERT_EQ(book.FirstDefinedNameWithText(q), anyScope) << std::string(q.begin(), q.end());
                ASSERT_EQ(book.FirstWorkbookDefinedName(q, book.SheetCount()), workbook)
                    << std::string(q.begin(), q.end());
            }
        }
    }
}

// The extern-sheet entries found by their sheets, through sheets inserted
// and deleted anywhere and entries added (equal ones too), are the first
// equal ones of the list; sheets added at the end leave the index standing.
TEST(FormulaBookIndex, ExternEntriesFoundThroughSheetEditsAsTheWalk)
{
    TFormulaBook book;
    for (int32_t i = 0; i < 6; ++i)
        book.AddSheet(u"S" + std::u16string(1, static_cast<char16_t>(u'a' + i)));
    std::mt19937 random(4242);
    auto pick = [&](int32_t bound) { return static_cast<int32_t>(random() % static_cast<uint32_t>(bound)); };
    int32_t made = 0;
    auto walk = [&](int32_t first, int32_t last) {
        for (int32_t i = 0; i < book.ExternSheetCount(); ++i)
            if (const TExternSheetView v = book.ExternSheetAt(i);
                !v.External && v.FirstSheet == first && v.LastSheet == last)
                return i;
        return -1;
    };
    for (int32_t step = 0; step < 500; ++step) {
        const int32_t count = book.SheetCount();
        const int32_t op = pick(5);
        SCOPED_TRACE(testing::Message() << "step " << step << " op " << op);
        if (op == 0) {
            const int32_t a = pick(count), b = pick(count);
            book.AppendExternSheet(-1, std::min(a, b), std::max(a, b));  // equal ones too
        } else if (op == 1) {
            const int32_t a = pick(count), b = pick(count);
            book.LocalExternSheet(std::min(a, b), std::max(a, b));
        } else if (op == 2) {
            book.InsertSheets(pick(count + 1), {u"N" + std::u16string(1, static_cast<char16_t>(0x100 + made++))});
        } else if (op == 3 && count > 3) {
            book.DeleteSheets(pick(count), 1 + pick(2));
        }
        const int32_t now = book.SheetCount();
        for (int32_t first = 0; first < now; ++first)
            for (int32_t last = first; last < now; ++last)
                ASSERT_EQ(book.FindExternSheet(-1, first, last), walk(first, last)) << first << ":" << last;
    }
    const int64_t reads = ExternIndexReads();
    for (int32_t i = 0; i < 20; ++i) {
        book.InsertSheets(book.SheetCount(), {u"End" + std::u16string(1, static_cast<char16_t>(0x100 + i))});
        const int32_t last = book.SheetCount() - 1;
        // Asked before the count: the look-up adds the entry.
        const int32_t added = book.LocalExternSheet(last, last);
        EXPECT_EQ(added, book.ExternSheetCount() - 1);
        EXPECT_EQ(book.FindExternSheet(-1, last, last), book.ExternSheetCount() - 1);
    }
    EXPECT_EQ(ExternIndexReads(), reads);
}

// Sheets inserted and deleted anywhere move each name's scope as the plain
// rule says (a deleted sheet's names, made global or deleted, end in the
// workbook's scope), and the names listed by scope agree with the scopes
// the names hold, scopes past the sheets and below the workbook's included.
TEST(FormulaBookIndex, ScopesFollowSheetEditsAsThePlainRule)
{
    for (const uint32_t seed : {7u, 8u, 9u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        const auto any = [&random](int32_t n) { return static_cast<int32_t>(random() % static_cast<uint32_t>(n)); };
        TFormulaBook book;
        for (int i = 0; i < 5; ++i)
            book.AddSheet(u"S" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
        std::vector<int32_t> expected;  // by position
        int32_t made = 0;
        for (int32_t step = 0; step < 300; ++step) {
            SCOPED_TRACE(step);
            const int32_t count = book.SheetCount();
            const int32_t op = any(4);
            if (op == 0 || count < 3) {
                const int32_t pick = any(10);
                const int32_t sheet = pick == 0 ? -1 : pick == 1 ? count + 1 + any(2) : any(count + 1);
                const std::u16string text = u"N" + std::u16string(1, static_cast<char16_t>(u'a' + any(3)));
                expected.push_back(sheet);
                EXPECT_EQ(book.AddName(text, sheet), static_cast<int32_t>(expected.size()) - 1);
                // Looked up now and then, so some names are filed before the edits.
                if (any(2) == 0)
                    book.FindName(text, sheet);
            } else if (op == 1 && count < 12) {
                const int32_t at = any(count + 1), k = 1 + any(2);
                std::vector<std::u16string> names;
                for (int32_t i = 0; i < k; ++i)
                    names.push_back(u"I" + std::u16string(1, static_cast<char16_t>(0x100 + made++)));
                book.InsertSheets(at, names);
                for (int32_t& sheet : expected)
                    if (sheet > at)
                        sheet += k;
            } else {
                const int32_t first = any(count), k = 1 + any(std::min(2, count - first));
                std::vector<bool> used(expected.size());
                for (size_t i = 0; i < used.size(); ++i)
                    used[i] = any(2) == 0;
                book.DeleteSheets(first, k, any(2) == 0 ? &used : nullptr);
                for (int32_t& sheet : expected)
                    if (sheet > first + k)
                        sheet -= k;
                    else if (sheet > first)
                        sheet = 0;
            }
            for (size_t i = 0; i < expected.size(); ++i)
                ASSERT_EQ(book.Names()[i].Sheet, expected[i]) << "name " << i;
            for (int32_t s = -1; s <= book.SheetCount() + 3; ++s) {
                std::vector<int32_t> walk;
                for (size_t i = 0; i < expected.size(); ++i)
                    if (expected[i] == s)
                        walk.push_back(static_cast<int32_t>(i));
                ASSERT_EQ(book.NamesOfScope(s), walk) << "scope " << s;
            }
        }
    }
}

// Many sheets, each with a name of its own and an extern entry of its own:
// deleting the last sheet again and again, and adding one at the end, looks
// at the names and entries of that sheet alone.
TEST(FormulaBookIndex, EditsAtTheEndMoveNoNameOfTheOtherSheets)
{
    constexpr int32_t Sheets = 400;
    TFormulaBook book;
    for (int32_t i = 0; i < Sheets; ++i) {
        book.AddSheet(u"S" + std::u16string(1, static_cast<char16_t>(0x100 + i)));
        book.AddName(u"Local", i + 1);
        book.LocalExternSheet(i, i);
    }
    book.AddName(u"Local", 0);
    const int64_t before = SheetEditVisits();
    for (int32_t i = 0; i < Sheets / 2; ++i) {
        std::vector<bool> used(book.Names().size(), i % 2 == 0);
        book.DeleteSheets(book.SheetCount() - 1, 1, &used);
        book.InsertSheets(book.SheetCount(), {u"E" + std::u16string(1, static_cast<char16_t>(0x1000 + i))});
        book.DeleteSheets(book.SheetCount() - 1, 1);
    }
    EXPECT_LT(SheetEditVisits() - before, 8 * Sheets);
    EXPECT_EQ(book.SheetCount(), Sheets / 2);
    // What stays is where it was; the deleted sheets' entries read #REF!.
    EXPECT_EQ(book.NamesOfScope(Sheets / 2), std::vector<int32_t>{Sheets / 2 - 1});
    EXPECT_EQ(book.FindExternSheet(-1, Sheets / 2 - 1, Sheets / 2 - 1), Sheets / 2 - 1);
    EXPECT_TRUE(book.IsDeletedExternSheet(Sheets - 1));
}

// Tables follow their sheets by id: edits at the end visit none of the other
// sheets' tables, and a table given a sheet the book lacks keeps its number,
// moved as the sheets before it come and go.
TEST(FormulaBookIndex, TablesStayOnTheirSheetsThroughEditsAtTheEnd)
{
    constexpr int32_t Sheets = 400;
    const auto tableName = [](int32_t i) {
        std::u16string text = u"T";
        for (const char c : std::to_string(i))
            text += static_cast<char16_t>(c);
        return text;
    };
    TFormulaBook book;
    for (int32_t i = 0; i < Sheets; ++i) {
        book.AddSheet(u"S" + std::u16string(1, static_cast<char16_t>(0x100 + i)));
        TTableDefinition t = Table(tableName(i));
        t.Range = TXlsCellRange::Create(1, 1, 2, 2);
        book.AddTable(std::move(t), i + 1);
    }
    TTableDefinition past = Table(u"Past");
    past.Range = TXlsCellRange::Create(1, 1, 2, 2);
    book.AddTable(std::move(past), Sheets + 5);
    const int64_t before = SheetEditVisits();
    for (int32_t i = 0; i < Sheets / 2; ++i) {
        book.DeleteSheets(book.SheetCount() - 1, 1);
        book.InsertSheets(book.SheetCount(), {u"E" + std::u16string(1, static_cast<char16_t>(0x1000 + i))});
        book.DeleteSheets(book.SheetCount() - 1, 1);
    }
    EXPECT_LT(SheetEditVisits() - before, 8 * Sheets);
    EXPECT_EQ(book.GetTableSheetIndex(tableName(0)), 1);
    EXPECT_EQ(book.GetTableSheetIndex(tableName(Sheets / 2 - 1)),
              Sheets / 2);
    EXPECT_EQ(book.GetTable(tableName(Sheets / 2)), nullptr);
    EXPECT_EQ(book.GetTableNameAtCell(Sheets / 2, 0, 0),
              tableName(Sheets / 2 - 1));
    // The sheets went after it: the table kept by number moved down with them.
    EXPECT_EQ(book.GetTableSheetIndex(u"Past"), Sheets + 5 - Sheets / 2);
    book.InsertSheets(0, {u"Front"});
    EXPECT_EQ(book.GetTableSheetIndex(u"Past"), Sheets + 6 - Sheets / 2);
    EXPECT_EQ(book.GetTableSheetIndex(tableName(0)), 2);
    EXPECT_EQ(book.GetTableNameAtCell(Sheets + 6 - Sheets / 2, 1, 1), u"Past");
}

} // namespace
} // namespace zv
