#include "workbook/ConditionalFormulaTexts.h"

#include <algorithm>
#include <atomic>
#include <compare>
#include <functional>
#include <memory>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaEditBounds.h"
#include "formulas/FormulaSideRecords.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/TokenArranger.h"
#include "model/ConditionalFormatDXF.h"
#include "model/RangeEdit.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/SheetKeyedPlaces.h"

namespace zv {

// Where each format text that may name a sheet stands, by the folded sheet
// names it spells. Good while the sheet list, the names (but for the
// renames, deletions and inserts that keep it) and every list's texts stand
// still. A place holds its sheet, not the sheet's position: a deletion or an
// insert moves none, and a deleted sheet's places are found by its keys.
struct TConditionalFormulaPlace {
    const TSheet* Sheet;
    int32_t Format, Rule, Formula;  // the formula's turn in ForEachFormula
    auto operator<=>(const TConditionalFormulaPlace&) const = default;
};

struct TConditionalFormulaPlaces : TSheetKeyedPlaces<TConditionalFormulaPlace> {
    using TPlace = TConditionalFormulaPlace;
    const TSheetList* Sheets = nullptr;
    uint64_t SheetsAt = 0, NamesAt = 0, TextsAt = 0;
    int32_t SheetCount = 0;
};

namespace {

// A place with its sheet's position as the list stands.
struct TPlaceAt {
    int32_t Sheet;
    TConditionalFormulaPlaces::TPlace Place;
    bool operator<(const TPlaceAt& other) const
    {
        return std::tie(Sheet, Place.Format, Place.Rule, Place.Formula) <
               std::tie(other.Sheet, other.Place.Format, other.Place.Rule, other.Place.Formula);
    }
    bool operator==(const TPlaceAt& other) const { return Sheet == other.Sheet && Place == other.Place; }
};

// The places (of sheets of the list) in the order of the sheets, once each.
std::vector<TPlaceAt> PlacesInSheetOrder(const TSheetList& sheets,
                                         const std::vector<TConditionalFormulaPlaces::TPlace>& places)
{
    std::vector<TPlaceAt> at;
    for (const TConditionalFormulaPlaces::TPlace& place : places)
        if (const int32_t index = sheets.IndexOf(place.Sheet); index >= 0)
            at.push_back({index, place});
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    return at;
}

// The places, in the order of the sheets, of the texts spelling any of the
// folded sheet names.
std::vector<TPlaceAt> PlacesSpelling(const TSheetList& sheets, const TConditionalFormulaPlaces& places,
                                     const std::vector<std::u16string>& keys)
{
    std::vector<TConditionalFormulaPlaces::TPlace> spelled;
    for (const std::u16string& key : keys)
        if (const auto found = places.ByName.find(key); found != places.ByName.end())
            spelled.insert(spelled.end(), found->second.begin(), found->second.end());
    return PlacesInSheetOrder(sheets, spelled);
}

// Whether kept places still answer for the list: no sheet, sheet name or
// rule text changed since they were listed.
bool PlacesStand(const TConditionalFormulaPlaces* places, const TSheetList& sheets, uint64_t namesStamp)
{
    return places && places->Sheets == &sheets && places->SheetsAt == sheets.Changes() &&
           places->SheetCount == sheets.Count() && places->NamesAt == namesStamp &&
           places->TextsAt == ConditionalFormulaTextChanges();
}

// The tokens of a text, read on a sheet against the sheet names alone: its
// extern sheets are entries of the book.
// Whether a rule text may hold a cell reference: an A1 reference holds a
// row number, a reference to whole rows or columns a colon, a table's a
// bracket. Names and functions alone do not follow a range edit.
bool MayNameCells(std::u16string_view text) { return RuleTextMayNameCells(text); }

std::atomic<int64_t> conditionalTextsRead{0};

TConditionalFormatDXFList::TRuleTextReach RuleTextReachOf(const TFormulaBounds& b)
{
    return {b.FirstSheet, b.LastSheet, b.FirstRow, b.LastRow, b.FirstCol, b.LastCol, b.Unreadable};
}

TFormulaBounds FormulaBoundsOf(const TConditionalFormatDXFList::TRuleTextReach& r)
{
    TFormulaBounds b;
    b.FirstSheet = r.FirstSheet;
    b.LastSheet = r.LastSheet;
    b.FirstRow = r.FirstRow;
    b.LastRow = r.LastRow;
    b.FirstCol = r.FirstCol;
    b.LastCol = r.LastCol;
    b.Unreadable = r.Unbounded;
    return b;
}

class TFormulaTexts {
public:
    using TChange = std::function<bool(TParsedTokenList&)>;

