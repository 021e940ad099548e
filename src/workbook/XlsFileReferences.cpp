// What formulas refer to, at the workbook object: the extern-sheet table
// through which formulas name sheets of this and of linked books, the add-in
// and external names, and the user-defined functions formulas may call.
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/UserDefinedFunctions.h"
#include "model/BoundSheet.h"
#include "model/ExternalLinkRecords.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

bool SameText(std::u16string_view a, std::u16string_view b) { return GetOrdinalIgnoreCaseComparer().Equals(a, b); }

// "Sheet1" or "Sheet1:Sheet3" as first and last; ZvErr 26 for more parts.
void SplitSheetRange(std::u16string_view sheets, std::u16string_view& first, std::u16string_view& last)
{
    // Without a colon, find gives npos and substr(0, npos) keeps the whole text, so first and last
    // are equal. "Jan:Mar" gives "Jan" and "Mar". Both are views into the caller's text and own
    // nothing.
    const size_t colon = sheets.find(u':');
    first = sheets.substr(0, colon);
    last = colon == std::u16string_view::npos ? first : sheets.substr(colon + 1);
    // Only the first colon splits, so "A:B:C" leaves "B:C" in last, and the colon still in it
    // shows the extra part.
    if (last.find(u':') != std::u16string_view::npos)
        RaiseZuraVezError(ZvErr::InvalidCell, {std::u16string(sheets)});
}

// Empty text counts as blank too; a tab or another kind of space does not.
bool IsBlank(std::u16string_view text) { return text.find_first_not_of(u' ') == std::u16string_view::npos; }

} // namespace

// The settings are copied into the formula book on every call, so a property changed on the
// workbook object since the last call takes effect here. Code that fetches the book another way
// would work with the settings of an earlier call.
TFormulaBook& TXlsFile::EditableFormulaBook()
{
    CheckOpen();
    TFormulaBook& book = formulaText_.Editable(*workbook_->Globals);
    // Long strings raise only when the error action asks for it and RecoveryMode is 0; any other
    // recovery mode turns the raise off.
    book.SetRaiseOnLongStrings((ErrorActions & ErrorActionLongStringRaises) != 0 && RecoveryMode == 0);
    book.SetReferenceStyle(GetReferenceStyle());
    book.SetAcceptUnknownIdentifiers(GetAcceptUnknownIdentifiers());
    book.SetOwnFileName(GetFileName());
    return book;
}

int32_t TXlsFile::GetExternSheetCount() const
{
    CheckOpen();
    return formulaText_.Names(*workbook_->Globals).ExternSheetCount();
}

TExternSheetView TXlsFile::GetExternSheet(int32_t index) const
{
    CheckOpen();
    const IWorkbookNames& names = formulaText_.Names(*workbook_->Globals);
    // Valid indexes are 0 to count - 1, so with an empty table every index raises.
    if (index < 0 || index >= names.ExternSheetCount())
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"Sheet Reference", 0, names.ExternSheetCount() - 1});
    return names.ExternSheetAt(index);
}

// Searches the table from the start and returns the first match, or -1. It only reads the table,
// and the sheet numbers must equal those stored in the entry.
int32_t TXlsFile::FindExternSheetIndex(std::u16string_view bookName, int32_t firstSheet, int32_t lastSheet) const
{
    CheckOpen();
    const IWorkbookNames& names = formulaText_.Names(*workbook_->Globals);
    for (int32_t i = 0; i < names.ExternSheetCount(); ++i) {
        const TExternSheetView e = names.ExternSheetAt(i);
        if (e.FirstSheet != firstSheet || e.LastSheet != lastSheet || e.AddIn)
            continue;
        // An empty book name matches only entries of this workbook. Any other name matches only
        // external entries, compared without regard to case.
        if (bookName.empty() ? !e.External : e.External && SameText(e.BookName, bookName))
            return i;
    }
    return -1;
}

