#include "formulas/Biff8FormulaReader.h"

#include <algorithm>
#include <array>
#include <vector>

#include "core/ByteReader.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FunctionCache.h"
#include "formulas/WorkbookNames.h"
#include "platform/Exception.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// A formula that cannot be read as a whole; turned into XlsErr 8 (or an
// empty list in recovery mode) at the top.
struct TUnreadableFormula {
    int32_t Ptg;
    // A fixed-count call of a function the table does not know: its
    // argument count cannot be known, so the cell keeps only its result.
    bool CountUnknown = false;
};

// Byte position to token index of the ptgs read, for the jump targets.
class TTokenOffset {
public:
    TTokenOffset(size_t offset, size_t cce) : offset_(offset), indexes_(cce + 1, -1) {}
    void Add(size_t position, int32_t index) { indexes_[position - offset_] = index; }
    int32_t GetTokenIndex(int64_t position) const
    {
        const int64_t i = position - static_cast<int64_t>(offset_);
        if (i < 0 || i >= static_cast<int64_t>(indexes_.size()) || indexes_[static_cast<size_t>(i)] < 0)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        return indexes_[static_cast<size_t>(i)];
    }
private:
    size_t offset_;
    std::vector<int32_t> indexes_;
};

// The tokens as read. A token taken out (the name of a resolved "_xlfn."
// call) leaves an empty slot, so that the indexes kept while reading hold;
// the slots go in one pass at the end.
class TReadTokens {
public:
    int32_t Add(TTokenPtr token)
    {
        tokens_.push_back(std::move(token));
        return Count() - 1;
    }
    int32_t Count() const { return static_cast<int32_t>(tokens_.size()); }
    // Nil for a slot whose token was taken out.
    TBaseParsedToken* GetToken(int32_t index) const { return tokens_[Checked(index)].get(); }
    void Remove(int32_t index)
    {
        tokens_[Checked(index)].reset();
        ++removed_;
    }
    // The index the token at index has once the empty slots before it are
    // gone (for an empty slot: the next token's).
    int32_t FinalIndex(int32_t index) const
    {
        return removed_ == 0 ? index : index - removedBefore_[static_cast<size_t>(index)];
    }
    // Counts the empty slots before each index; after the last token is read.
    void Close()
    {
        if (removed_ == 0)
            return;
        removedBefore_.assign(tokens_.size() + 1, 0);
        int32_t gone = 0;
        for (size_t i = 0; i < tokens_.size(); ++i) {
            removedBefore_[i] = gone;
            if (!tokens_[i])
                ++gone;
        }
        removedBefore_[tokens_.size()] = gone;
    }
    void MoveTo(TParsedTokenListBuilder& b)
    {
        for (TTokenPtr& token : tokens_)
            if (token)
                b.Add(std::move(token));
        tokens_.clear();
    }

private:
    size_t Checked(int32_t index) const
    {
        if (index < 0 || index >= Count())
            RaiseIndexOutOfBounds();
        return static_cast<size_t>(index);
    }

    std::vector<TTokenPtr> tokens_;
    std::vector<int32_t> removedBefore_;
    int32_t removed_ = 0;
};

// A string of a tStr: 8-bit count, option byte, optional rich and phonetic
// blocks, the characters.
std::u16string ReadShortString(TByteReader& r)
{
    const size_t count = r.ReadU8();
    const uint8_t options = r.ReadU8();
    size_t runs = 0, phonetic = 0;
    if (options & 0x08)
        runs = r.ReadU16();
    if (options & 0x04)
        phonetic = r.ReadU32();
    std::u16string text = r.ReadBiffChars(count, (options & 0x01) != 0);
    r.Skip(r.CheckCount(runs, 4) * 4);
    r.Skip(r.CheckCount(phonetic, 1));
    return text;
}

// A string of an array constant: 16-bit count, option byte, characters.
std::u16string ReadLongString(TByteReader& r)
{
    const size_t count = r.ReadU16();
    const uint8_t options = r.ReadU8();
    return r.ReadBiffChars(r.CheckCount(count, (options & 0x01) ? 2 : 1), (options & 0x01) != 0);
}

