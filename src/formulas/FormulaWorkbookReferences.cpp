/*
 * Turns the workbook's reference records (books, sheet entries, defined names, cached external
 * values) into lists that formulas index by number, and gives text for those indexes. The
 * constructor reads sheets and reference records, repairs the sheet entries, then reads all name
 * texts, then the name formulas, and last the name comments; later steps rely on the earlier
 * lists. A sheet reference goes from a formula's index to an EXTERNSHEET entry, from there to a
 * SUPBOOK and its sheet names. Damaged records keep their place in the lists wherever a formula
 * counts on positions, and read #REF!. ToFormulaBook copies the lists into an editable book in an
 * order that keeps the sheet entry numbers.
 */
#include "formulas/FormulaWorkbookReferences.h"

#include <algorithm>

#include "core/ByteReader.h"
#include "core/CellAddress.h"
#include "core/DefinedNameSyntax.h"
#include "core/StrFormat.h"
#include "core/StringComparer.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokens.h"
#include "formulas/TextHelpers.h"
#include "model/ExternalLinkRecords.h"
#include "model/RecordBody.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr int32_t IdExternSheet = 0x0017, IdName = 0x0018, IdExternName = 0x0023, IdXct = 0x0059, IdCrn = 0x005A,
                  IdSupBook = 0x01AE, IdExternName2 = 0x0223, IdNameCmt = 0x0894;
// The future-record header of NAMECMT: its id and ten bytes.
constexpr size_t NameCmtHeaderSize = 12;

// Option byte and characters (rich and phonetic blocks skipped).
std::u16string ReadStringNoCount(TByteReader& r, size_t count)
{
    // Bit 0x08 announces a count of formatting runs, 0x04 a phonetic block size, 0x01 two-byte
    // characters. Both counts stand before the characters and both blocks after them, so the
    // reader has to skip the blocks here to stand at the next field. ReadNameText takes that
    // position as the start of the formula.
    const uint8_t options = r.ReadU8();
    size_t runs = 0, ext = 0;
    if (options & 0x08)
        runs = r.ReadU16();
    if (options & 0x04)
        ext = r.ReadU32();
    std::u16string text = r.ReadBiffChars(count, (options & 0x01) != 0);
    r.Skip(r.CheckCount(runs, 4) * 4);
    r.Skip(r.CheckCount(ext, 1));
    return text;
}

// "C:\dir\[Book.xls]" from "C:\dir\Book.xls".
std::u16string BookPart(const std::u16string& fileName)
{
    // After the last folder separator of either kind, as the editable book
    // writes it, so a formula reads alike before and after an edit.
    const size_t slash = fileName.find_last_of(u"\\/");
    if (slash == std::u16string::npos)
        return u"[" + fileName + u"]";
    // The separator stays in the first half: "C:/a\b.xls" splits after the backslash and gives
    // "C:/a\[b.xls]".
    return fileName.substr(0, slash + 1) + u"[" + fileName.substr(slash + 1) + u"]";
}

const std::u16string& RefError() { return ErrorCodeToString(TZvFormulaErrorValue::ErrRef); }

} // namespace

// BuiltInNameText gives the stored form, so the six characters of "_xlnm." are cut:
// "_xlnm.Print_Area" becomes "Print_Area". A code without a text comes back as the one character
// it is stored as. GetNameText puts the prefix back for the storage form.
std::u16string BuiltInNameTextOrCode(int32_t code)
{
    constexpr std::u16string_view storagePrefix = u"_xlnm.";
    const std::u16string_view written = BuiltInNameText(code);
    if (written.empty())
        return std::u16string(1, static_cast<char16_t>(code));
    return std::u16string(written.substr(storagePrefix.size()));
}

