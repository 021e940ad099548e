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

    TFormulaTexts(const std::vector<std::u16string>& sheets, int32_t sheet) : sheet_(sheet)
    {
        for (const std::u16string& name : sheets)
            book_.AddSheet(name);
    }

    TFormulaBook& Book() { return book_; }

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

private:
    bool RewriteText(std::u16string& text, int32_t row, int32_t col, const TChange& change)
    {
        try {
            TFormulaConvertTextToInternal parser(&book_, sheet_ + 1, u"=" + text, true, false);
            parser.SetStartCell(row, col);
            parser.SetFileLoadMode(nullptr);
            parser.SetExternalBooksByName();
            parser.Parse();
            std::unique_ptr<TParsedTokenList> tokens = parser.ExtractTokens();
            if (!tokens || !change(*tokens))
                return false;
            // References are plain: the text does not depend on the cell.
            TFormulaTextOptions options;
            options.NoSign = true;
            text = TFormulaConvertInternalToText::AsStringEx(*tokens, row, col, nullptr, &book_, options,
                                                             DefaultFormulaDisplaySettings());
            return true;
        } catch (const std::exception&) {
            return false;
        }
    }

    TFormulaBook book_;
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

void ConditionalFormulasFollowRename(TWorkbook& workbook, int32_t renamed, const std::u16string& oldName)
{
    const TWorkbookGlobals& globals = *workbook.Globals;
    const std::u16string newName = globals.GetSheetName(renamed);
    if (oldName == newName)
        return;
    // Only the sheets with rules are visited, only texts that spell the old
    // name are read, and the names are copied once for them: a rename of
    // each of many sheets costs the rules alone.
    const TSheetList& sheets = *workbook.Sheets;
    const std::vector<int32_t> withRules = sheets.SheetsWithConditionalFormats();
    std::vector<std::u16string> names;
    for (const int32_t i : withRules) {
        TSheet& sheet = *sheets.GetSheet(i);
        if (!HasConditionalFormats(sheet) || !MayNameSheet(*sheet.ConditionalFormats, oldName))
            continue;
        if (names.empty())
            for (int32_t k = 0; k < globals.SheetCount(); ++k)
                names.push_back(k == renamed ? oldName : globals.GetSheetName(k));
        RenameSheetInConditionalFormulas(*sheet.ConditionalFormats, names, i, renamed, newName);
    }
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
