/*
 * Turns a formula's tokens back into the text a user reads or a file stores. The tokens come in
 * postfix order: operands push their text on a stack, operators and functions pop theirs and push
 * the combined text, and the text on top at the end is the formula. An array token starts a nested
 * walk over the tokens of the ARRAY record. Whitespace tokens leave their text pending until the
 * next push, which clears it, so it must be read before then. Unsupported tokens raise an error,
 * while a missing cell list or workbook lookup mostly gives placeholder text.
 */
#include "formulas/FormulaToText.h"

#include <vector>

#include "core/CellAddress.h"
#include "core/DocumentProperties.h"
#include "core/FormulaSyntax.h"
#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/FormulaRecord.h"
#include "formulas/FunctionCache.h"
#include "formulas/TextHelpers.h"
#include "formulas/StructRefToken.h"
#include "formulas/UserDefinedFunctions.h"
#include "platform/Exception.h"

namespace zv {

namespace {

const std::u16string& SynText(int index) { return FormulaSyntaxString(index); }

// Partial texts; whitespace attributes wait in the pending texts for the
// next push, so they never outlive the token that follows them.
class TFormulaStack {
public:
    // The caller builds text from the pending spaces before this body clears them, so a case may
    // read them in the argument itself. Pop leaves them alone, so operands can be fetched first.
    void Push(std::u16string text)
    {
        items_.push_back(std::move(text));
        PendingSpace.clear();
        PendingOpenSpace.clear();
        PendingCloseSpace.clear();
    }
    // An empty stack (operators with too few operands): "Index out of bounds".
    std::u16string Pop()
    {
        if (items_.empty())
            RaiseIndexOutOfBounds();
        std::u16string top = std::move(items_.back());
        items_.pop_back();
        return top;
    }
    bool Empty() const { return items_.empty(); }

    std::u16string PendingSpace, PendingOpenSpace, PendingCloseSpace;

private:
    std::vector<std::u16string> items_;
};

// One walk over a token list for the formula cell (row_, col_). Options and settings are held by
// reference and must outlive the converter.
class TConverter {
public:
    // R1C1 text needs a cell list and is not used for the storage form, whatever the settings ask.
    TConverter(int32_t row, int32_t col, const IFormulaCellList* cells, const IFormulaGlobals* globals,
               const TFormulaTextOptions& options, const TFormulaDisplaySettings& settings, int depth)
        : row_(row), col_(col), cells_(cells), globals_(globals), o_(options), settings_(settings), depth_(depth),
          r1c1_(cells != nullptr && !options.StorageForm && IsStyleOne(settings.ReferenceStyle))
    {
    }