// With no cache in the globals, this object gets one of its own, which the globals don't learn of.
// When raiseOnInvalidName is set, a name formula that doesn't convert ends the construction with
// its exception; otherwise the name gets #REF! as its formula.
TFormulaWorkbookReferences::TFormulaWorkbookReferences(const TWorkbookGlobals& globals, std::u16string fileName,
                                                       bool raiseOnInvalidName, bool reportPastList)
    : cache_(globals.FunctionCache ? globals.FunctionCache : std::make_shared<TFunctionCache>()), fileName_(fileName),
      reportPastList_(reportPastList)
{
    ReadReferences(globals);

    // Texts first, formulas after: a formula may call a name defined later.
    std::vector<std::vector<uint8_t>> bodies;
    // bodies, names_ and formulaStarts grow together, one element for each NAME record, so one
    // index serves all three. The order, Names first and OtherRecords after, decides the index by
    // which formulas call a name.
    std::vector<size_t> formulaStarts;
    for (const TMiscRecordList* list : {&globals.Names, &globals.OtherRecords})
        for (const auto& record : *list)
            if (const auto* x = dynamic_cast<const TxBaseRecord*>(record.get()); x && x->Id == IdName) {
                bodies.push_back(JoinedRecordBody(*x));
                names_.emplace_back();
                formulaStarts.push_back(ReadNameText(bodies.back(), names_.back()));
            }
    // names_ must not grow from here on: ReadNameFormula works out a name's number from its
    // address inside the vector.
    for (size_t i = 0; i < names_.size(); ++i)
        ReadNameFormula(names_[i], bodies[i], formulaStarts[i], fileName, raiseOnInvalidName);
    AttachComments(globals);
}

// Reads sheets, books and sheet entries but no names, and takes the globals' cache even when it is
// null. ReportDamagedReferences needs no more than the damage texts.
TFormulaWorkbookReferences::TFormulaWorkbookReferences(const TWorkbookGlobals& globals, TReferencesOnly)
    : cache_(globals.FunctionCache)
{
    ReadReferences(globals);
}

void TFormulaWorkbookReferences::ReportDamagedReferences(const TWorkbookGlobals& globals, const std::u16string& fileName)
{
    // Without an active trace the records aren't read a second time just for messages. The texts
    // come out in the order they were found: XCT damage while reading, EXTERNSHEET damage from the
    // repair after it.
    if (!IsZuraVezTraceActive())
        return;
    const TFormulaWorkbookReferences references(globals, TReferencesOnly{});
    for (const std::u16string& text : references.damage_)
        ReportInvalidValue(text, fileName);
}

void TFormulaWorkbookReferences::ReadReferences(const TWorkbookGlobals& globals)
{
    // The sheet names come first because RepairExternSheets measures entries of the own book
    // against their number.
    for (int32_t i = 0; i < globals.SheetCount(); ++i)
        sheets_.push_back(globals.GetSheetName(i));

    int32_t externalBooks = 0, cellSheet = -1;
    for (const auto& record : globals.References) {
        const auto* x = dynamic_cast<const TxBaseRecord*>(record.get());
        if (!x)
            continue;
        const std::vector<uint8_t> body = JoinedRecordBody(*x);
        try {
            ReadReferenceRecord(x->Id, body, externalBooks, cellSheet);
        } catch (const EZuraVezException&) {
            // The loader checked each record; one that still fails to read
            // (made by hand, or kept by an older loader) is left out.
        }
    }
    // Repair waits for the end of the loop, when the numbers of books and of their sheets are
    // final.
    RepairExternSheets();
}

// Overwrites entries that point outside their book with the deleted sheet and notes each in
// damage_. The entry itself stays, since removing it would shift the index of those after it.
void TFormulaWorkbookReferences::RepairExternSheets()
{
    constexpr int32_t bookItself = TExternSheetView::BookItself, deleted = TExternSheetView::DeletedSheet;
    const auto books = static_cast<int32_t>(supBooks_.size());
    for (size_t i = 0; i < externSheets_.size(); ++i) {
        TExternSheet& e = externSheets_[i];
        const std::u16string entry = u"The EXTERNSHEET entry " + IntToText(static_cast<int32_t>(i));
        if (e.SupBook >= books) {
            damage_.push_back(entry + u" names the SUPBOOK record " + IntToText(e.SupBook) + u", past the " +
                              IntToText(books) + u" of the file: references through it read #REF!.");
            e.FirstSheet = e.LastSheet = deleted;
            continue;
        }
        const TSupBook& book = supBooks_[static_cast<size_t>(e.SupBook)];
        // Add-ins, DDE and OLE links have no sheets to count.
        if (book.Type != TSupBook::Self &&
            (book.Type != TSupBook::External || book.LinkKind != TExternalLinkView::Workbook))
            continue;
        const auto sheets = static_cast<int32_t>(book.Type == TSupBook::Self ? sheets_.size() : book.SheetNames.size());
        // Sheets count from 0, so in a book of 3 sheets an entry for 1 to 3 fails: 3 is not below
        // 3. The two special values, the book itself and a deleted sheet, lie above any such count
        // and must be let through by name.
        const auto fits = [sheets](int32_t s) { return s < sheets || s == bookItself || s == deleted; };
        if (fits(e.FirstSheet) && fits(e.LastSheet))
            continue;
        damage_.push_back(entry + u" names sheets " + IntToText(e.FirstSheet) + u" to " + IntToText(e.LastSheet) +
                          u" of a book of " + IntToText(sheets) + u" sheets: references through it read #REF!.");
        // Both ends are set even if just one was out of range, because IsDeletedExternSheet asks
        // for both.
        e.FirstSheet = e.LastSheet = deleted;
    }
}