// Returns an index into the extern-sheet table and sets firstSheet to the entry's 0-based first
// sheet. When the first sheet of a local reference is unknown, the result is DeletedSheet, with
// firstSheet left at -1 and local true.
int32_t TXlsFile::GetExternSheetIndex(std::u16string_view reference, bool allowRanges, int32_t& firstSheet,
                                      bool& local)
{
    TFormulaBook& book = EditableFormulaBook();
    firstSheet = -1;
    local = false;
    // The book stands before the last "]"; a text that is a linked book's
    // name is that book itself.
    std::u16string file;
    std::u16string_view sheets = reference;
    // Taking the last "]" and dropping each "[" before it joins folder and file:
    // "C:\dir\[Book.xls]Data" gives the file "C:\dir\Book.xls" and the sheets "Data".
    const size_t close = reference.rfind(u']');
    if (close != std::u16string_view::npos) {
        for (const char16_t c : reference.substr(0, close))
            if (c != u'[')
                file += c;
        sheets = reference.substr(close + 1);
    } else {
        for (const TFormulaBook::TBook& linked : book.Books())
            if (!linked.AddIn && !linked.FileName.empty() && SameText(linked.FileName, reference)) {
                file = reference;
                // No sheet part is left, so first and last come out empty below and the prefix is
                // the bracketed book name alone.
                sheets = {};
                break;
            }
    }
    std::u16string_view first, last;
    SplitSheetRange(sheets, first, last);
    // Case is ignored, so "Data:DATA" passes as a single sheet even where ranges are not allowed.
    if (!allowRanges && !SameText(first, last))
        RaiseZuraVezError(ZvErr::InvalidCell, {std::u16string(sheets)});
    // A blank name in brackets, as in "[]Data", is taken as this workbook and goes on to the local
    // lookup below.
    if (!IsBlank(file)) {
        // "Sheet1:" or ":Sheet3" names no range.
        if (allowRanges && (first.empty() || last.empty()) && !sheets.empty())
            RaiseZuraVezError(ZvErr::SheetDoesNotExist, {std::u16string()});
        std::u16string prefix = u"[" + file + u"]" + std::u16string(first);
        if (last != first)
            prefix += u":" + std::u16string(last);
        int32_t sheetIndex = -1;
        bool ownBook = false;
        int32_t entry = -1;
        book.GetExternSheetForPrefix(prefix, false, false, true, entry, sheetIndex, ownBook);
        // The range lookup runs only when the first lookup has left entry negative.
        if (entry < 0)
            entry = book.GetExternSheetForRange(prefix, false, false, true);
        const TExternSheetView view = book.ExternSheetAt(entry);
        // Being local is read from the entry found, not from the brackets: a bracketed name whose
        // entry is not external is reported as local.
        local = !view.External;
        firstSheet = view.FirstSheet;
        return entry;
    }
    local = true;
    // FindSheetIndex counts from 1, and a result below 1 means not found. An unknown first sheet
    // returns DeletedSheet without raising, while an unknown last sheet raises.
    const int32_t firstIndex = FindSheetIndex(first, false);
    if (firstIndex < 1)
        return TExternSheetView::DeletedSheet;
    const int32_t lastIndex = last == first ? firstIndex : FindSheetIndex(last, false);
    if (lastIndex < 1)
        RaiseZuraVezError(ZvErr::SheetDoesNotExist, {std::u16string(last)});
    if (!allowRanges && lastIndex != firstIndex)
        RaiseZuraVezError(ZvErr::InvalidCell, {std::u16string(sheets)});
    firstSheet = firstIndex - 1;
    // The table counts sheets from 0, so sheets 1 to 3 are passed as 0 and 2.
    return book.LocalExternSheet(firstIndex - 1, lastIndex - 1);
}

int32_t TXlsFile::GetExternSheetIndexForFile(std::u16string_view fileName, std::u16string_view firstSheetName,
                                             std::u16string_view lastSheetName)
{
    TFormulaBook& book = EditableFormulaBook();
    // One name alone stands for a range of a single sheet.
    if (lastSheetName.empty())
        lastSheetName = firstSheetName;
    if (fileName.empty()) {
        const int32_t first = FindSheetIndex(firstSheetName, true);
        const int32_t last = FindSheetIndex(lastSheetName, true);
        return book.LocalExternSheet(first - 1, last - 1);
    }
    // A linked book's sheets are kept under valid sheet names; a name with
    // ":" or "]" must not read as a range or end the book's name.
    auto valid = [](std::u16string_view name) {
        // An empty name stays empty, so a call without sheet names builds a prefix of just the
        // book, such as "[Book.xls]".
        return name.empty() ? std::u16string() : TSheetNameList::MakeValidSheetName(name);
    };
    const std::u16string first = valid(firstSheetName), last = valid(lastSheetName);
    std::u16string prefix = u"[" + std::u16string(fileName) + u"]" + first;
    // The comparison uses the names after they were made valid, so two names that become the same
    // text, case aside, give one sheet and not a range.
    if (!SameText(last, first))
        prefix += u":" + last;
    return book.GetExternSheetForRange(prefix, false, false, true);
}

int32_t TXlsFile::GetLocalExternSheetIndex(int32_t sheet)
{
    // The check comes before the conversion to 0-based; sheet 1 then becomes the range 0 to 0.
    CheckSheetIndex(sheet);
    return EditableFormulaBook().LocalExternSheet(sheet - 1, sheet - 1);
}

void TXlsFile::GetAddInFunctionRef(std::u16string_view functionName, int32_t& externSheet, int32_t& nameIndex)
{
    EditableFormulaBook().GetAddInFunctionRef(functionName, externSheet, nameIndex);
}