    TFormulaTexts(const std::vector<std::u16string>& sheets, int32_t sheet)
        : owned_(std::make_unique<TFormulaBook>()), book_(owned_.get()), sheet_(sheet)
    {
        book_->SetKeepSpellings(true);
        for (const std::u16string& name : sheets)
            book_->AddSheet(name);
    }
    // Read against a book kept by the caller.
    TFormulaTexts(TFormulaBook& book, int32_t sheet) : book_(&book), sheet_(sheet) {}

    TFormulaBook& Book() { return *book_; }

    // Every text of the list's rules given to change as tokens read from
    // the first cell of its format; a changed one is written back. Texts
    // that do not read, whose tokens do not change or cannot be written
    // stay as the file wrote them.
    // With cellsOnly, the change moves only cell references: a text that
    // can hold none is not read.
    // With reach, the bounds of the references of every text read, as they
    // stand after.
    void Rewrite(TConditionalFormatDXFList& list, bool onlyQualified, const TChange& change, bool cellsOnly = false,
                 TFormulaBounds* reach = nullptr)
    {
        // Moving cells alone, only the formats whose texts may name cells
        // are read.
        std::vector<int32_t> formats;
        if (cellsOnly)
            formats = list.FormatsWithCellTexts();
        else
            for (int32_t i = 0; i < list.Count(); ++i)
                formats.push_back(i);
        // The texts that changed, by their turn in the format.
        std::vector<std::pair<size_t, std::u16string>> changed;
        // A format is handed out for a change only when a text of it changed.
        const auto apply = [&list, &changed](int32_t index) {
            if (changed.empty())
                return;
            size_t turn = 0, next = 0;
            for (TConditionalFormatRuleDXF& rule : list.GetItem(index).Rules)
                rule.ForEachFormula([&](std::u16string& text) {
                    if (next < changed.size() && changed[next].first == turn)
                        text = std::move(changed[next++].second);
                    ++turn;
                });
            list.Changed = true;
        };
        for (const int32_t i : formats) {
            const TConditionalFormatDXF& format = std::as_const(list).GetItem(i);
            const int32_t row = format.Bounds().Top, col = format.Bounds().Left;
            changed.clear();
            size_t turn = 0;
            const auto rewrite = [&](const std::u16string& text) {
                const size_t at = turn++;
                // Only a sheet prefix names another sheet.
                if (text.empty() || (onlyQualified && text.find(u'!') == std::u16string::npos) ||
                    (cellsOnly && !MayNameCells(text)))
                    return;
                std::u16string copy = text;
                if (RewriteText(copy, row, col, change, reach))
                    changed.emplace_back(at, std::move(copy));
            };
            try {
                for (const TConditionalFormatRuleDXF& rule : format.Rules)
                    rule.ForEachFormula(rewrite);
            } catch (...) {
                apply(i);
                throw;
            }
            apply(i);
        }
    }

    // The tokens of a text at a cell; nil when it does not read.
    std::unique_ptr<TParsedTokenList> Read(const std::u16string& text, int32_t row, int32_t col)
    {
        conditionalTextsRead.fetch_add(1, std::memory_order_relaxed);
        try {
            TFormulaConvertTextToInternal parser(book_, sheet_ + 1, u"=" + text, true, false);
            parser.SetStartCell(row, col);
            parser.SetFileLoadMode(nullptr);
            parser.SetExternalBooksByName();
            parser.Parse();
            return parser.ExtractTokens();
        } catch (const std::exception&) {
            return nullptr;
        }
    }