// SUPBOOK starts a book; the EXTERNNAME, XCT and CRN records after it belong
// to it, each CRN to the sheet of the XCT before it.
void TFormulaWorkbookReferences::ReadReferenceRecord(int32_t id, TByteSpan body, int32_t& externalBooks,
                                                     int32_t& cellSheet)
{
    if (id == IdSupBook) {
        // The book is added before its body is read, so a failed read still uses up a position.
        // EXTERNSHEET entries name books by that position.
        TSupBook& b = supBooks_.emplace_back();
        cellSheet = -1;
        TSupBookData data;
        try {
            data = ReadSupBook(body);
        } catch (const EZuraVezException&) {
            // A damaged book the loader kept in its place, so that the books
            // after it keep their numbers: what refers to it reads #REF!.
            b.Type = TSupBook::Lost;
            return;
        }
        switch (data.Kind) {
        case TSupBookData::Self: b.Type = TSupBook::Self; return;
        case TSupBookData::AddIn: b.Type = TSupBook::AddIn; return;
        case TSupBookData::DdeOrOle: b.LinkKind = TExternalLinkView::Dde; break;
        case TSupBookData::Book: break;
        }
        b.FileName = data.Target;
        b.SheetNames = data.SheetNames;
        // Own book, add-ins and Lost books have returned by now and take no number. With the books
        // Self, Lost, Book, the last is supBooks_[2] but has ExternalNumber 1 and writes as "[1]"
        // in the storage form. externalBooks_ keeps the way back from the number to the position.
        b.ExternalNumber = ++externalBooks;
        externalBooks_.push_back(supBooks_.size() - 1);
        return;
    }
    if (id == IdExternSheet) {
        TByteReader r(body);
        // A count past the body (a damaged record the loader kept): the
        // entries it holds; an index past them reads #REF!.
        const size_t n = std::min<size_t>(r.ReadU16(), r.Remaining() / 6);
        for (size_t i = 0; i < n; ++i) {
            TExternSheet e;
            e.SupBook = r.ReadU16();
            e.FirstSheet = r.ReadU16();
            e.LastSheet = r.ReadU16();
            externSheets_.push_back(e);
        }
        return;
    }
    // A name or cached value before the first SUPBOOK has no book to belong to and is dropped.
    if (supBooks_.empty())
        return;
    TSupBook& b = supBooks_.back();
    if (id == IdExternName || id == IdExternName2) {
        TExternNameData name;
        try {
            name = ReadExternName(body);
        } catch (const EZuraVezException&) {
            // Kept in its place with no text: it reads #REF!.
            name = {};
        }
        // The two lists stay parallel: GetNameXText reads both with one index. A name that failed
        // to read is added too, so the names after it keep their numbers.
        b.ExternNames.push_back(name.Name);
        b.ExternNameSheets.push_back(name.Sheet);
        // SUPBOOK alone doesn't tell DDE from OLE, so such a link starts as Dde and the first OLE
        // name turns it into Ole. Later names don't turn it back.
        if (b.LinkKind == TExternalLinkView::Dde && name.IsOle())
            b.LinkKind = TExternalLinkView::Ole;
    } else if (id == IdXct) {
        const TXctData xct = ReadXct(body);
        // An XCT without a sheet number means the sheet after the previous one. SUPBOOK resets
        // cellSheet to -1, so two such records in a row give sheets 0 and 1. A number past the
        // book's sheets is kept, and the range test on CRN then drops the values that follow.
        cellSheet = xct.Sheet >= 0 ? xct.Sheet : cellSheet + 1;
        const auto sheets = static_cast<int32_t>(b.SheetNames.size());
        if (xct.Sheet >= sheets && b.Type == TSupBook::External)
            damage_.push_back(u"The XCT record of the book \"" + b.FileName + u"\" names its sheet " +
                              IntToText(xct.Sheet) + u", past its " + IntToText(sheets) +
                              u" sheets: the cached values after it were left out.");
    } else if (id == IdCrn && cellSheet >= 0 && cellSheet < static_cast<int32_t>(b.SheetNames.size())) {
        const TCrnData crn = ReadCrn(body);
        // Values run to the right from FirstCol: with FirstCol 2, the third value goes to column
        // 4. Empty values are not stored but still take up their column.
        for (size_t i = 0; i < crn.Values.size(); ++i)
            if (!crn.Values[i].IsEmpty())
                b.Cells.SetValue(cellSheet, crn.Row, crn.FirstCol + static_cast<int32_t>(i), crn.Values[i]);
    }
}

