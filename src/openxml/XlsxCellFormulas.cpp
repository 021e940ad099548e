/*
 * Turns the formula element of a worksheet cell into a formula record and gives the record the
 * result stored beside it. ReadFormula deals with plain, shared, array and data table formulas;
 * for the last two it leaves the covered range in span_, and ExpandLast, called once the cell has
 * been added, spreads the formula over that range. Values that arrive later for the other cells of
 * the range go through TakeValueOverFollower, which sets them as results of the follower records.
 * In a virtual read no followers are made ahead: the open ranges are remembered, and each follower
 * is built when its value arrives, which relies on rows coming in ascending order.
 */
#include "openxml/XlsxCellFormulas.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "core/CellAddress.h"
#include "core/DateSerial.h"
#include "core/DateTimeParser.h"
#include "core/NumberConversions.h"
#include "core/QuotedText.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaBook.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaRecord.h"
#include "model/RecordLoader.h"
#include "formulas/ParsedTokens.h"
#include "formulas/StructRefToken.h"
#include "openxml/XlsxTables.h"
#include "model/CellList.h"
#include "openxml/OpenXmlReader.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr int32_t OpenXmlGrid = 2;
// Follower cells one workbook may have made for it: enough for any array a
// person enters, far below what a hostile ref of a few bytes could ask for.
constexpr int64_t MaxExpandedCells = 1 << 17;

// Empty text counts as blank too, so ReadFormula answers no record for an element without text.
bool IsBlankText(std::u16string_view text)
{
    for (char16_t c : text)
        if (!CharIsWhiteSpace(c))
            return false;
    return true;
}

// ref of an array or data table, 0-based.
TXlsCellRange ReadFormulaRange(TOpenXmlReader& reader)
{
    const std::u16string_view ref = reader.GetAttribute(u"ref");
    // The range must lie on the formula's own sheet, so a sheet name in it makes the file invalid.
    // A text that does not parse at all raises InvalidCell instead, with the text in the message.
    if (ref.find(u'!') != std::u16string_view::npos)
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    TXlsCellRange range;
    try {
        range = TXlsCellRange::Parse(ref);
    } catch (const EZuraVezException&) {
        RaiseZuraVezError(ZvErr::InvalidCell, {std::u16string(ref)});
    }
    // From one-based to zero-based: B2:C5 becomes rows 1 to 4 and columns 1 to 2.
    return range.Dec();
}

// r1 and r2 of a data table, 0-based; absent gives row 0, column 0.
void ReadCellRefAttribute(TOpenXmlReader& reader, std::u16string_view name, int32_t& row, int32_t& col)
{
    row = col = 0;
    const std::u16string_view text = reader.GetAttribute(name);
    if (text.empty())
        return;
    TCellAddress a;
    // Parsed addresses are one-based, so a row or column below 1 is no single cell, and a sheet
    // name is refused as well. C4 gives row 3, column 2.
    if (!TCellAddress::TryParse(text, a) || a.Row() < 1 || a.Col() < 1 || !a.Sheet().empty())
        RaiseZuraVezError(ZvErr::InvalidCell, {std::u16string(text)});
    row = a.Row() - 1;
    col = a.Col() - 1;
}

// The record starts with an empty result, which SetResult fills in later. The tokens may be null
// for a follower of a shared formula, which gets its body from SetSharedBody.
TRecordPtr<TFormulaRecord> NewRecord(int32_t row, int32_t col, std::unique_ptr<TParsedTokenList> tokens,
                                     int32_t options, const TFormulaBook& book)
{
    return TFormulaRecord::CreateFromTokens(row, col, std::move(tokens), TSingleFormulaValue(), options,
                                            book.SharedCache());
}

// A list of exactly one token, naming the top left cell of an array or data table.
// TakeValueOverFollower recognises followers by this form, so it must stay a single token.
std::unique_ptr<TParsedTokenList> PointerTo(TTokenPtr token)
{
    return std::make_unique<TParsedTokenList>(std::move(token));
}

} // namespace