class TBiff8Reader {
public:
    TBiff8Reader(const TFormulaConvertBiff8ToInternal& settings, const IFormulaNameList* names, TByteSpan data,
                 size_t offset, size_t cce)
        : s_(settings), names_(names), data_(data), offset_(offset), cce_(cce), offsets_(offset, cce)
    {
    }

    size_t ExtraEnd() const { return x_; }

    void Read(TParsedTokenListBuilder& out)
    {
        const size_t end = offset_ + cce_;
        if (end > data_.size())
            throw TUnreadableFormula{0};
        x_ = end;
        TReadTokens b;
        size_t p = offset_;
        while (p < end) {
            offsets_.Add(p, b.Count());
            p = ReadPtg(b, p) + 1;
        }
        if (p != end)  // the last ptg's operands ran past the formula
            throw TUnreadableFormula{0};
        offsets_.Add(end, b.Count());
        b.Close();
        ResolveTokenOffsets(b);
        b.MoveTo(out);
    }

    bool HasSubtotal = false;
    bool HasAggregate = false;
    // Functions the table lists with a variable count that were called in
    // the fixed-count form, read with their least count.
    int32_t FixedCallsOfVariableFunctions = 0;

private:
    uint8_t U8(size_t at) const { return TByteReader(data_).U8At(at); }
    uint16_t U16(size_t at) const { return TByteReader(data_).U16At(at); }

    int32_t PlainRow(uint16_t v) const { return v == 0xFFFF ? MaxRow() : v; }
    int32_t PlainCol(uint16_t field) const { return (field & 0xFF) == 0xFF ? MaxColumn() : (field & 0xFF); }
    static bool RowAbs(uint16_t colField) { return (colField & 0x8000) == 0; }
    static bool ColAbs(uint16_t colField) { return (colField & 0x4000) == 0; }
    // Relative reading: a relative row is signed 16-bit, a relative column signed 8-bit.
    int32_t RelRow(uint16_t row, uint16_t colField) const
    {
        return RowAbs(colField) ? PlainRow(row) : static_cast<int16_t>(row);
    }
    int32_t RelCol(uint16_t colField) const
    {
        return ColAbs(colField) ? PlainCol(colField) : static_cast<int8_t>(colField & 0xFF);
    }

    void NoteExternSheet(uint16_t xti) const
    {
        // 0xFFFF is the format's own "no sheet"; with the references an
        // entry past them fails the formula, reported as such.
        if (names_ && !s_.References && xti != 0xFFFF)
            names_->NoteExternSheet(xti);
    }

    // True when a 3-D reference through the entry is to be read as a plain
    // one: the entry names exactly the current sheet of this workbook. An
    // entry outside the table raises XlsErr 31 there.
    bool IsOwnSheet(uint16_t externSheet) const
    {
        if (!s_.References)
            return false;
        const TExternSheetView entry = s_.References->ExternSheetAt(externSheet);
        return !entry.External && entry.FirstSheet == entry.LastSheet && entry.FirstSheet == s_.CurrentSheet;
    }
    // The plain ptg of a 3-D one, class bits kept: tRef3d and tArea3d are 22
    // above tRef and tArea, their error forms 18 above tRefErr and tAreaErr.
    static int32_t PlainId(int32_t id, int32_t base)
    {
        return id - (base == ptg::Ref3d || base == ptg::Area3d ? ptg::Ref3d - ptg::Ref : ptg::RefErr3d - ptg::RefErr);
    }