    // For the tokens A1, 2, Add the stack holds "A1", then "A1" and "2", then "A1+2", and the
    // result is "=A1+2". An empty list gives an empty text without the sign.
    std::u16string Convert(const TParsedTokenList& tokens)
    {
        std::u16string lead = SynText(3);
        TFormulaStack stack;
        for (int32_t i = 0; i < tokens.Count(); ++i)
            Append(*tokens.GetToken(i), stack, lead);
        if (o_.StorageForm || o_.NoSign)
            lead.clear();
        if (stack.Empty())
            return {};
        return lead + stack.Pop();
    }

private:
    void Append(const TBaseParsedToken& t, TFormulaStack& st, std::u16string& lead)
    {
        // This whitespace goes in front of an operand, but between the left operand and the sign
        // of a binary operator.
        const std::u16string s = st.PendingSpace;
        const int32_t base = t.GetBaseId();
        switch (base) {
        case ptg::Exp:
            // The nested walk has already put the sign inside the braces; the lead sign would
            // repeat it in front.
            st.Push(ArrayFormulaText(static_cast<const TExp_Token&>(t)));
            lead.clear();
            return;
        case ptg::Tbl:
            st.Push(DataTableText(static_cast<const TTableToken&>(t)));
            lead.clear();
            return;
        case ptg::Add: case ptg::Sub: case ptg::Mul: case ptg::Div: case ptg::Power: case ptg::Concat:
        case ptg::LT: case ptg::LE: case ptg::EQ: case ptg::GE: case ptg::GT: case ptg::NE: {
            std::u16string r = st.Pop();
            std::u16string l = st.Pop();
            // The syntax strings follow the order of the token ids except for a gap: Add to Power
            // give 22 to 26, 27 is the percent sign, so Concat moves on to 28, and LT to NE give
            // 29 to 34.
            const int op = base <= ptg::Concat ? 22 + (base - ptg::Add) + (base == ptg::Concat ? 1 : 0)
                                               : 29 + (base - ptg::LT);
            st.Push(l + s + SynText(op) + r);
            return;
        }
        case ptg::Isect:
        case ptg::Union:
        case ptg::Range: {
            std::u16string r = st.Pop();
            std::u16string l = st.Pop();
            st.Push(l + s + SynText(base == ptg::Isect ? 8 : base == ptg::Union ? 7 : 16) + r);
            return;
        }
        case ptg::UPlus: st.Push(s + SynText(22) + st.Pop()); return;
        case ptg::UMinus: st.Push(s + SynText(23) + st.Pop()); return;
        case ptg::Percent: {
            std::u16string x = st.Pop();
            st.Push(x + s + SynText(27));
            return;
        }
        case ptg::Paren: {
            std::u16string x = st.Pop();
            st.Push(st.PendingOpenSpace + SynText(11) + x + st.PendingCloseSpace + SynText(12));
            return;
        }
        // An omitted argument still needs its entry on the stack: IF(A1,,2) pops three texts, the
        // middle one empty or just whitespace.
        case ptg::MissArg: st.Push(s); return;
        case ptg::Str: st.Push(s + StringLiteral(static_cast<const TStrDataToken&>(t).Text)); return;
        case ptg::Attr: AttrText(t, st); return;
        case 0x1A: case 0x1B: case ptg::MemArea: case ptg::MemErr: case ptg::MemNoMem: case ptg::MemFunc:
        case ptg::MemAreaN: case ptg::MemNoMemN:
            // There is no push, so pending whitespace stays for the token that follows.
            return;
        case ptg::Err: st.Push(s + ErrorCodeToString(static_cast<const TErrDataToken&>(t).Code)); return;
        case ptg::Bool: st.Push(s + BoolToFormulaText(static_cast<const TBoolDataToken&>(t).Value)); return;
        case ptg::Int: st.Push(s + FloatToStrInvariant(static_cast<const TIntDataToken&>(t).Value)); return;
        case ptg::Num: st.Push(s + FloatToStrInvariant(static_cast<const TNumDataToken&>(t).Value)); return;
        case ptg::Array: st.Push(s + ArrayConstantText(static_cast<const TArrayDataToken&>(t))); return;
        case ptg::Func:
        case ptg::FuncVar: FunctionText(static_cast<const TBaseFunctionToken&>(t), st); return;
        case ptg::Name: st.Push(s + NameText(static_cast<const TNameToken&>(t).NameIndex)); return;
        case ptg::Ref:
        case ptg::RefN: st.Push(s + RefText(static_cast<const TRefToken&>(t))); return;
        case ptg::Area:
        case ptg::AreaN: st.Push(s + AreaText(static_cast<const TAreaToken&>(t), false)); return;
        case ptg::RefErr:
        case ptg::AreaErr: st.Push(s + ErrorCodeToString(TZvFormulaErrorValue::ErrRef)); return;
        case ptg::NameX: st.Push(s + NameXText(static_cast<const TNameXToken&>(t))); return;
        case ptg::Ref3d:
        case ptg::RefErr3d: st.Push(s + Ref3dText(static_cast<const TRef3dToken&>(t), base == ptg::RefErr3d)); return;
        case ptg::Area3d:
        case ptg::AreaErr3d:
            st.Push(s + Area3dText(static_cast<const TArea3dToken&>(t), base == ptg::AreaErr3d));
            return;
        case -1:
            if (const auto* sr = dynamic_cast<const TStructRefToken*>(&t)) {
                st.Push(s + StructRefText(*sr));
                return;
            }
            RaiseXlsAdapterError(XlsErr::UnsupportedFormulaToken, {t.GetId()});
        default:
            RaiseXlsAdapterError(XlsErr::UnsupportedFormulaToken, {t.GetId()});
        }
    }