    // The tokens written as text; false (text untouched) when they cannot be.
    bool Write(const TParsedTokenList& tokens, int32_t row, int32_t col, std::u16string& text)
    {
        try {
            // References are plain: the text does not depend on the cell.
            TFormulaTextOptions options;
            options.NoSign = true;
            text = TFormulaConvertInternalToText::AsStringEx(tokens, row, col, nullptr, book_, options,
                                                             DefaultFormulaDisplaySettings());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

private:
    // With reach, the bounds of the text as it stands after join it; a
    // text that does not read, or whose change cannot be written, has none.
    bool RewriteText(std::u16string& text, int32_t row, int32_t col, const TChange& change, TFormulaBounds* reach)
    {
        std::unique_ptr<TParsedTokenList> tokens = Read(text, row, col);
        if (!tokens) {
            if (reach)
                reach->SetUnbounded();
            return false;
        }
        const bool changed = change(*tokens);
        const bool written = changed && Write(*tokens, row, col, text);
        if (reach && changed && !written)
            reach->SetUnbounded();
        else if (reach)
            AddReferenceBounds(*tokens, *reach);
        return written;
    }

    std::unique_ptr<TFormulaBook> owned_;
    TFormulaBook* book_;
    int32_t sheet_;  // 0-based
};

// Whether an extern sheet of the book names the sheet (0-based) of this
// workbook alone or at either end of a range of sheets: a rename shows in
// either, as in a cell formula.
bool SpellsRenamedSheet(const TFormulaBook& book, int32_t externSheet, int32_t sheet)
{
    if (externSheet < 0 || externSheet >= book.ExternSheetCount())
        return false;
    const TExternSheetView view = book.ExternSheetAt(externSheet);
    return !view.External && sheet >= 0 && sheet < TExternSheetView::BookItself &&
           (view.FirstSheet == sheet || view.LastSheet == sheet);
}

bool HasConditionalFormats(const TSheet& sheet)
{
    return sheet.ConditionalFormats && sheet.ConditionalFormats->Count() > 0;
}

// Every piece of a sheet prefix the reader could take for a sheet, folded:
// the whole (a hostile sheet name may hold brackets), what follows a book in
// brackets, and each end of a range of sheets.
void AddSheetPrefixKeys(std::u16string_view prefix, std::vector<std::u16string>& keys)
{
    if (prefix.empty())
        return;
    keys.push_back(FoldText(prefix));
    const size_t close = prefix.rfind(u']');
    const std::u16string_view sheets = close == std::u16string_view::npos ? prefix : prefix.substr(close + 1);
    keys.push_back(FoldText(sheets));
    for (size_t start = 0;;) {
        const size_t colon = sheets.find(u':', start);
        keys.push_back(FoldText(sheets.substr(start, colon == std::u16string_view::npos ? colon : colon - start)));
        if (colon == std::u16string_view::npos)
            break;
        start = colon + 1;
        keys.push_back(FoldText(sheets.substr(start)));
    }
}

// Characters no plain (unquoted) sheet prefix holds.
bool EndsPlainSheetPrefix(char16_t c)
{
    return c <= u' ' || std::u16string_view(u"()+-*/^&=<>,;{}\"'!%@#").find(c) != std::u16string_view::npos;
}

// The folded sheet names the references of a text may spell: before each
// "!", the quoted name, the plain word and the name after a book in
// brackets, read backwards whatever stands before them. More than the
// reader finds, never less: a text not listed under a sheet's name does not
// name that sheet.
std::vector<std::u16string> SheetNamesSpelled(std::u16string_view text)
{
    std::vector<std::u16string> keys;
    for (size_t bang = text.find(u'!'); bang != std::u16string_view::npos; bang = text.find(u'!', bang + 1)) {
        if (bang > 0 && text[bang - 1] == u'\'') {
            // 'It''s'!A1: a doubled quote stands for one.
            std::u16string quoted;
            size_t i = bang - 1;
            while (i > 0) {
                --i;
                if (text[i] != u'\'') {
                    quoted.push_back(text[i]);
                } else if (i > 0 && text[i - 1] == u'\'') {
                    quoted.push_back(u'\'');
                    --i;
                } else {
                    break;
                }
            }
            std::reverse(quoted.begin(), quoted.end());
            AddSheetPrefixKeys(quoted, keys);
        }
        size_t start = bang;
        while (start > 0 && !EndsPlainSheetPrefix(text[start - 1]))
            --start;
        AddSheetPrefixKeys(text.substr(start, bang - start), keys);
        // [Book]Sheet 1!A1: the reader takes all from the bracket to the "!".
        size_t close = bang;
        while (close > 0 && text[close - 1] != u']' && text[close - 1] != u'!')
            --close;
        if (close > 0 && text[close - 1] == u']') {
            size_t open = close - 1;
            for (int32_t depth = 0; open > 0;) {
                if (text[open] == u']')
                    ++depth;
                else if (text[open] == u'[' && --depth == 0)
                    break;
                --open;
            }
            AddSheetPrefixKeys(text.substr(open, bang - open), keys);
            AddSheetPrefixKeys(text.substr(close, bang - close), keys);
        }
    }
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    return keys;
}

// The text at a place; nil when the list no longer holds it.
std::u16string* TextAt(TConditionalFormatDXFList& list, const TConditionalFormulaPlaces::TPlace& place,
                       TConditionalFormatDXF*& format)
{
    if (place.Format < 0 || place.Format >= list.Count())
        return nullptr;
    format = &list.GetItem(place.Format);
    if (place.Rule < 0 || static_cast<size_t>(place.Rule) >= format->Rules.size())
        return nullptr;
    std::u16string* found = nullptr;
    int32_t turn = 0;
    format->Rules[static_cast<size_t>(place.Rule)].ForEachFormula([&](std::u16string& text) {
        if (turn++ == place.Formula)
            found = &text;
    });
    return found;
}

std::atomic<int64_t> conditionalFormulaPlacesListed{0};

// The places of one sheet's texts join the others.
void ListConditionalFormulaPlaces(TConditionalFormulaPlaces& places, const TSheet& sheet)
{
    if (!HasConditionalFormats(sheet))
        return;
    const TConditionalFormatDXFList& list = *sheet.ConditionalFormats;
    for (int32_t f = 0; f < list.Count(); ++f) {
        const std::vector<TConditionalFormatRuleDXF>& rules = list.GetItem(f).Rules;
        for (size_t r = 0; r < rules.size(); ++r) {
            int32_t turn = 0;
            rules[r].ForEachFormula([&](const std::u16string& text) {
                const TConditionalFormulaPlaces::TPlace place{&sheet, f, static_cast<int32_t>(r), turn++};
                conditionalFormulaPlacesListed.fetch_add(1, std::memory_order_relaxed);
                if (text.find(u'!') != std::u16string::npos)
                    for (const std::u16string& key : SheetNamesSpelled(text))
                        places.List(key, place);
            });
        }
    }
}

std::shared_ptr<TConditionalFormulaPlaces> ReadConditionalFormulaPlaces(const TWorkbook& workbook)
{
    auto places = std::make_shared<TConditionalFormulaPlaces>();
    const TSheetList& sheets = *workbook.Sheets;
    for (const int32_t i : sheets.SheetsWithConditionalFormats())
        ListConditionalFormulaPlaces(*places, *sheets.GetSheet(i));
    places->Sheets = &sheets;
    places->SheetsAt = sheets.Changes();
    places->SheetCount = sheets.Count();
    return places;
}

} // namespace

void ConditionalFormulasFollowCopyFromFile(TConditionalFormatDXFList& list, const TWorkbookGlobals& sourceGlobals,
                                           int32_t sourceSheet, const std::u16string& newName)
{
    // The sheet names of the workbook copied from last, by the names stamp
    // they stood at: a stamp is never given twice, in any workbook, so it
    // tells the same names apart from every other state of any sheet list.
    struct TCopiedFromSheets {
        uint64_t Stamp = 0;
        std::unique_ptr<TFormulaBook> Book;
    };
    thread_local TCopiedFromSheets copiedFrom;
    const uint64_t stamp = sourceGlobals.BoundSheets.NamesStamp();
    const int32_t count = sourceGlobals.SheetCount();
    // The copy's name is shown by a sheet of its own after the source's.
    const int32_t shown = count;
    if (copiedFrom.Book && copiedFrom.Stamp == stamp && copiedFrom.Book->SheetCount() == count + 1) {
        copiedFrom.Book->RenameSheet(shown, newName);
    } else {
        copiedFrom.Book = std::make_unique<TFormulaBook>();
        copiedFrom.Book->SetKeepSpellings(true);
        for (int32_t k = 0; k < count; ++k)
            copiedFrom.Book->AddSheet(sourceGlobals.GetSheetName(k));
        copiedFrom.Book->AddSheet(newName);
        copiedFrom.Stamp = stamp;
    }
    TFormulaBook& names = *copiedFrom.Book;
    TFormulaTexts(names, sourceSheet).Rewrite(list, true, [&names, sourceSheet, shown](TParsedTokenList& tokens) {
        bool changed = false;
        ArrangeCopySheet(tokens, [&](int32_t externSheet) {
            if (externSheet < 0 || externSheet >= names.ExternSheetCount() ||
                OneLocalSheet(names.ExternSheetAt(externSheet)) != sourceSheet)
                return externSheet;
            changed = true;
            return names.LocalExternSheet(shown, shown);
        });
        return changed;
    });
}

namespace {

// The book of the workbook's sheet names kept by the globals, when it has
// the names as they stand at stamp.
std::shared_ptr<TFormulaBook> KeptConditionalFormulaSheets(const TWorkbookGlobals& globals, uint64_t stamp)
{
    std::shared_ptr<TFormulaBook> kept = std::dynamic_pointer_cast<TFormulaBook>(globals.ConditionalFormulaSheets);
    if (kept && (globals.ConditionalFormulaSheetsStamp != stamp || kept->SheetCount() != globals.SheetCount()))
        return nullptr;
    return kept;
}

} // namespace

void ConditionalFormulasFollowCopy(TWorkbook& workbook, int32_t source, int32_t copy)
{
    TSheet* sheet = copy >= 0 && copy < workbook.Sheets->Count() ? workbook.Sheets->GetSheet(copy) : nullptr;
    if (!sheet || !HasConditionalFormats(*sheet))
        return;
    TWorkbookGlobals& globals = *workbook.Globals;
    const uint64_t stamp = globals.BoundSheets.NamesStamp();
    std::shared_ptr<TFormulaBook> kept = KeptConditionalFormulaSheets(globals, stamp);
    if (!kept) {
        kept = std::make_shared<TFormulaBook>();
        kept->SetKeepSpellings(true);
        for (int32_t k = 0; k < globals.SheetCount(); ++k)
            kept->AddSheet(globals.GetSheetName(k));
        globals.ConditionalFormulaSheets = kept;
        globals.ConditionalFormulaSheetsStamp = stamp;
    }
    TFormulaBook& book = *kept;
    TFormulaTexts(book, copy).Rewrite(*sheet->ConditionalFormats, true, [&book, source, copy](TParsedTokenList& tokens) {
        bool changed = false;
        ArrangeCopySheet(tokens, [&](int32_t externSheet) {
            if (externSheet < 0 || externSheet >= book.ExternSheetCount() ||
                OneLocalSheet(book.ExternSheetAt(externSheet)) != source)
                return externSheet;
            changed = true;
            return book.LocalExternSheet(copy, copy);
        });
        return changed;
    });
}

void ConditionalFormulasFollowRename(TWorkbook& workbook, int32_t renamed, const std::u16string& oldName,
                                     uint64_t namesStampBefore)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    const std::u16string newName = globals.GetSheetName(renamed);
    // The book of sheet names read for the last rename has the names as
    // they were just before this one while no other edit moved the stamp:
    // it is renamed in place, so a rename costs the rules it reads alone.
    std::shared_ptr<TFormulaBook> kept = KeptConditionalFormulaSheets(globals, namesStampBefore);
    globals.ConditionalFormulaSheets.reset();
    // Likewise the places of the texts by the names they spell: only those
    // spelling the old name are read.
    const TSheetList& sheets = *workbook.Sheets;
    std::shared_ptr<TConditionalFormulaPlaces> places = std::move(globals.ConditionalFormulaPlaces);
    if (!PlacesStand(places.get(), sheets, namesStampBefore))
        places = ReadConditionalFormulaPlaces(workbook);
    const auto keep = [&] {
        places->NamesAt = globals.BoundSheets.NamesStamp();
        places->TextsAt = ConditionalFormulaTextChanges();
        globals.ConditionalFormulaPlaces = places;
    };
    if (oldName == newName) {
        keep();
        return;
    }
    const std::u16string oldKey = FoldText(oldName);
    std::vector<TPlaceAt> spelling;
    if (const auto found = places->ByName.find(oldKey); found != places->ByName.end())
        spelling = PlacesInSheetOrder(sheets, found->second);
    places->ByName.erase(oldKey);
    struct TNaming {
        TConditionalFormatDXFList* List;
        std::u16string* Text;
        int32_t Row, Col;
        std::unique_ptr<TParsedTokenList> Tokens;
        size_t Place;
    };
    std::vector<TNaming> naming;
    for (size_t p = 0; p < spelling.size(); ++p) {
        const TConditionalFormulaPlaces::TPlace& place = spelling[p].Place;
        TSheet* sheet = sheets.GetSheet(spelling[p].Sheet);
        if (!sheet || !HasConditionalFormats(*sheet))
            continue;
        TConditionalFormatDXF* format = nullptr;
        std::u16string* text = TextAt(*sheet->ConditionalFormats, place, format);
        // Only a sheet prefix names another sheet.
        if (!text || text->find(u'!') == std::u16string::npos)
            continue;
        if (!kept) {
            kept = std::make_shared<TFormulaBook>();
            kept->SetKeepSpellings(true);
            for (int32_t k = 0; k < globals.SheetCount(); ++k)
                kept->AddSheet(k == renamed ? oldName : globals.GetSheetName(k));
        }
        const int32_t row = format->Bounds().Top, col = format->Bounds().Left;
        std::unique_ptr<TParsedTokenList> tokens = TFormulaTexts(*kept, spelling[p].Sheet).Read(*text, row, col);
        if (!tokens)
            continue;
        bool names = false;
        ArrangeCopySheet(*tokens, [&](int32_t externSheet) {
            names |= SpellsRenamedSheet(*kept, externSheet, renamed);
            return externSheet;
        });
        if (names)
            naming.push_back({sheet->ConditionalFormats.get(), text, row, col, std::move(tokens), p});
    }
    // A text rewritten is listed under the names it spells now; the others
    // still spell the old name.
    std::vector<bool> stillSpelling(spelling.size(), true);
    if (kept) {
        // The tokens read name the sheet by its place in the book: written
        // after the book's rename they show the new name.
        kept->RenameSheet(renamed, newName);
        for (TNaming& n : naming) {
            const std::vector<std::u16string> before = SheetNamesSpelled(*n.Text);
            if (!TFormulaTexts(*kept, renamed).Write(*n.Tokens, n.Row, n.Col, *n.Text))
                continue;
            n.List->Changed = true;
            const std::vector<std::u16string> after = SheetNamesSpelled(*n.Text);
            stillSpelling[n.Place] = std::binary_search(after.begin(), after.end(), oldKey);
            for (const std::u16string& key : after)
                if (key != oldKey && !std::binary_search(before.begin(), before.end(), key))
                    places->List(key, spelling[n.Place].Place);
        }
        globals.ConditionalFormulaSheets = kept;
        globals.ConditionalFormulaSheetsStamp = globals.BoundSheets.NamesStamp();
    }
    std::vector<TConditionalFormulaPlaces::TPlace> remaining;
    for (size_t p = 0; p < spelling.size(); ++p)
        if (stillSpelling[p])
            remaining.push_back(spelling[p].Place);
    if (!remaining.empty())
        places->ByName[oldKey] = std::move(remaining);
    keep();
}

std::vector<int32_t> ConditionalFormulasFollowDeletion(TWorkbook& workbook, const TConditionalFormulaKeptState& kept,
                                                       const std::vector<std::u16string>& deleted,
                                                       const std::vector<const TSheet*>& gone, int32_t first)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    const TSheetList& sheets = *workbook.Sheets;
    int32_t count = static_cast<int32_t>(deleted.size());
    const int32_t before = globals.SheetCount() + count;
    // What was kept for the names before: the places of the texts by the
    // names they spell, and the book of sheet names.
    std::shared_ptr<TConditionalFormulaPlaces> places = std::move(globals.ConditionalFormulaPlaces);
    std::shared_ptr<TFormulaBook> keptBook = std::dynamic_pointer_cast<TFormulaBook>(globals.ConditionalFormulaSheets);
    globals.ConditionalFormulaSheets.reset();
    if (count <= 0 || first < 0 || first >= before)
        return {};
    count = std::min(count, before - first);
    if (keptBook && (globals.ConditionalFormulaSheetsStamp != kept.NamesAt || keptBook->SheetCount() != before))
        keptBook.reset();
    const bool placesStand = places && places->Sheets == &sheets && places->SheetsAt == kept.SheetsAt &&
                             places->SheetCount == before && places->NamesAt == kept.NamesAt &&
                             places->TextsAt == kept.TextsAt && sheets.Count() + count == before &&
                             gone.size() == static_cast<size_t>(count);
    std::vector<std::u16string> deletedKeys;
    for (const std::u16string& name : deleted)
        deletedKeys.push_back(FoldText(name));
    std::sort(deletedKeys.begin(), deletedKeys.end());
    const auto spellsDeleted = [&deletedKeys](const std::u16string& text) {
        if (text.find(u'!') == std::u16string::npos)
            return false;
        for (const std::u16string& key : SheetNamesSpelled(text))
            if (std::binary_search(deletedKeys.begin(), deletedKeys.end(), key))
                return true;
        return false;
    };
    // Read against the names as they were, written once the book lost the
    // sheets: its extern sheets change as the workbook's do.
    std::shared_ptr<TFormulaBook> book = keptBook;
    struct TNamingDeleted {
        int32_t Sheet;
        TConditionalFormatDXFList* List;
        std::u16string* Text;
        int32_t Row, Col;
        std::unique_ptr<TParsedTokenList> Tokens;
        TConditionalFormulaPlaces::TPlace Place;
    };
    std::vector<TNamingDeleted> naming;
    const auto follow = [&](int32_t sheet, TConditionalFormatDXFList& list, const TConditionalFormatDXF& format,
                            std::u16string& text, const TConditionalFormulaPlaces::TPlace& place) {
        if (!spellsDeleted(text))
            return;
        if (!book) {
            // The names before: those left, the deleted ones at their place.
            book = std::make_shared<TFormulaBook>();
            book->SetKeepSpellings(true);
            for (int32_t k = 0; k < before; ++k)
                book->AddSheet(k < first                ? globals.GetSheetName(k)
                               : k < first + count      ? deleted[static_cast<size_t>(k - first)]
                                                        : globals.GetSheetName(k - count));
        }
        const int32_t sheetBefore = sheet < first ? sheet : sheet + count;
        const int32_t row = format.Bounds().Top, col = format.Bounds().Left;
        std::unique_ptr<TParsedTokenList> tokens = TFormulaTexts(*book, sheetBefore).Read(text, row, col);
        if (!tokens)
            return;
        bool names = false;
        ArrangeCopySheet(*tokens, [&](int32_t externSheet) {
            for (int32_t k = first; k < first + count && !names; ++k)
                names |= SpellsRenamedSheet(*book, externSheet, k);
            return externSheet;
        });
        if (names)
            naming.push_back({sheet, &list, &text, row, col, std::move(tokens), place});
    };
    if (placesStand) {
        // The deleted sheets' places go (their sheets are freed: no place
        // of theirs may be looked up); only the texts that spell a deleted
        // name are read.
        places->Drop(gone);
        for (const TPlaceAt& at : PlacesSpelling(sheets, *places, deletedKeys)) {
            TSheet* sheet = sheets.GetSheet(at.Sheet);
            if (!sheet || !HasConditionalFormats(*sheet))
                continue;
            TConditionalFormatDXF* format = nullptr;
            if (std::u16string* text = TextAt(*sheet->ConditionalFormats, at.Place, format))
                follow(at.Sheet, *sheet->ConditionalFormats, *format, *text, at.Place);
        }
    } else {
        places.reset();
        for (const int32_t i : sheets.SheetsWithConditionalFormats()) {
            TSheet* sheet = i >= 0 && i < sheets.Count() ? sheets.GetSheet(i) : nullptr;
            if (!sheet || !HasConditionalFormats(*sheet))
                continue;
            TConditionalFormatDXFList& list = *sheet->ConditionalFormats;
            for (int32_t f = 0; f < list.Count(); ++f) {
                TConditionalFormatDXF& format = list.GetItem(f);
                for (size_t r = 0; r < format.Rules.size(); ++r) {
                    int32_t turn = 0;
                    format.Rules[r].ForEachFormula([&](std::u16string& text) {
                        follow(i, list, format, text, {sheet, f, static_cast<int32_t>(r), turn++});
                    });
                }
            }
        }
    }
    std::vector<int32_t> rewritten;
    if (!naming.empty()) {
        book->DeleteSheets(first, count);
        for (TNamingDeleted& n : naming) {
            const std::vector<std::u16string> keysBefore = SheetNamesSpelled(*n.Text);
            if (!TFormulaTexts(*book, n.Sheet).Write(*n.Tokens, n.Row, n.Col, *n.Text))
                continue;
            n.List->Changed = true;
            if (rewritten.empty() || rewritten.back() != n.Sheet)
                rewritten.push_back(n.Sheet);
            // Listed under the names it spells now too.
            if (places)
                for (const std::u16string& key : SheetNamesSpelled(*n.Text))
                    if (!std::binary_search(keysBefore.begin(), keysBefore.end(), key))
                        places->List(key, n.Place);
        }
    }
    // The book (kept, or made of the names before) has the names as they
    // stand now: kept for the next edit, as are the places (read now when
    // they did not stand, so that the next deletion reads no text but
    // those spelling its sheets).
    if (book) {
        if (naming.empty())
            book->DeleteSheets(first, count);
        globals.ConditionalFormulaSheets = book;
        globals.ConditionalFormulaSheetsStamp = globals.BoundSheets.NamesStamp();
    }
    if (!places && !sheets.SheetsWithConditionalFormats().empty())
        places = ReadConditionalFormulaPlaces(workbook);
    if (places) {
        places->SheetsAt = sheets.Changes();
        places->SheetCount = sheets.Count();
        places->NamesAt = globals.BoundSheets.NamesStamp();
        places->TextsAt = ConditionalFormulaTextChanges();
        globals.ConditionalFormulaPlaces = std::move(places);
    }
    return rewritten;
}

TConditionalFormulaKeptState ConditionalFormulaKeptState(const TWorkbook& workbook)
{
    return {workbook.Sheets->Changes(), workbook.Globals->BoundSheets.NamesStamp(), ConditionalFormulaTextChanges()};
}

void ConditionalFormulaSheetsFollowInsert(TWorkbook& workbook, const TConditionalFormulaKeptState& before, int32_t at,
                                          int32_t count)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    // The book had the names before the insert: as many sheets fewer.
    std::shared_ptr<TFormulaBook> kept = std::dynamic_pointer_cast<TFormulaBook>(globals.ConditionalFormulaSheets);
    globals.ConditionalFormulaSheets.reset();
    if (!kept || globals.ConditionalFormulaSheetsStamp != before.NamesAt || count <= 0 || at < 0 ||
        at + count > globals.SheetCount() || kept->SheetCount() + count != globals.SheetCount())
        return;
    std::vector<std::u16string> names;
    for (int32_t k = at; k < at + count; ++k)
        names.push_back(globals.GetSheetName(k));
    kept->InsertSheets(at, names);
    globals.ConditionalFormulaSheets = kept;
    globals.ConditionalFormulaSheetsStamp = globals.BoundSheets.NamesStamp();
}