    // Reads the ptg at p; answers the position of its last byte.
    size_t ReadPtg(TReadTokens& b, size_t p)
    {
        const int32_t id = U8(p);
        const int32_t base = BaseTokenId(id);
        switch (base) {
        case ptg::Exp:
            b.Add(MakeToken<TExp_Token>(U16(p + 1), U16(p + 3)));
            return p + 4;
        case ptg::Tbl:
            if (s_.TableAsObject)
                b.Add(MakeToken<TTableObjToken>(U16(p + 1), U16(p + 3)));
            else
                b.Add(MakeToken<TTableToken>(U16(p + 1), U16(p + 3)));
            return p + 4;
        case ptg::Isect:
        case ptg::Union:
        case ptg::Range:
            b.Add(SharedToken(StaticOperatorToken(base)));
            return p;
        case ptg::Paren:
            b.Add(SharedToken(TParenToken::Instance()));
            return p;
        case ptg::MissArg:
            b.Add(SharedToken(MissingArgToken()));
            return p;
        case ptg::Str: {
            TByteReader r(data_);
            r.Seek(p + 1);
            b.Add(MakeToken<TStrDataToken>(ReadShortString(r)));
            return r.Position() - 1;
        }
        case ptg::Attr:
            return ReadAttr(b, p);
        case ptg::Err:
            b.Add(MakeToken<TErrDataToken>(U8(p + 1)));
            return p + 1;
        case ptg::Bool:
            b.Add(MakeToken<TBoolDataToken>(U8(p + 1) == 1));
            return p + 1;
        case ptg::Int:
            b.Add(MakeToken<TIntDataToken>(U16(p + 1)));
            return p + 2;
        case ptg::Num: {
            TByteReader r(data_);
            r.Seek(p + 1);
            b.Add(MakeToken<TNumDataToken>(r.ReadDouble()));
            return p + 8;
        }
        case ptg::Array:
            U8(p + 7);
            b.Add(SharedToken(ReadArrayConstant(id)));
            return p + 7;
        case ptg::Func:
            return ReadFunc(b, p, id);
        case ptg::FuncVar:
            return ReadFuncVar(b, p, id);
        case ptg::Name:
            U8(p + 4);
            b.Add(MakeToken<TNameToken>(id, U16(p + 1)));
            return p + 4;
        case ptg::Ref:
        case ptg::RefErr: {
            const uint16_t row = U16(p + 1), col = U16(p + 3);
            if (s_.RelativePlainRefs && base == ptg::Ref)
                b.Add(MakeToken<TRefNToken>(id + (ptg::RefN - ptg::Ref), RelRow(row, col), RelCol(col), RowAbs(col),
                                     ColAbs(col), 1));
            else
                b.Add(MakeToken<TRefToken>(id, PlainRow(row), PlainCol(col), RowAbs(col), ColAbs(col)));
            return p + 4;
        }
        case ptg::Area:
        case ptg::AreaErr: {
            const uint16_t r1 = U16(p + 1), r2 = U16(p + 3), c1 = U16(p + 5), c2 = U16(p + 7);
            if (s_.RelativePlainRefs && base == ptg::Area)
                b.Add(MakeToken<TAreaNToken>(id + (ptg::AreaN - ptg::Area), RelRow(r1, c1), RelCol(c1), RowAbs(c1),
                                      ColAbs(c1), RelRow(r2, c2), RelCol(c2), RowAbs(c2), ColAbs(c2), 1));
            else
                b.Add(MakeToken<TAreaToken>(id, PlainRow(r1), PlainCol(c1), RowAbs(c1), ColAbs(c1), PlainRow(r2),
                                     PlainCol(c2), RowAbs(c2), ColAbs(c2)));
            return p + 8;
        }
        case ptg::MemArea: {
            const int64_t endPos = static_cast<int64_t>(p) + 7 + U16(p + 5);
            b.Add(MakeToken<TMemAreaToken>(id, ReadMemAreaRanges(), Jump(endPos)));
            return p + 6;
        }
        case ptg::MemErr:
            b.Add(MakeToken<TMemErrToken>(id, U8(p + 1), Jump(static_cast<int64_t>(p) + 7 + U16(p + 5))));
            return p + 6;
        case ptg::MemNoMem:
            b.Add(MakeToken<TMemNoMemToken>(id, Jump(static_cast<int64_t>(p) + 7 + U16(p + 5))));
            return p + 6;
        case ptg::MemFunc:
            b.Add(MakeToken<TMemFuncToken>(id, Jump(static_cast<int64_t>(p) + 3 + U16(p + 1))));
            return p + 2;
        case ptg::MemAreaN:
            b.Add(MakeToken<TMemAreaNToken>(id, Jump(static_cast<int64_t>(p) + 3 + U16(p + 1))));
            return p + 2;
        case ptg::MemNoMemN:
            b.Add(MakeToken<TMemNoMemNToken>(id, Jump(static_cast<int64_t>(p) + 3 + U16(p + 1))));
            return p + 2;
        case ptg::RefN: {
            const uint16_t row = U16(p + 1), col = U16(p + 3);
            b.Add(MakeToken<TRefNToken>(id, RelRow(row, col), RelCol(col), RowAbs(col), ColAbs(col), 1));
            return p + 4;
        }
        case ptg::AreaN: {
            const uint16_t r1 = U16(p + 1), r2 = U16(p + 3), c1 = U16(p + 5), c2 = U16(p + 7);
            b.Add(MakeToken<TAreaNToken>(id, RelRow(r1, c1), RelCol(c1), RowAbs(c1), ColAbs(c1), RelRow(r2, c2), RelCol(c2),
                                  RowAbs(c2), ColAbs(c2), 1));
            return p + 8;
        }
        case ptg::NameX:
            U8(p + 6);
            NoteExternSheet(U16(p + 1));
            b.Add(MakeToken<TNameXToken>(id, U16(p + 1), U16(p + 3)));
            return p + 6;
        case ptg::Ref3d:
        case ptg::RefErr3d: {
            const uint16_t xti = U16(p + 1), row = U16(p + 3), col = U16(p + 5);
            NoteExternSheet(xti);
            if (IsOwnSheet(xti))
                b.Add(MakeToken<TRefToken>(PlainId(id, base), PlainRow(row), PlainCol(col), RowAbs(col), ColAbs(col)));
            else if (s_.RelativeRefs)
                b.Add(MakeToken<TRef3dNToken>(id, xti, RelRow(row, col), RelCol(col), RowAbs(col), ColAbs(col), 1));
            else
                b.Add(MakeToken<TRef3dToken>(id, xti, PlainRow(row), PlainCol(col), RowAbs(col), ColAbs(col)));
            return p + 6;
        }
        case ptg::Area3d:
        case ptg::AreaErr3d: {
            const uint16_t xti = U16(p + 1), r1 = U16(p + 3), r2 = U16(p + 5), c1 = U16(p + 7), c2 = U16(p + 9);
            NoteExternSheet(xti);
            if (IsOwnSheet(xti))
                b.Add(MakeToken<TAreaToken>(PlainId(id, base), PlainRow(r1), PlainCol(c1), RowAbs(c1), ColAbs(c1),
                                            PlainRow(r2), PlainCol(c2), RowAbs(c2), ColAbs(c2)));
            else if (s_.RelativeRefs)
                b.Add(MakeToken<TArea3dNToken>(id, xti, RelRow(r1, c1), RelCol(c1), RowAbs(c1), ColAbs(c1), RelRow(r2, c2),
                                        RelCol(c2), RowAbs(c2), ColAbs(c2), 1));
            else
                b.Add(MakeToken<TArea3dToken>(id, xti, PlainRow(r1), PlainCol(c1), RowAbs(c1), ColAbs(c1), PlainRow(r2),
                                       PlainCol(c2), RowAbs(c2), ColAbs(c2)));
            return p + 10;
        }
        case 0x18:
            // The extended ptgs (natural-language references, pivot names)
            // all take an id byte and four bytes. Kept as an operand this
            // system does not model: the workbook loads, and the formula's
            // text shows #N/A.
            U8(p + 5);
            b.Add(MakeToken<TUnsupportedToken>(0, id));
            return p + 5;
        default:
            if (base >= ptg::Add && base <= ptg::Percent && base != ptg::Isect && base != ptg::Union &&
                base != ptg::Range) {
                b.Add(GetOperatorToken(base));
                return p;
            }
            // 0x00, the extended ptg, tSheet, tEndSheet, unused ids.
            throw TUnreadableFormula{id};
        }
    }