// A NAMECMT gives the comment of the first name with its text that has none
// yet.
void TFormulaWorkbookReferences::AttachComments(const TWorkbookGlobals& globals)
{
    // Needs the finished names_. Two names "Rate" of different sheets and two comments for "Rate"
    // pair up in file order, as the first name is no longer free when the second record comes.
    // Built-in names are left out, their text being a code.
    for (const TMiscRecordList* list : {&globals.Names, &globals.OtherRecords})
        for (const auto& record : *list) {
            const auto* x = dynamic_cast<const TxBaseRecord*>(record.get());
            if (!x || x->Id != IdNameCmt)
                continue;
            const std::vector<uint8_t> body = JoinedRecordBody(*x);
            TByteReader r(body);
            try {
                r.Seek(NameCmtHeaderSize);
                const uint16_t nameLength = r.ReadU16();
                const uint16_t commentLength = r.ReadU16();
                const std::u16string text = ReadStringNoCount(r, nameLength);
                const std::u16string comment = ReadStringNoCount(r, commentLength);
                const TZvIStringComparer& same = GetOrdinalIgnoreCaseComparer();
                for (TName& name : names_)
                    if (name.Comment.empty() && !name.BuiltIn && same.Equals(name.Text, text)) {
                        name.Comment = comment;
                        break;
                    }
            } catch (const EZuraVezException&) {
                // A damaged comment is left out.
            }
        }
}

// Options, shortcut, scope and text; the offset of the formula (0 when the
// record ends before it).
size_t TFormulaWorkbookReferences::ReadNameText(const std::vector<uint8_t>& body, TName& name)
{
    TByteReader r(body);
    try {
        name.Options = r.ReadU16();
        const uint8_t key = r.ReadU8();
        if (key != 0)
            name.Texts.ShortcutKey = std::u16string(1, key);
        const uint8_t count = r.ReadU8();
        r.Seek(8);
        // Counts from 1, with 0 for a name of the whole workbook; DefinedNameAt subtracts 1, so
        // there the workbook is -1.
        name.Sheet = r.ReadU16();
        r.Seek(14);
        // A length past the body keeps the characters the body holds.
        const size_t left = r.Remaining() > 0 ? r.Remaining() - 1 : 0;
        const size_t width = r.Remaining() > 0 && (body[r.Position()] & 1) != 0 ? 2 : 1;
        // One byte of what remains is the option byte, the rest are characters. A length of 10
        // with 9 bytes left and two-byte characters gives (9 - 1) / 2 = 4 characters.
        const size_t fit = std::min<size_t>(count, left / width);
        if (fit > 0)
            name.Text = ReadStringNoCount(r, static_cast<int32_t>(fit));
        // Both conditions are needed: with the flag but a longer text the name counts as an
        // ordinary one. Other methods read Text[0] of a built-in name without a test because of
        // this rule.
        name.BuiltIn = (name.Options & 0x20) != 0 && name.Text.size() == 1;
        return r.Position();
    } catch (const EZuraVezException&) {
        return 0;
    }
}