int32_t TXlsFile::GetExternNameIndex(int32_t externSheet, std::u16string_view name)
{
    TFormulaBook& book = EditableFormulaBook();
    if (externSheet < 0 || externSheet >= book.ExternSheetCount())
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange,
                             {externSheet, u"Sheet Reference", 0, book.ExternSheetCount() - 1});
    return book.GetExternNameIndex(externSheet, name);
}

// A name that exists and is not implicit is returned as it stands. An implicit one is redefined,
// and an unknown one is added.
int32_t TXlsFile::FindOrAddAddInFunctionName(std::u16string_view name)
{
    TFormulaBook& book = EditableFormulaBook();
    const int32_t found = book.FindName(name, 0);
    if (found >= 0 && !book.Names()[static_cast<size_t>(found)].Implicit)
        return book.DefinedNameOfStored(found);
    // A function of a macro sheet or add-in, as the application stores one:
    // function, VBA procedure and macro bits, no definition. A word the
    // formulas already call becomes that name in its slot, so they reach it
    // and the defined names count it.
    TFormulaBook::TName function;
    // For a word already stored, its own spelling is kept and not the caller's.
    function.Text = found >= 0 ? book.Names()[static_cast<size_t>(found)].Text : std::u16string(name);
    function.Options = 0x000E;
    function.Formula = std::make_shared<TParsedTokenList>();
    // DefineName gives a stored position, which is converted to the defined-name number, as in the
    // early return above.
    return book.DefinedNameOfStored(book.DefineName(std::move(function)));
}

void TXlsFile::SetLink(int32_t index, std::u16string_view fileName)
{
    CheckRange(index, 1, GetLinkCount(), TParameterKind::Index);
    if (fileName.empty())
        RaiseXlsAdapterError(XlsErr::EmptyStringParameter, {u"SetLink"});
    constexpr int32_t MaxStoredPath = 255;
    // The limit applies to the encoded path, not to the text passed in: 255 characters are
    // accepted, 256 raise. All these checks run before the book is changed.
    if (EncodeBookPath(fileName).size() > static_cast<size_t>(MaxStoredPath))
        RaiseXlsAdapterError(XlsErr::StringTooLong, {std::u16string(fileName), MaxStoredPath});
    TFormulaBook& book = EditableFormulaBook();
    // Links are numbered from 1 for the caller, and LinkBook turns the 0-based link number into a
    // position in Books(). A target that is not of the Workbook kind keeps its name, and no error
    // is raised.
    const int32_t target = book.LinkBook(index - 1);
    if (book.Books()[static_cast<size_t>(target)].Kind == TExternalLinkView::Workbook)
        book.SetBookFileName(target, std::u16string(fileName));
}

// --- User-defined functions ----------------------------------------------------------

void TXlsFile::AddUserDefinedFunction(int32_t scope, int32_t location, std::unique_ptr<TUserDefinedFunction> function)
{
    // With any other scope nothing is added, and the function is destroyed on return because it
    // was passed by value as a unique_ptr. The zv:: is needed since the member of the same name
    // hides the free function.
    if (scope == 0 || scope == 1)
        zv::AddUserDefinedFunction(scope, userFunctions_.get(), location, std::move(function));
}

void TXlsFile::ClearUserDefinedFunctions(int32_t scope)
{
    // Scope 0 clears the registered functions, which are not held in this object; scope 1 clears
    // the workbook's own. Other values do nothing.
    if (scope == 0)
        ClearRegisteredUserDefinedFunctions();
    else if (scope == 1)
        userFunctions_->Clear();
}

bool TXlsFile::RemoveUserDefinedFunction(int32_t scope, std::u16string_view internalName)
{
    if (scope == 0)
        return RemoveRegisteredUserDefinedFunction(internalName);
    // Any scope other than 0 or 1 returns false without touching either set.
    return scope == 1 && userFunctions_->Remove(internalName);
}

const TUserDefinedFunctionContainer* TXlsFile::FindUserDefinedFunction(std::u16string_view internalName) const
{
    return FindUserDefinedFunctionByInternalName(userFunctions_.get(), internalName);
}

const TUserDefinedFunctionContainer* TXlsFile::FindUserDefinedFunctionByDisplayName(std::u16string_view name) const
{
    // Without zv:: the name would resolve to the member above, which takes an internal name only.
    return zv::FindUserDefinedFunction(userFunctions_.get(), name);
}

bool TXlsFile::GetUserDefinedFunctionLocation(std::u16string_view internalName, int32_t& location) const
{
    const TUserDefinedFunctionContainer* found = FindUserDefinedFunction(internalName);
    // location is written in both cases, as 0 when nothing is found, so callers should go by the
    // return value.
    location = found ? found->Location : 0;
    return found != nullptr;
}

} // namespace zv