void ConditionalFormulaPlacesFollowCopies(TWorkbook& workbook, const TConditionalFormulaKeptState& before,
                                          int32_t at, int32_t count)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    const TSheetList& sheets = *workbook.Sheets;
    std::shared_ptr<TConditionalFormulaPlaces> places = std::move(globals.ConditionalFormulaPlaces);
    if (!places || count <= 0 || at < 0 || at + count > sheets.Count() || places->Sheets != &sheets ||
        places->SheetsAt != before.SheetsAt || places->SheetCount + count != sheets.Count() ||
        places->NamesAt != before.NamesAt || places->TextsAt != before.TextsAt)
        return;
    // The copies changed no text but their own; the places hold their
    // sheets, which stay where they are listed.
    for (int32_t k = at; k < at + count; ++k)
        ListConditionalFormulaPlaces(*places, *sheets.GetSheet(k));
    places->SheetsAt = sheets.Changes();
    places->SheetCount = sheets.Count();
    places->NamesAt = globals.BoundSheets.NamesStamp();
    places->TextsAt = ConditionalFormulaTextChanges();
    globals.ConditionalFormulaPlaces = std::move(places);
}

bool ConditionalFormulasSpellingSheets(TWorkbook& workbook, const std::vector<std::u16string>& sheetNames,
                                       const std::function<bool(std::u16string&)>& rewrite,
                                       std::vector<int32_t>& changed)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    const TSheetList& sheets = *workbook.Sheets;
    const std::shared_ptr<TConditionalFormulaPlaces>& places = globals.ConditionalFormulaPlaces;
    if (!PlacesStand(places.get(), sheets, globals.BoundSheets.NamesStamp()))
        return false;
    std::vector<std::u16string> keys;
    for (const std::u16string& name : sheetNames)
        keys.push_back(FoldText(name));
    for (const TPlaceAt& at : PlacesSpelling(sheets, *places, keys)) {
        TSheet* sheet = sheets.GetSheet(at.Sheet);
        if (!sheet || !HasConditionalFormats(*sheet))
            continue;
        TConditionalFormatDXF* format = nullptr;
        std::u16string* text = TextAt(*sheet->ConditionalFormats, at.Place, format);
        if (!text)
            continue;
        const std::vector<std::u16string> before = SheetNamesSpelled(*text);
        if (!rewrite(*text))
            continue;
        sheet->ConditionalFormats->Changed = true;
        if (changed.empty() || changed.back() != at.Sheet)
            changed.push_back(at.Sheet);
        // Listed under the names it spells now too.
        for (const std::u16string& key : SheetNamesSpelled(*text))
            if (!std::binary_search(before.begin(), before.end(), key))
                places->List(key, at.Place);
    }
    places->TextsAt = ConditionalFormulaTextChanges();
    return true;
}