void TFormulaWorkbookReferences::ReadNameFormula(TName& name, const std::vector<uint8_t>& body, size_t offset,
                                                 const std::u16string& fileName, bool raise)
{
    // Set before the early return, so a name without a formula has an empty token list and not a
    // null pointer.
    name.Formula = std::make_shared<TParsedTokenList>();
    if (offset == 0 || offset >= body.size())
        return;
    // Low byte first: 0x2C and 0x01 give 300. An offset other than 0 is at least 14, and it lies
    // inside the body by the test above, so bytes 4, 5 and 10 to 13 exist.
    const size_t cce = static_cast<size_t>(body[4]) | static_cast<size_t>(body[5]) << 8;
    TFormulaConvertBiff8ToInternal settings;
    settings.FunctionCache = cache_.get();
    settings.FileName = fileName;
    // The value for a formula that fails to convert: the optional texts are then looked for right
    // after its bytes. A successful read replaces it with the end of the extra data.
    size_t end = offset + cce;
    try {
        TBiff8ReadResult read = ConvertBiff8ToTokensEx(settings, this, -1, -1, body, offset, cce);
        name.Formula = std::shared_ptr<TParsedTokenList>(std::move(read.Tokens));
        end = read.End;
    } catch (const EZuraVezException& e) {
        // The notice goes out before the rethrow, so a trace hears of the bad name in both modes.
        // The number it gives counts from 1.
        if (IsZuraVezTraceActive()) {
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidNameError>(
                GetXlsMessage(XlsErr::InvalidFileName), fileName,
                static_cast<int32_t>(&name - names_.data()) + 1, e.Message()));
        }
        if (raise)
            throw;
        name.Formula = std::make_shared<TParsedTokenList>(
            MakeToken<TErrDataToken>(static_cast<int32_t>(TZvFormulaErrorValue::ErrRef)));
    }
    // The four optional texts follow the extra data of the tokens.
    if (end > body.size())
        return;
    TByteReader r(body);
    std::u16string* texts[] = {&name.Texts.CustomMenu, &name.Texts.Description, &name.Texts.HelpTopic,
                               &name.Texts.StatusBar};
    try {
        r.Seek(end);
        for (size_t i = 0; i < 4; ++i) {
            // A count of 0 means the text is absent and takes no bytes, not even an option byte.
            // With the counts 0, 5, 0, 3 the description's 5 characters come first and the status
            // bar text follows directly.
            const uint8_t count = body[10 + i];
            if (count != 0 && !r.AtEnd())
                *texts[i] = ReadStringNoCount(r, count);
        }
    } catch (const EZuraVezException&) {
        // A damaged tail: the texts read so far stay.
    }
}

// Tells of the first index outside the list and then stays silent for the life of the object,
// however many formulas share the fault. It does nothing unless the constructor was given
// reportPastList.
void TFormulaWorkbookReferences::NoteExternSheet(int32_t index) const
{
    if (!reportPastList_ || reportedPastList_ || (index >= 0 && index < ExternSheetCount()))
        return;
    reportedPastList_ = true;
    ReportInvalidValue(u"A formula refers to the external sheet entry " + IntToText(index) + u", past the " +
                           IntToText(ExternSheetCount()) +
                           u" entries of the EXTERNSHEET record: its references there read #REF!.",
                       fileName_);
}

// Raises for an index outside the list, unlike the methods that make formula text, which give
// #REF! for it.
const TFormulaWorkbookReferences::TExternSheet& TFormulaWorkbookReferences::Entry(int32_t externSheet) const
{
    if (externSheet < 0 || externSheet >= ExternSheetCount())
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange,
                             {externSheet, u"Sheet Reference", 0, ExternSheetCount() - 1});
    return externSheets_[static_cast<size_t>(externSheet)];
}

std::u16string TFormulaWorkbookReferences::SheetName(int32_t index) const
{
    if (index < 0 || index >= static_cast<int32_t>(sheets_.size()))
        return RefError();
    return sheets_[static_cast<size_t>(index)];
}

// An index outside the list gives false, not an error. The true case needs both ends deleted.
bool TFormulaWorkbookReferences::IsDeletedExternSheet(int32_t externSheet) const
{
    if (externSheet < 0 || externSheet >= ExternSheetCount())
        return false;
    const TExternSheet& e = externSheets_[static_cast<size_t>(externSheet)];
    auto invalid = [](int32_t s) { return s == 0xFFFF || s < 0; };
    return invalid(e.FirstSheet) && invalid(e.LastSheet);
}

