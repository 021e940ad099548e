#pragma once
// What formulas of a binary workbook refer to, read from the records the
// globals keep: the sheet names, the external books (SUPBOOK) with their
// external names (EXTERNNAME), the EXTERNSHEET table and the defined names
// (NAME). Built once per workbook and only read afterwards.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formulas/Biff8FormulaReader.h"
#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaToText.h"
#include "formulas/FunctionCache.h"
#include "formulas/WorkbookNames.h"

namespace zv {

class TFormulaBook;
class TWorkbookGlobals;

class TFormulaWorkbookReferences final : public IFormulaGlobals, public IFormulaNameList, public IWorkbookNames {
public:
    // Damaged records are read as far as they go; what they lack is left
    // out. A name whose formula does not read stands for #REF!, reported
    // with the file name.
    explicit // With raiseOnInvalidName a name whose formula does not read raises after
    // its report; else it reads as #REF!. With reportPastList (the globals'
    // references are complete: a BIFF8 load) a formula read through it
    // that names an extern sheet past the list is reported, once.
    TFormulaWorkbookReferences(const TWorkbookGlobals& globals, std::u16string fileName = {},
                               bool raiseOnInvalidName = false, bool reportPastList = false);

    // IFormulaGlobals
    std::u16string GetSheetPrefix(int32_t externSheet, bool storageForm) const override;
    bool IsDeletedExternSheet(int32_t externSheet) const override;
    std::u16string GetNameText(int32_t index, bool storageForm) const override;
    std::u16string GetNameXText(int32_t externSheet, int32_t nameIndex, bool storageForm) const override;

    void SetUserFunctions(const TCustomFormulaList* functions) { userFunctions_ = functions; }
    const TCustomFormulaList* UserFunctions() const override { return userFunctions_; }

    // IFormulaNameList
    int32_t NameCount() const override { return static_cast<int32_t>(names_.size()); }
    std::u16string NameText(int32_t index) const override;
    // An index past the EXTERNSHEET entries (its record lost or cut short)
    // is reported once: such references read #REF!.
    void NoteExternSheet(int32_t index) const override;

    // IWorkbookNames
    int32_t DefinedNameCount() const override { return NameCount(); }
    TDefinedNameView DefinedNameAt(int32_t index) const override;
    std::vector<int32_t> DefinedNamesWithText(std::u16string_view text) const override;
    int32_t ExternalLinkCount() const override;
    TExternalLinkView ExternalLinkAt(int32_t index) const override;
    int32_t ExternSheetCount() const override { return static_cast<int32_t>(externSheets_.size()); }
    TExternSheetView ExternSheetAt(int32_t index) const override;
    bool ExternNameAt(int32_t externSheet, int32_t nameIndex, std::u16string& name, int32_t& sheet) const override;

    // The same sheets, names, links and extern-sheet entries (in the same
    // order, so stored formulas keep their meaning) as a book that can be
    // added to; it shares the token lists and their function cache.
    std::shared_ptr<TFormulaBook> ToFormulaBook() const;
    const std::shared_ptr<TFunctionCache>& SharedCache() const { return cache_; }

    // Reports each EXTERNSHEET entry whose book or sheets lie past their
    // lists (its references read #REF!) and each XCT naming a sheet past its
    // book's (its cached values are left out). Reads no names.
    static void ReportDamagedReferences(const TWorkbookGlobals& globals, const std::u16string& fileName);

    struct TSupBook {
        // Lost: a SUPBOOK that does not read, kept for the numbers of the
        // books after it.
        enum Kind { Self, AddIn, External, Lost } Type = External;
        TExternalLinkView::TKind LinkKind = TExternalLinkView::Workbook;
        // The decoded path of a book; application, character 3 and topic
        // of a DDE or OLE link.
        std::u16string FileName;
        std::vector<std::u16string> SheetNames;
        std::vector<std::u16string> ExternNames;
        std::vector<int32_t> ExternNameSheets;  // 1-based sheet of a sheet-level name, else 0
        int32_t ExternalNumber = 0;              // 1-based among the external books
        TExternalCells Cells;                    // the CRN values, by 0-based sheet, row, column
    };
    struct TExternSheet {
        int32_t SupBook, FirstSheet, LastSheet;
    };
    struct TName {
        std::u16string Text;
        std::u16string Comment;  // of the NAMECMT record that names it
        bool BuiltIn = false;
        int32_t Sheet = 0;  // 1-based sheet of a sheet-level name, 0 for the workbook
        uint32_t Options = 0;
        TNameExtraTexts Texts;
        std::shared_ptr<TParsedTokenList> Formula;  // never nil
    };

    const std::vector<TSupBook>& SupBooks() const { return supBooks_; }
    const std::vector<TName>& Names() const { return names_; }

private:
    struct TReferencesOnly {};
    TFormulaWorkbookReferences(const TWorkbookGlobals& globals, TReferencesOnly);
    void ReadReferences(const TWorkbookGlobals& globals);
    void ReadReferenceRecord(int32_t id, TByteSpan body, int32_t& externalBooks, int32_t& cellSheet);
    // Entries whose book or sheets lie past their lists name the deleted
    // sheet instead, so that nothing reads another sheet through them.
    void RepairExternSheets();
    void AttachComments(const TWorkbookGlobals& globals);
    static size_t ReadNameText(const std::vector<uint8_t>& body, TName& name);
    void ReadNameFormula(TName& name, const std::vector<uint8_t>& body, size_t offset, const std::u16string& fileName,
                         bool raise);
    const TExternSheet& Entry(int32_t externSheet) const;
    std::u16string SheetName(int32_t index) const;

    std::vector<std::u16string> sheets_;
    std::vector<TSupBook> supBooks_;
    // Where each external book stands in supBooks_, in their order.
    std::vector<size_t> externalBooks_;
    std::vector<TExternSheet> externSheets_;
    // Before the names: their tokens point into it. The workbook's own when
    // the globals have one.
    std::shared_ptr<TFunctionCache> cache_;
    std::vector<TName> names_;
    // Names by folded text, built on the first lookup.
    mutable TFoldedTextIndex nameIndex_;
    const TCustomFormulaList* userFunctions_ = nullptr;
    std::u16string fileName_;  // named in reports
    // What RepairExternSheets and the XCT records found, for the report.
    std::vector<std::u16string> damage_;
    bool reportPastList_ = false;
    mutable bool reportedPastList_ = false;
};

// "Print_Area" and the other built-in names, by their one-character code; past them, the code
// itself as the name's one character.
std::u16string BuiltInNameTextOrCode(int32_t code);

// The cache the workbook's formulas point into, made on first use.
std::shared_ptr<TFunctionCache> WorkbookFunctionCache(TWorkbookGlobals& globals);

} // namespace zv