int64_t ConditionalFormulaPlacesListed() { return conditionalFormulaPlacesListed.load(std::memory_order_relaxed); }

void ConditionalFormulasFollowEmptyInsert(TWorkbook& workbook, const TConditionalFormulaKeptState& before, int32_t at,
                                          int32_t count)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    const TSheetList& sheets = *workbook.Sheets;
    std::shared_ptr<TConditionalFormulaPlaces> places = std::move(globals.ConditionalFormulaPlaces);
    ConditionalFormulaSheetsFollowInsert(workbook, before, at, count);
    if (count <= 0 || at < 0 || at + count > sheets.Count())
        return;
    const uint64_t namesNow = globals.BoundSheets.NamesStamp();
    // Empty sheets hold no texts (the empty lists made for them move the
    // count of text changes); the places hold their sheets, which stay.
    if (!places || places->Sheets != &sheets || places->SheetsAt != before.SheetsAt ||
        places->SheetCount + count != sheets.Count() || places->NamesAt != before.NamesAt ||
        places->TextsAt != before.TextsAt)
        return;
    places->SheetsAt = sheets.Changes();
    places->SheetCount = sheets.Count();
    places->NamesAt = namesNow;
    places->TextsAt = ConditionalFormulaTextChanges();
    globals.ConditionalFormulaPlaces = std::move(places);
}