std::u16string TFormulaWorkbookReferences::GetSheetPrefix(int32_t externSheet, bool storageForm) const
{
    // Has to precede the general range test, which would give #REF! for the same index. A negative
    // index still gets #REF! in both forms.
    if (storageForm && externSheet >= ExternSheetCount())
        return ErrorCodeToString(TZvFormulaErrorValue::ErrNA);
    // An entry past the list (its record lost or cut short, reported by the
    // load) reaches no sheet: the reference reads #REF!. GetExternSheet
    // still raises for such an index.
    if (externSheet < 0 || externSheet >= ExternSheetCount())
        return RefError();
    const TExternSheet& e = externSheets_[static_cast<size_t>(externSheet)];
    // An entry naming a SUPBOOK the file lacks, or one that does not read,
    // reaches no sheet either, as one to a deleted sheet.
    if (e.SupBook < 0 || e.SupBook >= static_cast<int32_t>(supBooks_.size()))
        return RefError();
    const TSupBook& book = supBooks_[static_cast<size_t>(e.SupBook)];
    if (book.Type == TSupBook::Lost)
        return RefError();
    // Add-in functions are written by their bare name, so there is no prefix and no "!".
    if (book.Type == TSupBook::AddIn)
        return {};
    if (e.FirstSheet == 0xFFFF || e.LastSheet == 0xFFFF)
        return RefError();
    auto sheetText = [&](int32_t index) -> std::u16string {
        if (book.Type == TSupBook::Self)
            return SheetName(index);
        if (index < 0 || index >= static_cast<int32_t>(book.SheetNames.size()))
            return RefError();
        return book.SheetNames[static_cast<size_t>(index)];
    };
    std::u16string sheets;
    // 0xFFFE stands for the book itself and leaves the sheets text empty, which the branches below
    // test. Otherwise sheets 0 to 2 named Jan, Feb, Mar give "Jan:Mar", and an entry with equal
    // ends gives "Jan" alone.
    if (e.FirstSheet != 0xFFFE) {
        sheets = sheetText(e.FirstSheet);
        if (e.LastSheet != e.FirstSheet)
            sheets += u":" + sheetText(e.LastSheet);
    }
    if (book.Type == TSupBook::Self) {
        if (sheets.empty())
            return storageForm ? u"!" : u"";
        return QuoteSheetRange(sheets) + u"!";
    }
    std::u16string text;
    if (storageForm) {
        text = u"[" + IntToText(book.ExternalNumber) + u"]";
    } else {
        text = BookPart(book.FileName);
    }
    if (sheets.empty())  // the book itself
        return TCellAddress::QuoteSheetName(storageForm ? text : book.FileName) + u"!";
    // Path, book and sheets are quoted as one text, since the quotes must enclose all of it:
    // '[1]My Sheet'! in the storage form, 'C:\dir\[Book.xls]My Sheet'! otherwise. Without a sheet
    // the displayed form is the plain file name, with no brackets.
    return TCellAddress::QuoteSheetName(text + sheets) + u"!";
}

// The lenient counterpart of GetNameText: an index outside the list gives an empty text, and no
// storage prefix is added.
std::u16string TFormulaWorkbookReferences::NameText(int32_t index) const
{
    if (index < 0 || index >= NameCount())
        return {};
    const TName& n = names_[static_cast<size_t>(index)];
    return n.BuiltIn ? BuiltInNameTextOrCode(n.Text[0]) : n.Text;
}

std::u16string TFormulaWorkbookReferences::GetNameText(int32_t index, bool storageForm) const
{
    CheckNameIndex(index, NameCount());
    const TName& n = names_[static_cast<size_t>(index)];
    if (n.BuiltIn)
        return (storageForm ? u"_xlnm." : u"") + BuiltInNameTextOrCode(n.Text[0]);
    return NameTextForFormula(n.Text);
}

// On false, name and sheet are left as the caller had them. The own book gives false too, as its
// names are in names_. The sheet counts from 1, with 0 for a name of the whole book.
bool TFormulaWorkbookReferences::ExternNameAt(int32_t externSheet, int32_t nameIndex, std::u16string& name,
                                              int32_t& sheet) const
{
    if (externSheet < 0 || externSheet >= static_cast<int32_t>(externSheets_.size()))
        return false;
    const int32_t supBook = externSheets_[static_cast<size_t>(externSheet)].SupBook;
    if (supBook < 0 || supBook >= static_cast<int32_t>(supBooks_.size()))
        return false;
    const TSupBook& book = supBooks_[static_cast<size_t>(supBook)];
    if (book.Type == TSupBook::Self || book.Type == TSupBook::Lost || nameIndex < 0 || nameIndex >= static_cast<int32_t>(book.ExternNames.size()))
        return false;
    const size_t at = static_cast<size_t>(nameIndex);
    name = book.ExternNames[at];
    sheet = at < book.ExternNameSheets.size() ? book.ExternNameSheets[at] : 0;
    return true;
}