TXlsxSheetFormulas::TXlsxSheetFormulas(TFormulaBook& book, int32_t sheetIndex, bool macroSheet,
                                       int64_t& expandedCells)
    : book_(book), sheetIndex_(sheetIndex), macroSheet_(macroSheet), expandedCells_(expandedCells)
{
}

TXlsxSheetFormulas::~TXlsxSheetFormulas() = default;

// Parses one formula for the cell at row and col, both zero-based. One leading equals sign is
// dropped and one put back, so A1+1 and =A1+1 read alike. Besides the tokens it leaves its result
// in lastBrackets_, which the next successful call replaces, so a caller must use it before
// parsing again. Parser exceptions pass through to the caller.
std::unique_ptr<TParsedTokenList> TXlsxSheetFormulas::Parse(std::u16string_view text, int32_t row, int32_t col,
                                                            bool shared)
{
    if (!text.empty() && text.front() == u'=')
        text.remove_prefix(1);
    TFormulaConvertTextToInternal parser(&book_, sheetIndex_, u"=" + std::u16string(text), true, shared);
    // The parser is given the address of this list, so the list must live until parsing and
    // resolving are done.
    TPendingStructRefList pending;
    parser.SetFileLoadMode(&pending);
    if (macroSheet_)
        parser.SetMacroSheetMode();
    parser.SetStartCell(row, col);
    parser.Parse();
    std::unique_ptr<TParsedTokenList> tokens = parser.ExtractTokens();
    // Tables read so far are known already; the others come with their
    // sheets, and the references wait for them (WaitForTables).
    ResolvePendingStructRefs(pending, &book_);
    lastBrackets_ = PendingBracketTexts(pending);
    return tokens;
}

// Answers an empty pointer when the text is blank or cannot be parsed. On each path that returns,
// the reader has moved past the formula element, so the caller goes on with the next tag either
// way.
TRecordPtr<TFormulaRecord> TXlsxSheetFormulas::ReadFormula(TOpenXmlReader& reader, int32_t row, int32_t col)
{
    // Cleared first so that ExpandLast cannot spread the range of an earlier formula over this
    // one. It is set again only once an array or data table record exists; an array whose text is
    // blank or unreadable may change span_ but spreads nothing.
    hasSpan_ = false;
    const std::u16string_view type = reader.GetAttribute(u"t");
    const int32_t si = reader.GetAttributeAsInt(u"si", -1);
    const int32_t options = reader.GetAttributeAsBool(u"ca", false) ? 0x0001 : 0;
    const bool aca = reader.GetAttributeAsBool(u"aca", false);
    const bool assignToName = reader.GetAttributeAsBool(u"bx", false);
    if (type == u"dataTable") {
        TRecordPtr<TFormulaRecord> record = ReadDataTable(reader, row, col);
        record->SetAssignToName(assignToName);
        return record;
    }
    bool array = false;
    if (type == u"array") {
        span_ = ReadFormulaRange(reader);
        array = true;
    }
    // A shared formula with no si, or a negative one, is read as an ordinary formula for this cell
    // alone.
    const bool shared = type == u"shared" && si >= 0;
    if (shared) {
        auto it = shared_.find(si);
        // The entry is made by the first cell of the si whose text parses. If that text was blank
        // or unreadable nothing is stored, and the next cell of the group with a readable text of
        // its own becomes the definition.
        if (it != shared_.end()) {
            // A follower: the first cell's formula moved here, whatever text
            // this element carries.
            reader.SkipElement();
            TRecordPtr<TFormulaRecord> record = NewRecord(row, col, nullptr, options, book_);
            record->SetSharedBody(it->second.Tokens, row, OpenXmlGrid);
            record->SetAssignToName(assignToName);
            WaitForTables(row, col, it->second.Brackets);
            return record;
        }
    }
    const std::u16string text = reader.ReadValue();
    if (IsBlankText(text))
        return {};
    std::unique_ptr<TParsedTokenList> tokens;
    try {
        tokens = Parse(text, row, col, shared);
    } catch (const EZuraVezException& e) {
        // A string constant too long is refused only when the error actions
        // ask for it: then it fails the load, as in a binary file.
        const auto* core = dynamic_cast<const EZuraVezCoreException*>(&e);
        if (core && core->ErrorCode() == ZvErr::StringConstantTooLong)
            throw;
        // So is a link the file does not list.
        const auto* xls = dynamic_cast<const EZuraVezXlsAdapterException*>(&e);
        if (xls && xls->ErrorCode() == XlsErr::InvalidFile && book_.GetRaiseOnMissingLinks())
            throw;
        ReportUnparsed(row, col, text);
        return {};
    }
    WaitForTables(row, col, lastBrackets_);
    if (shared) {
        // The copy for later followers must be taken here, because the tokens themselves are moved
        // into the record below.
        shared_[si].Tokens = tokens->Clone();
        shared_[si].Brackets = lastBrackets_;
    }
    if (array) {
        // The cell itself holds only a pointer to the top left of the range, while the real
        // formula goes into the array record. For a ref of B2:B4 the pointer names row 1, column
        // 1, and ExpandLast copies that pointer to B3 and B4.
        TRecordPtr<TFormulaRecord> record =
            NewRecord(row, col, PointerTo(MakeToken<TExp_Token>(span_.Top, span_.Left)), options, book_);
        record->Array = TArrayRecord::CreateFromRange(TArrayRecord::RecordId, aca ? 1 : 0, book_.SharedCache(),
                                                      std::move(tokens), span_);
        record->SetAssignToName(assignToName);
        hasSpan_ = true;
        return record;
    }
    TRecordPtr<TFormulaRecord> record = NewRecord(row, col, std::move(tokens), options, book_);
    // The local token list has been moved from by now, so the tokens are taken from the record.
    if (shared)
        record->SetSharedTokens(record->GetTokens(), row, OpenXmlGrid);
    record->SetAssignToName(assignToName);
    return record;
}