void ArrangeConditionalFormulas(TConditionalFormatDXFList& list, const std::vector<std::u16string>& names,
                                int32_t sheet, int32_t edited, const TRangeEdit& edit)
{
    TFormulaTexts texts(names, sheet);
    ArrangeConditionalFormulas(list, texts.Book(), sheet, edited, edit);
}

void ArrangeConditionalFormulas(TConditionalFormatDXFList& list, TFormulaBook& sheetNames, int32_t sheet,
                                int32_t edited, const TRangeEdit& edit)
{
    TFormulaTexts texts(sheetNames, sheet);
    TFormulaBook& book = texts.Book();
    const TArrangeScope scope{sheet == edited, [&book, edited](int32_t externSheet) {
                                  return externSheet >= 0 && externSheet < book.ExternSheetCount() &&
                                         OneLocalSheet(book.ExternSheetAt(externSheet)) == edited;
                              }};
    // What the texts reach was kept by the last edit of their own sheet
    // that read them all: an edit that cannot reach it changes none.
    if (const auto& kept = list.RuleTextReach(); kept && !RangeEditMayReach(FormulaBoundsOf(*kept), edit, sheet == edited))
        return;
    // Kept only when every reference was read: on another sheet only the
    // texts naming sheets are.
    TFormulaBounds reach;
    texts.Rewrite(list, sheet != edited, [&](TParsedTokenList& tokens) {
        const std::unique_ptr<TParsedTokenList> before = tokens.Clone();
        ArrangeTokens(tokens, edit, scope);
        return !tokens.SameTokens(before.get());
    }, true, sheet == edited ? &reach : nullptr);
    if (sheet == edited)
        list.KeepRuleTextReach(RuleTextReachOf(reach));
}

int64_t ConditionalFormulaTextsRead() { return conditionalTextsRead.load(); }

std::vector<std::u16string> SheetNamesSpelledIn(std::u16string_view text) { return SheetNamesSpelled(text); }

} // namespace zv