std::u16string TFormulaWorkbookReferences::GetNameXText(int32_t externSheet, int32_t nameIndex,
                                                        bool storageForm) const
{
    if (externSheet < 0 || externSheet >= ExternSheetCount())
        return RefError();
    const TExternSheet& e = externSheets_[static_cast<size_t>(externSheet)];
    // A SUPBOOK the file lacks, or that does not read: the name it held is
    // gone with it.
    if (e.SupBook < 0 || e.SupBook >= static_cast<int32_t>(supBooks_.size()))
        return RefError();
    const TSupBook& book = supBooks_[static_cast<size_t>(e.SupBook)];
    if (book.Type == TSupBook::Lost)
        return RefError();
    if (book.Type == TSupBook::Self) {
        // GetNameText checks the index, so it must run before names_ is read with it on the next
        // line.
        const std::u16string text = GetNameText(nameIndex, storageForm);
        return OwnBookNameText(names_[static_cast<size_t>(nameIndex)].Sheet, text, storageForm,
                               [this](int32_t sheet) { return SheetName(sheet); });
    }
    CheckNameIndex(nameIndex, static_cast<int32_t>(book.ExternNames.size()));
    const std::u16string& name = book.ExternNames[static_cast<size_t>(nameIndex)];
    if (name.empty())  // an EXTERNNAME that does not read
        return RefError();
    if (book.Type == TSupBook::AddIn)
        return name;
    std::u16string scope;
    const int32_t sheet = book.ExternNameSheets[static_cast<size_t>(nameIndex)];
    // The scope counts from 1: a value of 2 takes SheetNames[1]. A scope past the book's sheets
    // puts #REF! in the sheet's place.
    if (sheet > 0)
        scope = sheet <= static_cast<int32_t>(book.SheetNames.size()) ? book.SheetNames[static_cast<size_t>(sheet - 1)]
                                                                      : RefError();
    std::u16string prefix;
    if (storageForm) {
        prefix = u"[" + IntToText(book.ExternalNumber) + u"]" + scope;
    } else {
        // Brackets mark the book only when a sheet follows: "C:\dir\Book.xls" for a name of the
        // whole book, "C:\dir\[Book.xls]Sheet2" for one of a sheet. The storage form has "[1]" in
        // both cases.
        prefix = scope.empty() ? book.FileName : BookPart(book.FileName) + scope;
    }
    return TCellAddress::QuoteSheetName(prefix) + u"!" + name;
}

TDefinedNameView TFormulaWorkbookReferences::DefinedNameAt(int32_t index) const
{
    if (index < 0 || index >= NameCount())
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"Index", 0, NameCount() - 1});
    const TName& n = names_[static_cast<size_t>(index)];
    // The view gets a plain pointer to the token list, which stays owned by the name, so it must
    // not outlive it.
    return {n.Text, n.Sheet - 1, n.Options, n.Comment, n.Formula.get(), n.Texts};
}

std::vector<int32_t> TFormulaWorkbookReferences::DefinedNamesWithText(std::u16string_view text) const
{
    // The index is filled at lookup, up to the present number of names, and must catch up before
    // Find. A built-in name is accepted only if its text equals the argument exactly; other names
    // are taken as the index finds them.
    nameIndex_.CatchUp(names_.size(), [this](size_t i) -> std::u16string_view { return names_[i].Text; });
    std::vector<int32_t> result;
    if (const std::vector<int32_t>* found = nameIndex_.Find(text))
        for (const int32_t at : *found)
            if (!names_[static_cast<size_t>(at)].BuiltIn || names_[static_cast<size_t>(at)].Text == text)
                result.push_back(at);
    return result;
}

int32_t TFormulaWorkbookReferences::ExternalLinkCount() const { return static_cast<int32_t>(externalBooks_.size()); }

TExternalLinkView TFormulaWorkbookReferences::ExternalLinkAt(int32_t index) const
{
    if (index < 0 || index >= ExternalLinkCount())
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"Index", 0, ExternalLinkCount() - 1});
    // The index counts linked books only. With the books Self, AddIn, Book, link 0 is
    // supBooks_[2].
    const TSupBook& b = supBooks_[externalBooks_[static_cast<size_t>(index)]];
    return {b.LinkKind, b.FileName, b.SheetNames, b.ExternNames, b.Cells};
}