    // Jump targets stay byte positions until the list is complete; kept as
    // 64-bit here so that a hostile offset cannot wrap.
    int32_t Jump(int64_t position)
    {
        if (position > static_cast<int64_t>(offset_ + cce_) + 1)
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        return static_cast<int32_t>(position);
    }

    size_t ReadAttr(TReadTokens& b, size_t p)
    {
        const uint8_t flags = U8(p + 1);
        const uint16_t data = U16(p + 2);
        if (flags & 0x10) {
            b.Add(SharedToken(TAttrSumToken::Instance()));
        } else if (flags & 0x40) {
            if (U8(p + 2) >= 7)  // no such whitespace kind
                throw TUnreadableFormula{ptg::Attr};
            b.Add(SharedToken(s_.FunctionCache->GetSpaceToken(U8(p + 2), U8(p + 3), (flags & 0x01) != 0)));
        } else if (flags & 0x01) {
            b.Add(SharedToken(TAttrVolatileToken::Instance()));
        } else if (flags & 0x02) {
            b.Add(MakeToken<TAttrOptIfToken>(Jump(static_cast<int64_t>(p) + 4 + data)));
        } else if (flags & 0x04) {
            const size_t n = static_cast<size_t>(data) + 1;
            std::vector<int32_t> table;
            table.reserve(n);
            for (size_t i = 0; i < n; ++i)
                table.push_back(Jump(static_cast<int64_t>(p) + 4 + U16(p + 4 + 2 * i)));
            b.Add(MakeToken<TAttrOptChooseToken>(std::move(table)));
            return p + 3 + 2 * n;
        } else if ((flags & 0x08) || flags == 0) {
            b.Add(MakeToken<TAttrGotoToken>(Jump(static_cast<int64_t>(p) + 5 + data)));
        }
        return p + 3;
    }