// One formula the parser does not know must not cost the workbook: the cell
// keeps the result the file stored, and followers of a shared formula theirs.
void TXlsxSheetFormulas::ReportUnparsed(int32_t row, int32_t col, const std::u16string& text) const
{
    // The message is built only while someone listens for traces; otherwise the formula is dropped
    // without a report. Addresses are written one-based, hence the added ones.
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidFormulaTokens>(
            GetXlsMessage(XlsErr::InvalidFormula), fileName_,
            TCellAddress::EncodeA1(row + 1, col + 1, false, false), text));
}

void TXlsxSheetFormulas::WaitForTables(int32_t row, int32_t col, const std::vector<std::u16string>& brackets)
{
    // Nothing is registered when no reference list has been set or when the formula has no bracket
    // texts waiting.
    if (tableReferences_ && !brackets.empty())
        tableReferences_->AddCell(sheetIndex_, row, col, brackets);
}

// A data table is described by attributes alone, so no formula text is parsed. The record gets a
// pointer token like an array's, and the range, flags and input cells go into its table record.
TRecordPtr<TFormulaRecord> TXlsxSheetFormulas::ReadDataTable(TOpenXmlReader& reader, int32_t row, int32_t col)
{
    span_ = ReadFormulaRange(reader);
    const int32_t options = reader.GetAttributeAsBool(u"ca", false) ? 0x0001 : 0;
    int32_t flags = options;
    if (reader.GetAttributeAsBool(u"dtr", false))
        flags |= TTableRecord::FlagRowInput;
    if (reader.GetAttributeAsBool(u"dt2D", false))
        flags |= TTableRecord::FlagTwoInput;
    // A deleted input cell is (-1, -1), as a binary TABLE record loads it,
    // so the data table's queries answer no cell for it.
    int32_t r1 = -1, c1 = -1, r2 = -1, c2 = -1;
    if (reader.GetAttributeAsBool(u"del1", false))
        flags |= TTableRecord::FlagFirstDeleted;
    else
        ReadCellRefAttribute(reader, u"r1", r1, c1);
    // With del1 set and r2 holding C4, the record gets -1, -1 for the first input and 3, 2 for the
    // second. An absent r2 without del2 gives 0, 0, not the pair of a deleted cell.
    if (reader.GetAttributeAsBool(u"del2", false))
        flags |= TTableRecord::FlagSecondDeleted;
    else
        ReadCellRefAttribute(reader, u"r2", r2, c2);
    // This leaves the element, so all its attributes have to be read before it.
    reader.SkipElement();
    TRecordPtr<TFormulaRecord> record =
        NewRecord(row, col, PointerTo(MakeToken<TTableToken>(span_.Top, span_.Left)), options, book_);
    record->Table = std::make_unique<TTableRecord>(TTableRecord::CreateFromValues(
        TTableRecord::RecordId, flags, span_.Top, span_.Left, span_.Bottom, span_.Right, r1, c1, r2, c2));
    hasSpan_ = true;
    return record;
}