TExternSheetView TFormulaWorkbookReferences::ExternSheetAt(int32_t index) const
{
    const TExternSheet& e = Entry(index);
    TExternSheetView view;
    view.FirstSheet = e.FirstSheet;
    view.LastSheet = e.LastSheet;
    if (e.SupBook >= 0 && e.SupBook < static_cast<int32_t>(supBooks_.size())) {
        const TSupBook& book = supBooks_[static_cast<size_t>(e.SupBook)];
        // A Lost book counts as external too, but gets an empty book name.
        view.External = book.Type != TSupBook::Self;
        view.AddIn = book.Type == TSupBook::AddIn;
        view.BookName = book.Type == TSupBook::External ? book.FileName : std::u16string();
    } else {
        view.External = true;  // a book the file does not list
    }
    return view;
}

// Builds a separate book for editing. The cells, names and texts are assigned to it, while the
// token lists of the names are shared: a change made inside a list shows in both objects.
std::shared_ptr<TFormulaBook> TFormulaWorkbookReferences::ToFormulaBook() const
{
    auto book = std::make_shared<TFormulaBook>(cache_);
    for (const std::u16string& sheet : sheets_)
        book->AddSheet(sheet);
    // Linked books first, numbered as the file numbers them; add-ins after.
    std::vector<int32_t> bookOf(supBooks_.size(), -1);
    // Two passes move the add-ins behind the linked books, so positions change and bookOf maps old
    // to new. For Self, AddIn, Book the linked book is added first and the add-in second; the own
    // book keeps -1.
    for (const bool addIns : {false, true})
        for (size_t i = 0; i < supBooks_.size(); ++i) {
            const TSupBook& s = supBooks_[i];
            if (s.Type == TSupBook::Self || s.Type == TSupBook::Lost || (s.Type == TSupBook::AddIn) != addIns)
                continue;
            TFormulaBook::TBook b;
            b.FileName = s.FileName;
            b.SheetNames = s.SheetNames;
            b.Names = s.ExternNames;
            b.NameSheets = s.ExternNameSheets;
            b.AddIn = addIns;
            b.Kind = addIns ? TExternalLinkView::AddIn : s.LinkKind;
            b.Cells = s.Cells;
            bookOf[i] = book->AddLink(std::move(b)) - 1;
        }
    // Appends exactly one entry for each old one, a Lost book's included, because tokens refer to
    // entries by position.
    for (const TExternSheet& e : externSheets_) {
        const bool known = e.SupBook >= 0 && e.SupBook < static_cast<int32_t>(supBooks_.size());
        const int32_t target = known ? bookOf[static_cast<size_t>(e.SupBook)] : -1;
        // A book that does not read: its references read #REF!.
        if (known && supBooks_[static_cast<size_t>(e.SupBook)].Type == TSupBook::Lost) {
            book->AppendExternSheet(-1, TFormulaBook::DeletedSheet, TFormulaBook::DeletedSheet);
            continue;
        }
        auto sheet = [](int32_t s) {
            return s == TExternSheetView::BookItself ? TFormulaBook::BookItself
                                                     : s == TExternSheetView::DeletedSheet ? TFormulaBook::DeletedSheet : s;
        };
        // An entry of a book the file does not list was repaired to name
        // the deleted sheet.
        book->AppendExternSheet(target, sheet(e.FirstSheet), sheet(e.LastSheet));
    }
    for (const TName& n : names_) {
        // Names are added in list order, before which all sheets exist. Sheet is passed on as
        // stored, counting from 1 with 0 for the workbook.
        const int32_t index = book->AddName(n.Text, n.Sheet);
        TFormulaBook::TName& added = book->NameAt(index);
        added.Options = n.Options | (n.BuiltIn ? 0x20u : 0u);
        added.Comment = n.Comment;
        added.Texts = n.Texts;
        added.Formula = n.Formula;
    }
    return book;
}

// Creates the cache on first use and stores it in the globals. A TFormulaWorkbookReferences built
// after this call shares it; one built before, while the globals had none, keeps its own.
std::shared_ptr<TFunctionCache> WorkbookFunctionCache(TWorkbookGlobals& globals)
{
    if (!globals.FunctionCache)
        globals.FunctionCache = std::make_shared<TFunctionCache>();
    return globals.FunctionCache;
}

} // namespace zv