    TArrayDataToken* ReadArrayConstant(int32_t id)
    {
        TByteReader r(data_);
        r.Seek(x_);
        const int32_t cols = r.ReadU8() + 1;
        const int32_t rows = r.ReadU16() + 1;
        // Every item takes at least 4 bytes (an empty string): the size must
        // fit what is left before anything is allocated for it.
        r.CheckCount(static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols), 4);
        TFormulaValueArray2 values(rows, cols);
        for (int32_t row = 0; row < rows; ++row)
            for (int32_t col = 0; col < cols; ++col) {
                const uint8_t type = r.ReadU8();
                TSingleFormulaValue& v = values.At(row, col);
                switch (type) {
                case 0x00: r.Skip(8); break;
                case 0x01: v = TSingleFormulaValue::FromNumber(r.ReadDouble()); break;
                case 0x02: v = TSingleFormulaValue::FromString(ReadLongString(r)); break;
                case 0x04:
                    v = TSingleFormulaValue::FromBoolean(r.ReadU8() != 0);
                    r.Skip(7);
                    break;
                case 0x10: {
                    const uint8_t code = r.ReadU8();
                    r.Skip(7);
                    v = TSingleFormulaValue::FromError(IsErrorCode(code) ? static_cast<TZvFormulaErrorValue>(code)
                                                                         : TZvFormulaErrorValue::ErrNA);
                    break;
                }
                default: RaiseXlsAdapterError(XlsErr::UnsupportedFormulaToken, {static_cast<int32_t>(type)});
                }
            }
        x_ = r.Position();
        return s_.FunctionCache->AddArrayToken(MakeToken<TArrayDataToken>(id, std::move(values)));
    }

    std::vector<TMemRange> ReadMemAreaRanges()
    {
        TByteReader r(data_);
        r.Seek(x_);
        const size_t n = r.CheckCount(r.ReadU16(), 8);
        std::vector<TMemRange> ranges;
        ranges.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            TMemRange m;
            m.FirstRow = r.ReadU16();
            m.LastRow = r.ReadU16();
            m.FirstCol = r.ReadU16();
            m.LastCol = r.ReadU16();
            ranges.push_back(m);
        }
        x_ = r.Position();
        return ranges;
    }

    size_t ReadFunc(TReadTokens& b, size_t p, int32_t id)
    {
        const TCellFunctionData* data;
        if (!TryGetFunctionData(U16(p + 1), data))
            throw TUnreadableFormula{id, true};
        // Earlier versions wrote this form for functions that took a
        // variable count later on; the least count must be there to take.
        if (data->MinArgCount != data->MaxArgCount) {
            if (data->MinArgCount > 0 && OperandsStart(b, data->MinArgCount) < 0)
                throw TUnreadableFormula{id};
            ++FixedCallsOfVariableFunctions;
        }
        b.Add(GetFunctionToken(id, *data, data->MinArgCount, *s_.FunctionCache));
        return p + 2;
    }

    // Takes the tokens added since the last call into the operands not yet
    // taken by a later token.
    void TrackOperands(TReadTokens& b)
    {
        for (; tracked_ < b.Count(); ++tracked_) {
            const TBaseParsedToken* token = b.GetToken(tracked_);
            // A token ignored in calculation goes with the operand before it;
            // a slot taken out is no token.
            if (!token || token->IsIgnoreInCalc())
                continue;
            const auto args = static_cast<size_t>(std::max(token->ArgCount, 0));
            if (args > operands_.size()) {
                // Its walk would run out of tokens, and so would every walk over it.
                operands_.assign(1, -1);
                continue;
            }
            const int32_t start = args == 0 ? tracked_ : operands_[operands_.size() - args];
            operands_.resize(operands_.size() - args);
            operands_.push_back(start);
        }
    }

    // The index of the first token of the last count operands, as a token
    // list's walk back over them finds it; -1 when there are too few.
    int32_t OperandsStart(TReadTokens& b, int32_t count)
    {
        TrackOperands(b);
        if (count <= 0)
            return b.Count();
        if (static_cast<size_t>(count) > operands_.size())
            return -1;
        return operands_[operands_.size() - static_cast<size_t>(count)];
    }

    // The first token of the operand at place from the top (1: the last one)
    // leaves. Alone (with only ignored tokens after it) its operand goes;
    // otherwise the tokens from it on are walked again, as they now group
    // differently. The operands before it are not touched either way.
    void TokenLeaves(TReadTokens& b, size_t place)
    {
        const size_t at = operands_.size() - place;
        const int32_t index = operands_[at];
        const bool alone = OperandEndsAt(b, at);
        b.Remove(index);
        if (alone) {
            operands_.erase(operands_.begin() + static_cast<std::ptrdiff_t>(at));
            return;
        }
        operands_.resize(at);
        tracked_ = index + 1;
        TrackOperands(b);
    }

    // Whether the operand at place at of the list is its first token alone:
    // the tokens after it up to the next operand (or the end) are all
    // ignored ones.
    bool OperandEndsAt(TReadTokens& b, size_t at) const
    {
        const int32_t index = operands_[at];
        const TBaseParsedToken* token = b.GetToken(index);
        if (!token || token->IsIgnoreInCalc() || token->ArgCount > 0)
            return false;
        const int32_t next = at + 1 == operands_.size() ? b.Count() : operands_[at + 1];
        for (int32_t i = index + 1; i < next; ++i)
            if (const TBaseParsedToken* after = b.GetToken(i); after && !after->IsIgnoreInCalc())
                return false;
        return true;
    }

    size_t ReadFuncVar(TReadTokens& b, size_t p, int32_t id)
    {
        int32_t argCount = U8(p + 1) & 0x7F;
        const int32_t number = U16(p + 2);
        const TCellFunctionData* data;
        if (!TryGetFunctionData(number, data)) {
            data = &GetFunctionDataById(number);
        } else if (number == SubtotalFunctionId) {
            HasSubtotal = true;
        } else if (number == UserDefinedFunctionId) {
            if (argCount == 0)  // the name of the function is its first argument
                throw TUnreadableFormula{id};
            ResolveFutureFunction(b, data, argCount);
        }
        b.Add(GetFunctionToken(id, *data, argCount, *s_.FunctionCache));
        return p + 3;
    }

    // An add-in call whose name is "_xlfn." + a function of the table is a
    // call of that function.
    void ResolveFutureFunction(TReadTokens& b, const TCellFunctionData*& data, int32_t& argCount)
    {
        const int32_t first = OperandsStart(b, argCount);
        if (first < 0)
            throw TUnreadableFormula{ptg::FuncVar};
        auto* name = dynamic_cast<TNameToken*>(b.GetToken(first));
        if (!name || dynamic_cast<TNameXToken*>(name) || !names_)
            return;
        const int32_t index = name->NameIndex;
        if (index < 1 || index > names_->NameCount())
            return;
        const std::u16string text = names_->NameText(index - 1);
        constexpr std::u16string_view prefix = u"_xlfn.";
        if (text.size() <= prefix.size())
            return;
        for (size_t i = 0; i < prefix.size(); ++i) {
            char16_t c = text[i];
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
            if (c != prefix[i])
                return;
        }
        const TCellFunctionData* future = FindFunctionDataByName(std::u16string_view(text).substr(prefix.size()));
        if (!future)
            return;
        if (future->Id == AggregateFunctionId)
            HasAggregate = true;
        data = future;
        TokenLeaves(b, static_cast<size_t>(argCount));
        --argCount;
    }

    void ResolveTokenOffsets(TReadTokens& b)
    {
        for (int32_t i = b.Count() - 1; i >= 0; --i)
            if (TBaseParsedToken* token = b.GetToken(i))
                for (int32_t& target : token->JumpTargets())
                    target = b.FinalIndex(offsets_.GetTokenIndex(target));
    }

    const TFormulaConvertBiff8ToInternal& s_;
    const IFormulaNameList* names_;
    TByteSpan data_;
    size_t offset_;
    size_t cce_;
    size_t x_ = 0;
    TTokenOffset offsets_;
    // Where each operand not yet taken by a later token starts, the last one
    // last (-1: a walk over it runs out of tokens), for the tokens up to
    // tracked_. Kept as tokens come, so that finding a call's arguments does
    // not walk back over them: nested calls would make that quadratic.
    std::vector<int32_t> operands_;
    int32_t tracked_ = 0;
};

} // namespace