bool TryXlsxErrorValue(std::u16string_view text, TZvFormulaErrorValue& value)
{
    const TZvFormulaErrorValue code = StringToErrorCode(text, false);
    // An ErrNA answer counts only when the text is exactly the spelling of that error; any other
    // text that ends up as ErrNA is refused, and value stays untouched.
    if (code == TZvFormulaErrorValue::ErrNA && text != ErrorCodeToString(code))
        return false;
    value = code;
    return true;
}

void ReportXlsxValueKeptAsText(int32_t type, std::u16string_view value, int32_t row, int32_t col,
                               bool formulaResult, const std::u16string& fileName)
{
    if (!IsZuraVezTraceActive())
        return;
    const std::u16string_view kind = type == 'b'   ? u"truth value"
                                     : type == 'e' ? u"error value"
                                     : type == 'd' ? u"date"
                                                   : u"number";
    const std::u16string cell = TCellAddress::EncodeA1(row + 1, col + 1, false, false);
    const std::u16string quoted = u"\"" + ClipQuotedText(value) + u"\"";
    ReportInvalidValue((formulaResult ? u"The result " + quoted + u" of the formula in " + cell
                                      : u"The value " + quoted + u" of the cell " + cell) +
                           u" is no " + std::u16string(kind) + u": it is kept as text.",
                       fileName);
}

// Sets the stored result according to type, the letter code of the cell's value; a letter without
// a case of its own is read as a number. Text that does not convert becomes a text result and is
// reported, so a bad value never raises from the date or number branches' own checks.
void TXlsxSheetFormulas::SetResult(TFormulaRecord& record, std::u16string_view value, bool hasValue, int32_t type,
                                   bool dates1904, int32_t row, int32_t col) const
{
    // An empty truth or error value is no result, as such a cell is blank.
    if (!hasValue || (value.empty() && (type == 'b' || type == 'e'))) {
        record.SetResult(TSingleFormulaValue());
        return;
    }
    // A value that is no value of its kind costs only itself: the result
    // keeps the text.
    bool converted = true;
    switch (type) {
    case 'b': {
        bool truth = false;
        converted = TryParseXmlBoolean(value, truth);
        if (converted)
            record.SetResult(TSingleFormulaValue::FromBoolean(truth));
        break;
    }
    case 'd': {
        // A date, or a duration as its days.
        double serial = 0;
        // An empty date becomes serial 0, as an empty number becomes 0. Durations are tried first,
        // so PT12H gives 0.5; only other texts are parsed as dates, where the 1904 setting
        // matters.
        if (!value.empty() && !TryParseIsoDuration(value, serial)) {
            try {
                serial = DateTimeToExcelSerial(dates1904, ParseDateTimeByKind(value, SettingsKindInvariant));
            } catch (const Exception&) {
                converted = false;
                // Leaves the switch before a number is set, so that the fallback at the end stores
                // the text.
                break;
            }
        }
        record.SetResult(TSingleFormulaValue::FromNumber(serial));
        break;
    }
    case 'e': {
        TZvFormulaErrorValue code{};
        converted = TryXlsxErrorValue(value, code);
        if (converted)
            record.SetResult(TSingleFormulaValue::FromError(code));
        break;
    }
    // The loader turns shared-string and inline results into text.
    case 'S':
    case 's':
    case 'i': record.SetResultText(std::u16string(value)); break;
    default: {
        // Invariant settings keep the decimal point a point whatever the user's locale.
        const std::optional<double> number =
            value.empty() ? std::optional<double>(0) : TryParseDouble(value, SettingsOfKind(SettingsKindInvariant));
        converted = number.has_value();
        if (converted)
            record.SetResult(TSingleFormulaValue::FromNumber(*number));
        break;
    }
    }
    if (!converted) {
        record.SetResultText(std::u16string(value));
        ReportXlsxValueKeptAsText(type, value, row, col, true, fileName_);
    }
}