    // Quotes inside the text are doubled: say "hi" becomes "say ""hi""". The limit counts the
    // characters before doubling, and a limit of 0 or less turns the test off.
    std::u16string StringLiteral(const std::u16string& text) const
    {
        std::u16string doubled;
        doubled.reserve(text.size() + 2);
        for (char16_t c : text) {
            doubled.push_back(c);
            if (c == u'"')
                doubled.push_back(c);
        }
        if (o_.StringLimit > 0 && static_cast<size_t>(o_.StringLimit) < text.size())
            RaiseZuraVezError(ZvErr::StringConstantTooLong, {doubled, u""});
        return u"\"" + doubled + u"\"";
    }

    void AttrText(const TBaseParsedToken& t, TFormulaStack& st)
    {
        // Runs are appended, so a line break of kind 1 followed by two spaces of kind 0 gives one
        // pending text of three characters. A kind outside 0 to 5 is dropped.
        if (const auto* space = dynamic_cast<const TAttrSpaceToken*>(&t)) {
            std::u16string* target = nullptr;
            char16_t c = u' ';
            switch (space->Kind) {
            case 0: target = &st.PendingSpace; break;
            case 1: target = &st.PendingSpace; c = u'\n'; break;
            case 2: target = &st.PendingOpenSpace; break;
            case 3: target = &st.PendingOpenSpace; c = u'\n'; break;
            case 4: target = &st.PendingCloseSpace; break;
            case 5: target = &st.PendingCloseSpace; c = u'\n'; break;
            default: return;
            }
            target->append(static_cast<size_t>(space->Count), c);
            return;
        }
        // A sum of one argument can be stored as an attribute instead of a function token; it is
        // written as an ordinary call. Other attributes change neither the stack nor the pending
        // texts.
        if (dynamic_cast<const TAttrSumToken*>(&t)) {
            std::u16string x = st.Pop();
            st.Push(st.PendingSpace + GetFunctionData(SumFunctionId).Name + SynText(11) + st.PendingOpenSpace + x +
                    st.PendingCloseSpace + SynText(12));
        }
    }

    void FunctionText(const TBaseFunctionToken& f, TFormulaStack& st)
    {
        const TCellFunctionData& data = f.GetFunctionData();
        int32_t count = f.ArgCount;
        std::u16string name;
        const bool udf = f.IsUserDefined();
        // The name of a user-defined function is its first operand, below the arguments, and
        // ArgCount includes it: 3 means a name and two arguments.
        if (udf)
            --count;
        else if (o_.StorageForm && data.OpenXmlPrefix)
            name = data.GetFuturePrefixedName();
        else
            name = data.Name;
        std::u16string head = st.PendingSpace + name;
        std::u16string open = st.PendingOpenSpace, close = st.PendingCloseSpace;
        std::u16string args;
        if (count > 0) {
            // The last argument is on top, so each text popped goes in front: "3", then "2,3",
            // then "1,2,3". Without arguments nothing may be popped, as the top would belong to
            // another operand.
            args = st.Pop();
            for (int32_t i = 1; i < count; ++i)
                args = st.Pop() + SynText(6) + args;
        }
        if (udf) {
            // The name lies under the arguments, so it can be taken only after them. If no
            // function is registered under it, the popped text itself is written.
            std::u16string popped = st.Pop();
            const TUserDefinedFunctionContainer* c =
                FindUserDefinedFunctionByInternalName(globals_ ? globals_->UserFunctions() : nullptr, popped);
            // The stored form keeps the name the file stores ("_xlfn." and all).
            head += c && !o_.StorageForm ? c->Function->Name : popped;
        }
        st.Push(head + SynText(11) + open + args + close + SynText(12));
    }