namespace {

// The call reads with the function's least count; the report says only
// that a formula of the file was repaired.
void ReportFixedCall(const std::u16string& fileName)
{
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(
            std::make_unique<TRecoveryInvalidFormulaTokens>(GetXlsMessage(XlsErr::InvalidFormula), fileName));
}

} // namespace

TBiff8ReadResult ConvertBiff8ToTokensEx(const TFormulaConvertBiff8ToInternal& settings, const IFormulaNameList* names,
                                        int32_t row, int32_t col, TByteSpan data, size_t offset, size_t cce)
{
    TBiff8ReadResult result;
    TParsedTokenListBuilder builder;
    TBiff8Reader reader(settings, names, data, offset, cce);
    int32_t failedPtg = 0;
    bool countUnknown = false;
    try {
        reader.Read(builder);
        result.Tokens = builder.ToTokenList();
        result.HasSubtotal = reader.HasSubtotal;
        result.HasAggregate = reader.HasAggregate;
        result.End = reader.ExtraEnd();
        for (int32_t i = 0; i < reader.FixedCallsOfVariableFunctions; ++i)
            ReportFixedCall(settings.FileName);
        return result;
    } catch (const TUnreadableFormula& e) {
        failedPtg = e.Ptg;
        countUnknown = e.CountUnknown && row >= 0;
    } catch (const EByteReadError&) {
        // An operand or extra data past the end of the bytes.
        failedPtg = 0;
    } catch (const ERangeError&) {
        failedPtg = 0;
    }
    builder.Clear();
    if (!settings.RecoveryMode && !countUnknown)
        RaiseXlsAdapterError(XlsErr::UnsupportedFormulaAt, {row + 1, col + 1, failedPtg});
    if (IsZuraVezTraceActive())
        TZuraVezErrorInfo::NotifyAndFree(
            std::make_unique<TRecoveryInvalidFormulaTokens>(GetXlsMessage(XlsErr::InvalidFormula), settings.FileName));
    result.Tokens = std::make_unique<TParsedTokenList>(std::vector<TTokenPtr>{});
    return result;
}