// Must follow ReadFormula once its record has been added at row and col, and before the next
// formula is read. It uses up hasSpan_, so a second call does nothing. The followers take the
// format xf until their own cells arrive.
void TXlsxSheetFormulas::ExpandLast(TCellList& cells, int32_t row, int32_t col, int32_t xf)
{
    if (!hasSpan_)
        return;
    hasSpan_ = false;
    const TXlsCellRange r = span_;
    // The range belongs to the cell that names it: one that starts elsewhere
    // or is turned around spreads nothing.
    if (r.Top != row || r.Left != col || r.Bottom < r.Top || r.Right < r.Left)
        return;
    // Widened before multiplying: a full sheet of 1048576 rows by 16384 columns has 17179869184
    // cells, too many for 32 bits.
    const int64_t count = (static_cast<int64_t>(r.Bottom) - r.Top + 1) * (static_cast<int64_t>(r.Right) - r.Left + 1);
    if (count <= 1)
        return;
    // The first cell exists already, so only the others count: B2:C5 has 8 cells and uses up 7.
    // With nothing spread yet, a range of 131073 cells still just fits.
    if (count - 1 > MaxExpandedCells - expandedCells_) {
        ReportInvalidValue(u"The formula of " + TCellAddress::EncodeA1(row + 1, col + 1, false, false) + u" spans " +
                               TCellAddress::EncodeA1(r.Bottom + 1, r.Right + 1, false, false) +
                               u" too: more cells than a workbook may spread formulas over; only its first cell holds it.",
                           fileName_);
        return;
    }
    const TCell entry = cells.GetCell(row, col);
    // A virtual read holds the formula until the next cell arrives.
    IVirtualReader* reader = cells.GetVirtualReader();
    const TCell anchor = entry.IsNil() && reader ? reader->PendingCell(row, col) : entry;
    const auto* master = dynamic_cast<const TFormulaRecord*>(anchor.GetRecord());
    // No formula record at the first cell means the caller did not add it before calling.
    if (!master)
        RaiseZuraVezError(ZvErr::InternalError);
    expandedCells_ += count - 1;
    if (entry.IsNil()) {
        // The formula goes to the events: the range's other cells become
        // formula cells as they arrive with their values.
        const auto index = static_cast<uint32_t>(virtualRanges_.size());
        // The tokens are cloned because the range must outlast the formula cell. Columns and the
        // heap refer to the range by index, which stays valid while the list grows.
        virtualRanges_.push_back({r, master->GetTokens().Clone(), master->Options, master->GetAssignToName()});
        for (int32_t c = r.Left; c <= r.Right; ++c)
            virtualByColumn_[c].push_back(index);
        virtualEnds_.emplace_back(r.Bottom, index);
        // With std::greater the range that ends first is at the front, which lets
        // CloseVirtualRanges stop at the first one still open.
        std::push_heap(virtualEnds_.begin(), virtualEnds_.end(), std::greater<>());
        return;
    }
    expandedAny_ = true;
    for (int32_t rr = r.Top; rr <= r.Bottom; ++rr)
        for (int32_t cc = r.Left; cc <= r.Right; ++cc) {
            if (rr == row && cc == col)
                continue;
            TRecordPtr<TFormulaRecord> follower =
                NewRecord(rr, cc, master->GetTokens().Clone(), master->Options, book_);
            follower->SetAssignToName(master->GetAssignToName());
            cells.AddCell(TCell::Create(cc, xf, TRecordPtr<TBaseRowColRecord>(follower.release())), rr);
        }
}

