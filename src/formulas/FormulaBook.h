#pragma once
// What formula text refers to in a workbook read from text: its sheets, its
// defined names, the external books ("[1]Sheet1") and their names, the
// EXTERNSHEET entries made for them, and its tables. Serves the parser and
// the tokens-to-text printer alike, so a parsed formula prints back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "formulas/FunctionCache.h"
#include "formulas/WorkbookNames.h"

namespace zv {

class TFormulaBook final : public IFormulaParserWorkbook, public IFormulaGlobals, public IWorkbookNames {
public:
    TFormulaBook();
    ~TFormulaBook() override;

    void AddSheet(std::u16string name) { sheets_.push_back(std::move(name)); }
    int32_t SheetCount() const { return static_cast<int32_t>(sheets_.size()); }
    // sheet: 1-based, 0 for the workbook. The 0-based index.
    int32_t AddName(std::u16string name, int32_t sheet);
    // An external book, numbered from 1 in order of adding.
    int32_t AddExternalBook(std::u16string fileName, std::vector<std::u16string> sheetNames);
    void AddTable(TTableDefinition table, int32_t sheetIndex);

    struct TName {
        std::u16string Text;  // built-in names as their one-character code
        int32_t Sheet = 0;
        uint32_t Options = 0;
        std::u16string Comment;
        // Set once the name formulas are read; nil reads as an empty list.
        std::shared_ptr<TParsedTokenList> Formula;
    };
    struct TBook {
        std::u16string FileName;
        std::vector<std::u16string> SheetNames;
        std::vector<std::u16string> Names;
        bool AddIn = false;
        TExternalLinkView::TKind Kind = TExternalLinkView::Workbook;
        std::vector<int32_t> NameSheets;  // 1-based sheet of each name, 0 for the book
        TExternalCells Cells;
    };
    const std::vector<TName>& Names() const { return names_; }
    TName& NameAt(int32_t index) { return names_.at(static_cast<size_t>(index)); }
    const std::vector<TBook>& Books() const { return books_; }
    // An external link of any kind, numbered from 1 in order of adding.
    int32_t AddLink(TBook book);

    // IWorkbookNames
    // The names the file defines; those the parser added for words that
    // named nothing follow them and are left out.
    int32_t DefinedNameCount() const override { return fileNameCount_ < 0 ? static_cast<int32_t>(names_.size()) : fileNameCount_; }
    void SetFileNameCount() { fileNameCount_ = static_cast<int32_t>(names_.size()); }
    TDefinedNameView DefinedNameAt(int32_t index) const override;
    int32_t ExternalLinkCount() const override;
    TExternalLinkView ExternalLinkAt(int32_t index) const override;

    // IFormulaParserWorkbook
    TFunctionCache& GetFunctionCache() override { return *cache_; }
    // Token lists of the book point into it: records keep it alive.
    const std::shared_ptr<TFunctionCache>& SharedCache() const { return cache_; }
    int32_t FindName(std::u16string_view name, int32_t sheetIndex) const override;
    int32_t AddNameForFormula(std::u16string_view name, int32_t sheetIndex, int32_t options) override;
    int32_t GetExternSheetForRange(std::u16string_view prefix, bool fileLoad, bool macroSheet,
                                   bool booksByName) override;
    void GetExternSheetForPrefix(std::u16string_view prefix, bool fileLoad, bool macroSheet, bool booksByName,
                                 int32_t& externSheet, int32_t& sheetIndex, bool& ownBook) override;
    int32_t GetExternNameIndex(int32_t externSheet, std::u16string_view name) override;
    int32_t GetOwnBookExternSheet() override;
    int32_t GetNameIndexForFunction(std::u16string_view name, int32_t flag) override;
    void GetAddInFunctionRef(std::u16string_view name, int32_t& externSheet, int32_t& nameIndex) override;
    const TTableDefinition* GetTable(std::u16string_view name) const override;
    std::u16string GetTableNameAtCell(int32_t sheetIndex, int32_t row, int32_t col) const override;

    // IFormulaGlobals
    std::u16string GetSheetPrefix(int32_t externSheet, bool storageForm) const override;
    bool IsDeletedExternSheet(int32_t externSheet) const override;
    std::u16string GetNameText(int32_t index, bool storageForm) const override;
    std::u16string GetNameXText(int32_t externSheet, int32_t nameIndex, bool storageForm) const override;

private:
    struct TExtern {
        int32_t Book;  // -1 own book, else index into books_
        int32_t First, Last;  // 0-based sheets; -2 the book itself, -1 none (#REF!)
        friend bool operator==(const TExtern&, const TExtern&) = default;
    };
    int32_t ExternFor(TExtern e);
    int32_t OwnSheet(std::u16string_view name);
    int32_t BookSheet(TBook& book, std::u16string_view name);
    int32_t BookByPrefix(std::u16string_view bookPart);
    TExtern ParsePrefix(std::u16string_view prefix, bool& valid);
    std::u16string SheetText(const TExtern& e, int32_t sheet) const;
    const TExtern& Entry(int32_t externSheet) const;

    std::vector<std::u16string> sheets_;
    std::vector<std::u16string> unknownSheets_;  // sheets named in formulas that the book lacks
    std::vector<TName> names_;
    int32_t fileNameCount_ = -1;
    std::vector<TBook> books_;
    std::vector<TExtern> externs_;
    std::vector<std::pair<TTableDefinition, int32_t>> tables_;
    std::shared_ptr<TFunctionCache> cache_;
};

} // namespace zv