std::unique_ptr<TParsedTokenList> ConvertBiff8ToTokens(const TFormulaConvertBiff8ToInternal& settings,
                                                       const IFormulaNameList* names, int32_t row, int32_t col,
                                                       TByteSpan data, size_t offset, size_t cce)
{
    return ConvertBiff8ToTokensEx(settings, names, row, col, data, offset, cce).Tokens;
}

// --- Manipulator ---------------------------------------------------------------------

TBiff8ReadResult TTokenManipulator::CreateFromBiff8(const IFormulaNameList* names, int32_t row, int32_t col,
                                                    TByteSpan data, size_t offset, size_t cce, bool relativeRefs,
                                                    TFunctionCache& cache, bool recoveryMode,
                                                    std::u16string_view fileName)
{
    TFormulaConvertBiff8ToInternal settings;
    settings.RelativeRefs = relativeRefs;
    settings.FunctionCache = &cache;
    settings.RecoveryMode = recoveryMode;
    settings.FileName = fileName;
    return ConvertBiff8ToTokensEx(settings, names, row, col, data, offset, cce);
}

bool TTokenManipulator::HasExternRefs(const TParsedTokenList& tokens, bool includeNames)
{
    for (int32_t i = tokens.Count() - 1; i >= 0; --i) {
        const int32_t b = tokens.GetToken(i)->GetBaseId();
        if (b == ptg::NameX || b == ptg::Ref3d || b == ptg::Area3d || (includeNames && b == ptg::Name))
            return true;
    }
    return false;
}