    // 1-based row and column.
    std::u16string CellReferenceText(int64_t row, int64_t col, bool rowAbs, bool colAbs) const
    {
        // The deleted input of a data table arrives as -1 + 1 = 0 and becomes #REF! here. The test
        // works on 64 bits and has to come before the narrowing casts.
        if (row < 1 || row > static_cast<int64_t>(MaxRow()) + 1 || col < 1 || col > static_cast<int64_t>(MaxColumn()) + 1)
            return ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
        const int32_t r = static_cast<int32_t>(row), c = static_cast<int32_t>(col);
        if (r1c1_)
            return TCellAddress::EncodeR1C1(r, c, row_, col_, rowAbs, colAbs);
        std::u16string text;
        if (colAbs)
            text += SynText(15);
        text += TCellAddress::EncodeColumn(c);
        if (rowAbs)
            text += SynText(15);
        text += IntToText(r);
        return text;
    }

    std::u16string RefText(const TRefToken& t) const
    {
        return CellReferenceText(static_cast<int64_t>(t.GetRow(row_)) + 1, static_cast<int64_t>(t.GetCol(col_)) + 1,
                                 t.RowAbs, t.ColAbs);
    }

    // One end of a range of whole rows or columns. v is 1-based and, unlike in CellReferenceText,
    // not tested against the grid.
    std::u16string LinePart(int64_t v, bool abs, bool isRow) const
    {
        if (r1c1_)
            return SynText(isRow ? 35 : 36) +
                   TCellAddress::EncodeR1C1Part(static_cast<int32_t>(v), isRow ? row_ : col_, abs);
        std::u16string text = abs ? SynText(15) : std::u16string();
        return text + (isRow ? IntToText(v) : TCellAddress::EncodeColumn(static_cast<int32_t>(v)));
    }

    std::u16string LineRange(int64_t a, int64_t b, bool absA, bool absB, bool isRow) const
    {
        // R1C1 style names a single row once, as R5, where A1 style needs 5:5. If just one end is
        // absolute, both are written even when they meet on the same line.
        if (r1c1_ && absA == absB && a == b)
            return LinePart(a, absA, isRow);
        return LinePart(a, absA, isRow) + SynText(16) + LinePart(b, absB, isRow);
    }

    std::u16string AreaText(const TAreaToken& t, bool error) const
    {
        if (error)
            return ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
        const int64_t r1 = static_cast<int64_t>(t.GetRow1(row_)) + 1, r2 = static_cast<int64_t>(t.GetRow2(row_)) + 1;
        const int64_t c1 = static_cast<int64_t>(t.GetCol1(col_)) + 1, c2 = static_cast<int64_t>(t.GetCol2(col_)) + 1;
        const int64_t lastRow = static_cast<int64_t>(MaxRow()) + 1, lastCol = static_cast<int64_t>(MaxColumn()) + 1;
        // An area over the full width is written as rows, such as 3:5. This test comes before the
        // one for columns, so an area covering the whole sheet is written as rows too.
        if (c1 == 1 && c2 == lastCol && r1 >= 1 && r2 <= lastRow)
            return LineRange(r1, r2, t.Row1Abs, t.Row2Abs, true);
        if (r1 == 1 && r2 == lastRow && c1 >= 1 && c2 <= lastCol)
            return LineRange(c1, c2, t.Col1Abs, t.Col2Abs, false);
        return CellReferenceText(r1, c1, t.Row1Abs, t.Col1Abs) + SynText(16) +
               CellReferenceText(r2, c2, t.Row2Abs, t.Col2Abs);
    }

