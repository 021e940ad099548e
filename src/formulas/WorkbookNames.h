#pragma once
// The defined names and external links of a workbook as the workbook object
// gives them out, whichever file format they were read from.
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/CellValue.h"
#include "model/ExternalSheetData.h"

namespace zv {

class TParsedTokenList;

// What a NAME record or a definedName holds for a macro name beyond its
// formula: the keyboard shortcut (one character or empty) and four texts.
struct TNameExtraTexts {
    std::u16string ShortcutKey, CustomMenu, Description, HelpTopic, StatusBar;
    bool operator==(const TNameExtraTexts&) const = default;
};

struct TDefinedNameView {
    std::u16string Name;  // a built-in name as its one-character code
    int32_t SheetIndex = -1;  // 0-based sheet of a local name; -1 for the workbook
    uint32_t Options = 0;  // NAME option bits (0x0001 hidden, 0x0020 built-in...)
    std::u16string Comment;
    const TParsedTokenList* Formula = nullptr;  // never nil
    TNameExtraTexts Texts;
};

// The values a link part keeps of a linked book's cells, by 0-based sheet,
// row and column.
using TExternalCells = TSheetDataSet;

struct TExternalLinkView {
    enum TKind : int32_t { Workbook, Dde, Ole, AddIn };
    TKind Kind = Workbook;
    std::u16string Target;  // file name; DDE service and topic or OLE class and target, joined by 0x03
    std::vector<std::u16string> SheetNames;
    std::vector<std::u16string> Names;
    TExternalCells Cells;
};

// One entry of the table through which formulas name sheets: a range of
// sheets of this workbook or of a linked book, as stored (0-based sheets;
// 0xFFFE the book itself, 0xFFFF a deleted or unknown sheet).
struct TExternSheetView {
    static constexpr int32_t BookItself = 0xFFFE, DeletedSheet = 0xFFFF;
    bool External = false;
    bool AddIn = false;
    std::u16string BookName;  // empty for this workbook and add-ins
    int32_t FirstSheet = DeletedSheet;
    int32_t LastSheet = DeletedSheet;
};

// The one sheet of this workbook (0-based) an entry names, or -1 for an
// entry of another book, of several sheets, of the book itself or of a
// deleted sheet.
inline int32_t OneLocalSheet(const TExternSheetView& view)
{
    const bool one = !view.External && view.FirstSheet == view.LastSheet && view.FirstSheet >= 0 &&
                     view.FirstSheet < TExternSheetView::BookItself;
    return one ? view.FirstSheet : -1;
}

class IWorkbookNames {
public:
    virtual ~IWorkbookNames() = default;
    virtual int32_t DefinedNameCount() const = 0;
    // 0-based; outside the list: XlsErr 31.
    virtual TDefinedNameView DefinedNameAt(int32_t index) const = 0;
    // The linked books, DDE and OLE links, in file order (add-in books and
    // the workbook's own entry left out).
    virtual int32_t ExternalLinkCount() const = 0;
    virtual TExternalLinkView ExternalLinkAt(int32_t index) const = 0;
    virtual int32_t ExternSheetCount() const = 0;
    // 0-based; outside the table: XlsErr 31.
    virtual TExternSheetView ExternSheetAt(int32_t index) const = 0;
    // Where name tokens find a defined name (0-based positions): the same
    // as its index unless the list leaves names out (those the parser added
    // for words that named nothing, deleted ones).
    virtual int32_t StoredNamePosition(int32_t index) const { return index; }
    // The defined name at a stored position, or -1.
    virtual int32_t DefinedNameOfStored(int32_t position) const
    {
        return position >= 0 && position < DefinedNameCount() ? position : -1;
    }
    // The defined names (0-based, ascending) whose text, as stored (a
    // built-in name as its code), equals text ignoring case: one lookup in
    // an index, never a walk over every name.
    virtual std::vector<int32_t> DefinedNamesWithText(std::u16string_view text) const = 0;
    // The name (0-based) of a linked book or add-in that an extern-sheet
    // entry reaches: its text and 1-based sheet (0: the book). false for
    // entries of this workbook and indexes outside the lists.
    virtual bool ExternNameAt(int32_t externSheet, int32_t nameIndex, std::u16string& name, int32_t& sheet) const = 0;
};

// OneLocalSheet of an entry of the table; -1 outside it.
inline int32_t OneLocalSheet(const IWorkbookNames& names, int32_t externSheet)
{
    if (externSheet < 0 || externSheet >= names.ExternSheetCount())
        return -1;
    return OneLocalSheet(names.ExternSheetAt(externSheet));
}

} // namespace zv
