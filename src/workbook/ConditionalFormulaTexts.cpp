#include "workbook/ConditionalFormulaTexts.h"

#include <functional>
#include <memory>

#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaBook.h"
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

namespace zv {

namespace {

// The tokens of a text, read on a sheet against the sheet names alone: its
// extern sheets are entries of the book.
class TFormulaTexts {
public:
    using TChange = std::function<bool(TParsedTokenList&)>;

    TFormulaTexts(const std::vector<std::u16string>& sheets, int32_t sheet)
        : owned_(std::make_unique<TFormulaBook>()), book_(owned_.get()), sheet_(sheet)
    {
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
    void Rewrite(TConditionalFormatDXFList& list, bool onlyQualified, const TChange& change)
    {
        for (int32_t i = 0; i < list.Count(); ++i) {
            TConditionalFormatDXF& format = list.GetItem(i);
            const int32_t row = format.Bounds().Top, col = format.Bounds().Left;
            const auto rewrite = [&](std::u16string& text) {
                // Only a sheet prefix names another sheet.
                if (!text.empty() && (!onlyQualified || text.find(u'!') != std::u16string::npos))
                    list.Changed |= RewriteText(text, row, col, change);
            };
            for (TConditionalFormatRuleDXF& rule : format.Rules)
                rule.ForEachFormula(rewrite);
        }
    }

    // The tokens of a text at a cell; nil when it does not read.
    std::unique_ptr<TParsedTokenList> Read(const std::u16string& text, int32_t row, int32_t col)
    {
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
    bool RewriteText(std::u16string& text, int32_t row, int32_t col, const TChange& change)
    {
        std::unique_ptr<TParsedTokenList> tokens = Read(text, row, col);
        return tokens && change(*tokens) && Write(*tokens, row, col, text);
    }

    std::unique_ptr<TFormulaBook> owned_;
    TFormulaBook* book_;
    int32_t sheet_;  // 0-based
};

bool HasConditionalFormats(const TSheet& sheet)
{
    return sheet.ConditionalFormats && sheet.ConditionalFormats->Count() > 0;
}

// Whether a text of the list may name the sheet: a reference to it spells
// its name (case folded, apostrophes doubled inside quotes). Texts that do
// not are not read against the sheet names at all.
bool MayNameSheet(const TConditionalFormatDXFList& list, const std::u16string& name)
{
    const std::u16string folded = FoldText(name);
    std::u16string quoted;
    for (const char16_t c : folded) {
        quoted += c;
        if (c == u'\'')
            quoted += c;
    }
    bool found = false;
    for (int32_t i = 0; i < list.Count() && !found; ++i)
        for (const TConditionalFormatRuleDXF& rule : list.GetItem(i).Rules)
            rule.ForEachFormula([&](const std::u16string& text) {
                if (!found && text.find(u'!') != std::u16string::npos) {
                    const std::u16string t = FoldText(text);
                    found = t.find(folded) != std::u16string::npos || t.find(quoted) != std::u16string::npos;
                }
            });
    return found;
}

} // namespace

void RenameSheetInConditionalFormulas(TConditionalFormatDXFList& list, const std::vector<std::u16string>& names,
                                      int32_t sheet, int32_t renamed, const std::u16string& newName)
{
    TFormulaTexts texts(names, sheet);
    TFormulaBook& book = texts.Book();
    // The sheet's new name is shown by a sheet of its own in the book.
    const int32_t shown = book.SheetCount();
    book.AddSheet(newName);
    texts.Rewrite(list, true, [&book, renamed, shown](TParsedTokenList& tokens) {
        bool changed = false;
        ArrangeCopySheet(tokens, [&](int32_t externSheet) {
            if (externSheet < 0 || externSheet >= book.ExternSheetCount() ||
                OneLocalSheet(book.ExternSheetAt(externSheet)) != renamed)
                return externSheet;
            changed = true;
            return book.LocalExternSheet(shown, shown);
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
    std::shared_ptr<TFormulaBook> kept = std::dynamic_pointer_cast<TFormulaBook>(globals.ConditionalFormulaSheets);
    if (kept && (globals.ConditionalFormulaSheetsStamp != namesStampBefore || kept->SheetCount() != globals.SheetCount()))
        kept.reset();
    globals.ConditionalFormulaSheets.reset();
    if (oldName == newName)
        return;
    // Only the sheets with rules are visited and only texts that spell the
    // old name are read.
    const TSheetList& sheets = *workbook.Sheets;
    const std::vector<int32_t> withRules = sheets.SheetsWithConditionalFormats();
    struct TNaming {
        TConditionalFormatDXFList* List;
        std::u16string* Text;
        int32_t Row, Col;
        std::unique_ptr<TParsedTokenList> Tokens;
    };
    std::vector<TNaming> naming;
    for (const int32_t i : withRules) {
        TSheet& sheet = *sheets.GetSheet(i);
        if (!HasConditionalFormats(sheet) || !MayNameSheet(*sheet.ConditionalFormats, oldName))
            continue;
        if (!kept) {
            kept = std::make_shared<TFormulaBook>();
            for (int32_t k = 0; k < globals.SheetCount(); ++k)
                kept->AddSheet(k == renamed ? oldName : globals.GetSheetName(k));
        }
        TFormulaTexts texts(*kept, i);
        TConditionalFormatDXFList& list = *sheet.ConditionalFormats;
        for (int32_t f = 0; f < list.Count(); ++f) {
            TConditionalFormatDXF& format = list.GetItem(f);
            const int32_t row = format.Bounds().Top, col = format.Bounds().Left;
            for (TConditionalFormatRuleDXF& rule : format.Rules)
                rule.ForEachFormula([&](std::u16string& text) {
                    // Only a sheet prefix names another sheet.
                    if (text.empty() || text.find(u'!') == std::u16string::npos)
                        return;
                    std::unique_ptr<TParsedTokenList> tokens = texts.Read(text, row, col);
                    if (!tokens)
                        return;
                    bool names = false;
                    ArrangeCopySheet(*tokens, [&](int32_t externSheet) {
                        names |= externSheet >= 0 && externSheet < kept->ExternSheetCount() &&
                                 OneLocalSheet(kept->ExternSheetAt(externSheet)) == renamed;
                        return externSheet;
                    });
                    if (names)
                        naming.push_back({&list, &text, row, col, std::move(tokens)});
                });
        }
    }
    if (!kept)
        return;
    // The tokens read name the sheet by its place in the book: written
    // after the book's rename they show the new name.
    kept->RenameSheet(renamed, newName);
    for (TNaming& n : naming)
        n.List->Changed |= TFormulaTexts(*kept, renamed).Write(*n.Tokens, n.Row, n.Col, *n.Text);
    globals.ConditionalFormulaSheets = kept;
    globals.ConditionalFormulaSheetsStamp = globals.BoundSheets.NamesStamp();
}

void ArrangeConditionalFormulas(TConditionalFormatDXFList& list, const std::vector<std::u16string>& names,
                                int32_t sheet, int32_t edited, const TRangeEdit& edit)
{
    TFormulaTexts texts(names, sheet);
    TFormulaBook& book = texts.Book();
    const TArrangeScope scope{sheet == edited, [&book, edited](int32_t externSheet) {
                                  return externSheet >= 0 && externSheet < book.ExternSheetCount() &&
                                         OneLocalSheet(book.ExternSheetAt(externSheet)) == edited;
                              }};
    texts.Rewrite(list, sheet != edited, [&](TParsedTokenList& tokens) {
        const std::unique_ptr<TParsedTokenList> before = tokens.Clone();
        ArrangeTokens(tokens, edit, scope);
        return !tokens.SameTokens(before.get());
    });
}

} // namespace zv