    // The prefix with its "!", or a whole text when the reference cannot be written.
    bool SheetPrefix(int32_t externSheet, bool refError, std::u16string& prefix) const
    {
        // globals_ is used below without a null test, so callers rule that out first. On false the
        // error text is in prefix, and the caller returns it as the whole reference.
        if (externSheet == 0xFFFF || externSheet < 0) {
            prefix = ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
            return false;
        }
        // An error reference into no sheet at all is one #REF!, in both forms.
        if (refError && globals_->IsDeletedExternSheet(externSheet)) {
            prefix = ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
            return false;
        }
        prefix = globals_->GetSheetPrefix(externSheet, o_.StorageForm);
        return true;
    }

    std::u16string Ref3dText(const TRef3dToken& t, bool error) const
    {
        if (!globals_)
            return u" <Ref> ";
        std::u16string prefix;
        if (!SheetPrefix(t.ExternSheet, error, prefix))
            return prefix;
        // The sheet is still known although the cell is lost, which gives Sheet1!#REF!.
        if (error)
            return prefix + ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
        return prefix + RefText(t);
    }

    std::u16string Area3dText(const TArea3dToken& t, bool error) const
    {
        if (!globals_)
            return u" <Ref> ";
        std::u16string prefix;
        if (!SheetPrefix(t.ExternSheet, false, prefix))
            return prefix;
        return prefix + AreaText(t, error);
    }

    std::u16string NameText(int32_t nameIndex) const
    {
        if (!globals_)
            return u" <Name> ";
        // The token counts names from 1 and the lookup from 0, so index 1 asks for name 0.
        return globals_->GetNameText(nameIndex - 1, o_.StorageForm);
    }

    std::u16string NameXText(const TNameXToken& t) const
    {
        if (!globals_)
            return u" <Name> ";
        return globals_->GetNameXText(t.ExternSheet, t.NameIndex - 1, o_.StorageForm);
    }

    // A table of another book keeps that book in front, or it would read as
    // a table of this one.
    std::u16string StructRefText(const TStructRefToken& t) const
    {
        // Null when there are no globals or they offer no table lookup. A reference with an extern
        // sheet then keeps its prefix, as nothing shows that it belongs to this book.
        const auto* tables = dynamic_cast<const ITableLookup*>(globals_);
        std::u16string prefix;
        if (globals_ && t.ExternSheet >= 0 && !(tables && tables->IsOwnBookExternSheet(t.ExternSheet)))
            prefix = globals_->GetSheetPrefix(t.ExternSheet, o_.StorageForm);
        return prefix + t.GetText(o_.StorageForm, tables, settings_.TableCells);
    }

    // A constant of two rows reads {1,2;3,4}, with a comma between columns and a semicolon between
    // rows. An empty element adds no text but keeps its separator, so the others stay in position.
    std::u16string ArrayConstantText(const TArrayDataToken& t) const
    {
        std::u16string text = SynText(9);
        for (int32_t r = 0; r < t.Values.Rows(); ++r) {
            if (r > 0)
                text += SynText(13);
            for (int32_t c = 0; c < t.Values.Cols(); ++c) {
                if (c > 0)
                    text += SynText(14);
                const TSingleFormulaValue& v = t.Values.At(r, c);
                switch (v.Kind()) {
                case TFormulaValueType::Empty: break;
                case TFormulaValueType::Number: text += FloatToStrInvariant(v.AsNumber()); break;
                case TFormulaValueType::StringValue: text += StringLiteral(v.AsString()); break;
                case TFormulaValueType::Boolean: text += BoolToFormulaText(v.AsBoolean()); break;
                case TFormulaValueType::Error: text += ErrorCodeToString(v.AsError()); break;
                default: RaiseXlsAdapterError(XlsErr::UnsupportedFormulaToken, {t.GetId()});
                }
            }
        }
        return text + SynText(10);
    }