// Builds the follower for a value that falls in an open range and answers false when none covers
// the cell. Where ranges overlap, the one registered first takes the value.
bool TXlsxSheetFormulas::TakeValueIntoVirtualRange(TCellList& cells, int32_t row, int32_t col, int32_t xf,
                                                    std::u16string_view value, int32_t type, bool dates1904)
{
    CloseVirtualRanges(row);
    const auto found = virtualByColumn_.find(col);
    if (found == virtualByColumn_.end())
        return false;
    // The closed ones go, so that a column's list holds the ranges over the
    // row alone.
    std::erase_if(found->second, [this](uint32_t index) { return !virtualRanges_[index].Tokens; });
    for (const uint32_t index : found->second) {
        const TVirtualRange& v = virtualRanges_[index];
        const TXlsCellRange& r = v.Range;
        // Only the top edge and the first cell need testing: the column list vouches for the
        // column, and ranges ending above this row are closed already. For B2:C3, the cells C2, B3
        // and C3 pass and B2 does not.
        if (row < r.Top || (row == r.Top && col == r.Left))
            continue;
        TRecordPtr<TFormulaRecord> cell = NewRecord(row, col, v.Tokens->Clone(), v.Options, book_);
        cell->SetAssignToName(v.AssignToName);
        SetResult(*cell, value, true, type, dates1904, row, col);
        cells.AddCell(TCell::Create(col, xf, TRecordPtr<TBaseRowColRecord>(cell.release())), row);
        return true;
    }
    return false;
}

// Closes the ranges that end above row. A closed range loses its tokens but keeps its slot, since
// removing it would shift the indexes held by the columns and the heap; the lists are emptied only
// when no range is left open.
void TXlsxSheetFormulas::CloseVirtualRanges(int32_t row)
{
    while (!virtualEnds_.empty() && virtualEnds_.front().first < row) {
        virtualRanges_[virtualEnds_.front().second].Tokens.reset();
        std::pop_heap(virtualEnds_.begin(), virtualEnds_.end(), std::greater<>());
        virtualEnds_.pop_back();
    }
    if (virtualEnds_.empty()) {
        virtualRanges_.clear();
        virtualByColumn_.clear();
    }
}

// Answers true when the value has become a follower's result; on false nothing has been stored and
// the value is still the caller's to place.
bool TXlsxSheetFormulas::TakeValueOverFollower(TCellList& cells, int32_t row, int32_t col, int32_t xf,
                                               std::u16string_view value, int32_t type, bool dates1904)
{
    // A shared-string or inline value is no formula result: it replaces the
    // follower as any cell does.
    if (type == 's' || type == 'i')
        return false;
    if (!virtualEnds_.empty())
        return TakeValueIntoVirtualRange(cells, row, col, xf, value, type, dates1904);
    if (!expandedAny_)
        return false;
    auto* record = dynamic_cast<TFormulaRecord*>(cells.GetCell(row, col).GetRecord());
    if (!record || record->GetTokens().Count() != 1)
        return false;
    const TBaseParsedToken* token = record->GetTokens().GetToken(0);
    int32_t masterRow = -1, masterCol = -1;
    if (const auto* exp = dynamic_cast<const TExp_Token*>(token)) {
        masterRow = exp->Row;
        masterCol = exp->Col;
    } else if (const auto* table = dynamic_cast<const TTableToken*>(token)) {
        masterRow = table->Row;
        masterCol = table->Col;
    }
    // The row is still -1 when the single token is no pointer, as in an ordinary formula. A
    // pointer to its own cell marks the first cell of the range, which is not a follower.
    if (masterRow < 0 || (masterRow == row && masterCol == col))
        return false;
    SetResult(*record, value, true, type, dates1904, row, col);
    // The cell's own format replaces the one ExpandLast copied from the first cell.
    cells.SetCellXF(row, col, xf);
    return true;
}

} // namespace zv