bool IsLocalReference(const IWorkbookNames& references, int32_t externSheet)
{
    return !references.ExternSheetAt(externSheet).External;
}

bool TTokenManipulator::HasExternalBookRefs(const TParsedTokenList& tokens, const IWorkbookNames* references)
{
    if (!references)
        return false;
    for (int32_t i = tokens.Count() - 1; i >= 0; --i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        const int32_t b = token->GetBaseId();
        if (b != ptg::NameX && b != ptg::Ref3d && b != ptg::Area3d)
            continue;
        const TExternSheetView entry = references->ExternSheetAt(token->GetExternSheet());
        if (entry.External && !entry.AddIn)
            return true;
    }
    return false;
}

void TTokenManipulator::ConvertRelativeRefs(TParsedTokenList& tokens, int32_t baseRow, int32_t baseCol,
                                            int32_t gridKind)
{
    for (int32_t i = tokens.Count() - 1; i >= 0; --i) {
        const int32_t b = tokens.GetToken(i)->GetBaseId();
        if (b == ptg::RefN || b == ptg::AreaN) {
            auto* ref = static_cast<TBaseRefToken*>(tokens.GetToken(i));
            tokens.ReplaceToken(i, ref->CreateOffsetToken(baseRow, baseCol, gridKind));
        }
    }
}

void TTokenManipulator::OffsetRelativeRefs(TParsedTokenList& tokens, int32_t rowOffset, int32_t colOffset,
                                           int32_t gridKind)
{
    for (int32_t i = tokens.Count() - 1; i >= 0; --i) {
        const int32_t b = tokens.GetToken(i)->GetBaseId();
        if (b == ptg::RefN || b == ptg::AreaN || b == ptg::Ref3d || b == ptg::Area3d)
            static_cast<TBaseRefToken*>(tokens.GetToken(i))->OffsetInPlace(rowOffset, colOffset, gridKind);
    }
}

void TTokenManipulator::ScanFunctions(const TParsedTokenList& tokens, bool& hasSubtotal, bool& hasAggregate)
{
    hasSubtotal = hasAggregate = false;
    for (int32_t i = 0; i < tokens.Count(); ++i)
        if (const auto* f = dynamic_cast<const TBaseFunctionToken*>(tokens.GetToken(i))) {
            hasSubtotal |= f->Data->Id == SubtotalFunctionId;
            hasAggregate |= f->Data->Id == AggregateFunctionId;
        }
}

} // namespace zv