    std::u16string ArrayFormulaText(const TExp_Token& t) const
    {
        if (!cells_)
            return u" <Ref> ";
        // An array body that points at an array again would never end.
        if (depth_ > 0)
            RaiseXlsAdapterError(XlsErr::SharedFormulaNotFound);
        // The token names the cell by which the array is found, while the body is converted for
        // the formula's own cell. A record without tokens counts as not found.
        const TArrayRecord* array = cells_->FindArrayRecord(t.Row, t.Col);
        if (!array || !array->Tokens)
            RaiseXlsAdapterError(XlsErr::SharedFormulaNotFound);
        const TParsedTokenList& inner = *array->Tokens;
        TFormulaTextOptions innerOptions = o_;
        // The sign belongs inside the braces, as in {=SUM(A1:A3)}, even if the outer text asked
        // for none. For the storage form Convert drops it again and the text goes out without
        // braces.
        innerOptions.NoSign = false;
        TConverter c(row_, col_, cells_, globals_, innerOptions, settings_, depth_ + 1);
        std::u16string text = c.Convert(inner);
        if (o_.StorageForm)
            return text;
        return SynText(9) + text + SynText(10);
    }

    std::u16string DataTableText(const TTableToken& t) const
    {
        if (!cells_ || dynamic_cast<const TTableObjToken*>(&t))
            return u" <Table> ";
        const TTableRecord* table = cells_->GetTableRecord(t.Row, t.Col);
        if (!table)
            RaiseXlsAdapterError(XlsErr::SharedFormulaNotFound);
        auto input = [&](int32_t r, int32_t c) {
            // Relative to the first cell, written without "$".
            TConverter at(0, 0, cells_, globals_, o_, settings_, depth_);
            // r1c1_ serves as both absolute flags, so an input at row 1, column 1 reads R2C2 in
            // R1C1 style and B2 otherwise.
            return at.CellReferenceText(static_cast<int64_t>(r) + 1, static_cast<int64_t>(c) + 1, r1c1_, r1c1_);
        };
        std::u16string args;
        // The place of the separator tells which input is given: a column input reads ",B1", a row
        // input "B1," and two inputs "B1,B2".
        if (!table->IsRowInput() && !table->IsTwoInput())
            args = SynText(7) + input(table->Input1Row, table->Input1Col);
        else {
            args = input(table->Input1Row, table->Input1Col) + SynText(7);
            if (table->IsTwoInput())
                args += input(table->Input2Row, table->Input2Col);
        }
        return SynText(9) + SynText(3) + SynText(21) + SynText(11) + args + SynText(12) + SynText(10);
    }

    int32_t row_, col_;
    const IFormulaCellList* cells_;
    const IFormulaGlobals* globals_;
    const TFormulaTextOptions& o_;
    const TFormulaDisplaySettings& settings_;
    int depth_;
    bool r1c1_;
};

} // namespace

const TFormulaDisplaySettings& DefaultFormulaDisplaySettings()
{
    // Built on first use and kept until the program ends, so a converter may hold a reference to
    // it.
    static const TFormulaDisplaySettings settings;
    return settings;
}

std::u16string TFormulaConvertInternalToText::AsString(const TParsedTokenList& tokens, int32_t row, int32_t col,
                                                       const IFormulaCellList* cells, const IFormulaGlobals* globals,
                                                       const TFormulaDisplaySettings& settings)
{
    // The temporary options live until this full expression ends, which is long enough for the
    // converter that refers to them.
    return AsStringEx(tokens, row, col, cells, globals, TFormulaTextOptions{}, settings);
}

std::u16string TFormulaConvertInternalToText::AsStringEx(const TParsedTokenList& tokens, int32_t row, int32_t col,
                                                         const IFormulaCellList* cells, const IFormulaGlobals* globals,
                                                         const TFormulaTextOptions& options,
                                                         const TFormulaDisplaySettings& settings)
{
    return TConverter(row, col, cells, globals, options, settings, 0).Convert(tokens);
}

} // namespace zv
