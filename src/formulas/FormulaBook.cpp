#include "formulas/FormulaBook.h"

#include "core/CellAddress.h"
#include "core/DefinedNameSyntax.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/TextHelpers.h"

namespace zv {

namespace {

constexpr int32_t UnknownSheetBase = 1 << 24;
constexpr int32_t BookItself = -2, NoSheet = -1;

bool SameText(std::u16string_view a, std::u16string_view b) { return GetOrdinalIgnoreCaseComparer().Equals(a, b); }

bool AllDigits(std::u16string_view s)
{
    if (s.empty() || s.size() > 6)
        return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

TFormulaBook::TFormulaBook() : cache_(std::make_shared<TFunctionCache>()) {}
TFormulaBook::~TFormulaBook() = default;

int32_t TFormulaBook::AddName(std::u16string name, int32_t sheet)
{
    TName n;
    n.Text = std::move(name);
    n.Sheet = sheet;
    names_.push_back(std::move(n));
    return static_cast<int32_t>(names_.size()) - 1;
}

int32_t TFormulaBook::AddLink(TBook book)
{
    books_.push_back(std::move(book));
    return static_cast<int32_t>(books_.size());
}

TDefinedNameView TFormulaBook::DefinedNameAt(int32_t index) const
{
    if (index < 0 || index >= DefinedNameCount())
        RaiseXlsAdapterError(XlsErr{31});
    static const TParsedTokenList empty;
    const TName& n = names_[static_cast<size_t>(index)];
    return {n.Text, n.Sheet - 1, n.Options, n.Comment, n.Formula ? n.Formula.get() : &empty};
}

int32_t TFormulaBook::ExternalLinkCount() const
{
    int32_t count = 0;
    for (const TBook& b : books_)
        count += b.AddIn ? 0 : 1;
    return count;
}

TExternalLinkView TFormulaBook::ExternalLinkAt(int32_t index) const
{
    for (const TBook& b : books_) {
        if (b.AddIn)
            continue;
        if (index-- == 0)
            return {b.Kind, b.FileName, b.SheetNames, b.Names, b.Cells};
    }
    RaiseXlsAdapterError(XlsErr{31});
}

int32_t TFormulaBook::AddExternalBook(std::u16string fileName, std::vector<std::u16string> sheetNames)
{
    TBook b;
    b.FileName = std::move(fileName);
    b.SheetNames = std::move(sheetNames);
    books_.push_back(std::move(b));
    return static_cast<int32_t>(books_.size());
}

void TFormulaBook::AddTable(TTableDefinition table, int32_t sheetIndex) { tables_.emplace_back(std::move(table), sheetIndex); }

int32_t TFormulaBook::FindName(std::u16string_view name, int32_t sheetIndex) const
{
    auto matches = [&](const TName& n) {
        if (n.Text.size() == 1 && n.Text[0] < BuiltInNameCount)
            return name == n.Text;
        return SameText(n.Text, name);
    };
    int32_t global = -1;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (!matches(names_[i]))
            continue;
        if (names_[i].Sheet > 0 && names_[i].Sheet == sheetIndex)
            return static_cast<int32_t>(i);
        if (names_[i].Sheet == 0 && global < 0)
            global = static_cast<int32_t>(i);
    }
    return global;
}

int32_t TFormulaBook::AddNameForFormula(std::u16string_view name, int32_t sheetIndex, int32_t)
{
    return AddName(std::u16string(name), sheetIndex > 0 ? sheetIndex : 0);
}

int32_t TFormulaBook::ExternFor(TExtern e)
{
    for (size_t i = 0; i < externs_.size(); ++i)
        if (externs_[i] == e)
            return static_cast<int32_t>(i);
    externs_.push_back(e);
    return static_cast<int32_t>(externs_.size()) - 1;
}

int32_t TFormulaBook::OwnSheet(std::u16string_view name)
{
    for (size_t i = 0; i < sheets_.size(); ++i)
        if (SameText(sheets_[i], name))
            return static_cast<int32_t>(i);
    for (size_t i = 0; i < unknownSheets_.size(); ++i)
        if (SameText(unknownSheets_[i], name))
            return UnknownSheetBase + static_cast<int32_t>(i);
    unknownSheets_.emplace_back(name);
    return UnknownSheetBase + static_cast<int32_t>(unknownSheets_.size()) - 1;
}

int32_t TFormulaBook::BookSheet(TBook& book, std::u16string_view name)
{
    for (size_t i = 0; i < book.SheetNames.size(); ++i)
        if (SameText(book.SheetNames[i], name))
            return static_cast<int32_t>(i);
    book.SheetNames.emplace_back(name);
    return static_cast<int32_t>(book.SheetNames.size()) - 1;
}

// -1 for the own book ("[0]"), else the index of the book.
int32_t TFormulaBook::BookByPrefix(std::u16string_view bookPart)
{
    if (AllDigits(bookPart)) {
        int32_t n = 0;
        for (char16_t c : bookPart)
            n = n * 10 + (c - u'0');
        if (n == 0)
            return -1;
        // Links the file did not list still get their place.
        while (static_cast<int32_t>(books_.size()) < n)
            books_.push_back({});
        return n - 1;
    }
    for (size_t i = 0; i < books_.size(); ++i)
        if (SameText(books_[i].FileName, bookPart))
            return static_cast<int32_t>(i);
    TBook b;
    b.FileName = std::u16string(bookPart);
    books_.push_back(std::move(b));
    return static_cast<int32_t>(books_.size()) - 1;
}

TFormulaBook::TExtern TFormulaBook::ParsePrefix(std::u16string_view prefix, bool& valid)
{
    valid = true;
    int32_t book = -1;
    std::u16string_view sheets = prefix;
    if (!prefix.empty() && prefix[0] == u'[') {
        const size_t close = prefix.find(u']');
        if (close == std::u16string_view::npos) {
            valid = false;
            return {-1, NoSheet, NoSheet};
        }
        book = BookByPrefix(prefix.substr(1, close - 1));
        sheets = prefix.substr(close + 1);
    }
    if (sheets.empty())
        return {book, book < 0 && prefix.empty() ? NoSheet : BookItself, book < 0 && prefix.empty() ? NoSheet : BookItself};
    const size_t colon = sheets.find(u':');
    const std::u16string_view first = sheets.substr(0, colon);
    const std::u16string_view last = colon == std::u16string_view::npos ? first : sheets.substr(colon + 1);
    if (book < 0)
        return {book, OwnSheet(first), OwnSheet(last)};
    TBook& b = books_[static_cast<size_t>(book)];
    const int32_t f = BookSheet(b, first);
    return {book, f, BookSheet(b, last)};
}

int32_t TFormulaBook::GetExternSheetForRange(std::u16string_view prefix, bool, bool, bool)
{
    bool valid = false;
    const TExtern e = ParsePrefix(prefix, valid);
    return valid ? ExternFor(e) : -1;
}

void TFormulaBook::GetExternSheetForPrefix(std::u16string_view prefix, bool, bool, bool, int32_t& externSheet,
                                           int32_t& sheetIndex, bool& ownBook)
{
    bool valid = false;
    const TExtern e = ParsePrefix(prefix, valid);
    externSheet = -1;
    sheetIndex = -1;
    ownBook = false;
    if (!valid || e.First != e.Last)
        return;
    externSheet = ExternFor(e);
    if (e.Book < 0) {
        ownBook = true;
        sheetIndex = e.First >= 0 && e.First < SheetCount() ? e.First : -1;
    }
}

int32_t TFormulaBook::GetExternNameIndex(int32_t externSheet, std::u16string_view name)
{
    const TExtern& e = Entry(externSheet);
    if (e.Book < 0)
        return FindName(name, 0);
    TBook& b = books_[static_cast<size_t>(e.Book)];
    for (size_t i = 0; i < b.Names.size(); ++i)
        if (SameText(b.Names[i], name))
            return static_cast<int32_t>(i);
    b.Names.emplace_back(name);
    return static_cast<int32_t>(b.Names.size()) - 1;
}

int32_t TFormulaBook::GetOwnBookExternSheet() { return ExternFor({-1, BookItself, BookItself}); }

int32_t TFormulaBook::GetNameIndexForFunction(std::u16string_view name, int32_t)
{
    const int32_t index = FindName(name, 0);
    return index >= 0 ? index : AddName(std::u16string(name), 0);
}

void TFormulaBook::GetAddInFunctionRef(std::u16string_view name, int32_t& externSheet, int32_t& nameIndex)
{
    int32_t addIn = -1;
    for (size_t i = 0; i < books_.size(); ++i)
        if (books_[i].AddIn)
            addIn = static_cast<int32_t>(i);
    if (addIn < 0) {
        TBook b;
        b.AddIn = true;
        b.Kind = TExternalLinkView::AddIn;
        books_.push_back(std::move(b));
        addIn = static_cast<int32_t>(books_.size()) - 1;
    }
    externSheet = ExternFor({addIn, BookItself, BookItself});
    nameIndex = GetExternNameIndex(externSheet, name);
}

const TTableDefinition* TFormulaBook::GetTable(std::u16string_view name) const
{
    for (const auto& [table, sheet] : tables_)
        if (SameText(table.Name, name))
            return &table;
    return nullptr;
}

std::u16string TFormulaBook::GetTableNameAtCell(int32_t sheetIndex, int32_t row, int32_t col) const
{
    for (const auto& [table, sheet] : tables_)
        if (sheet == sheetIndex && table.Range.HasCell(row + 1, col + 1))
            return table.Name;
    return {};
}

const TFormulaBook::TExtern& TFormulaBook::Entry(int32_t externSheet) const
{
    if (externSheet < 0 || externSheet >= static_cast<int32_t>(externs_.size()))
        RaiseXlsAdapterError(XlsErr{31});
    return externs_[static_cast<size_t>(externSheet)];
}

std::u16string TFormulaBook::SheetText(const TExtern& e, int32_t sheet) const
{
    if (e.Book >= 0) {
        const TBook& b = books_[static_cast<size_t>(e.Book)];
        return sheet >= 0 && sheet < static_cast<int32_t>(b.SheetNames.size()) ? b.SheetNames[static_cast<size_t>(sheet)]
                                                                               : ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
    }
    if (sheet >= UnknownSheetBase)
        return unknownSheets_[static_cast<size_t>(sheet - UnknownSheetBase)];
    return sheet >= 0 && sheet < SheetCount() ? sheets_[static_cast<size_t>(sheet)]
                                              : ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
}

std::u16string TFormulaBook::GetSheetPrefix(int32_t externSheet, bool storageForm) const
{
    const TExtern& e = Entry(externSheet);
    if (e.First == NoSheet)
        return {};
    std::u16string sheets;
    if (e.First != BookItself) {
        sheets = SheetText(e, e.First);
        if (e.Last != e.First)
            sheets += u":" + SheetText(e, e.Last);
    }
    if (e.Book < 0)
        return sheets.empty() ? u"[0]!" : QuoteSheetRange(sheets) + u"!";
    const TBook& b = books_[static_cast<size_t>(e.Book)];
    if (b.AddIn)
        return {};
    // The display form names the book as the application does: its folder,
    // then the file name in brackets.
    std::u16string book;
    if (storageForm || b.FileName.empty()) {
        book = u"[" + IntToText(e.Book + 1) + u"]";
    } else {
        const size_t slash = b.FileName.find_last_of(u"\\/");
        const size_t split = slash == std::u16string::npos ? 0 : slash + 1;
        book = b.FileName.substr(0, split) + u"[" + b.FileName.substr(split) + u"]";
    }
    return TCellAddress::QuoteSheetName(book + sheets) + u"!";
}

bool TFormulaBook::IsDeletedExternSheet(int32_t externSheet) const { return Entry(externSheet).First == NoSheet; }

std::u16string TFormulaBook::GetNameText(int32_t index, bool storageForm) const
{
    if (index < 0 || index >= static_cast<int32_t>(names_.size()))
        RaiseXlsAdapterError(XlsErr{31});
    const std::u16string& text = names_[static_cast<size_t>(index)].Text;
    if (text.size() == 1 && text[0] < BuiltInNameCount)
    {
        const std::u16string written = InternalNameToBuiltIn(text);
        return storageForm || !written.starts_with(u"_xlnm.") ? written : written.substr(6);
    }
    return text;
}

std::u16string TFormulaBook::GetNameXText(int32_t externSheet, int32_t nameIndex, bool storageForm) const
{
    const TExtern& e = Entry(externSheet);
    if (e.Book < 0) {
        const std::u16string text = GetNameText(nameIndex, storageForm);
        if (e.First >= 0)
            return GetSheetPrefix(externSheet, storageForm) + text;
        const int32_t sheet = names_[static_cast<size_t>(nameIndex)].Sheet;
        if (sheet > 0 && sheet <= SheetCount())
            return TCellAddress::QuoteSheetName(sheets_[static_cast<size_t>(sheet - 1)]) + u"!" + text;
        return text;
    }
    const TBook& b = books_[static_cast<size_t>(e.Book)];
    if (nameIndex < 0 || nameIndex >= static_cast<int32_t>(b.Names.size()))
        RaiseXlsAdapterError(XlsErr{31});
    const std::u16string& name = b.Names[static_cast<size_t>(nameIndex)];
    return b.AddIn ? name : GetSheetPrefix(externSheet, storageForm) + name;
}

} // namespace zv
