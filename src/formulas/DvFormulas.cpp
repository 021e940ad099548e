/*
 * Turns data validation formulas from text into tokens and back, and rewrites the tokens when a
 * range edit, a sheet copy or new name indices change what they refer to. Text enters through
 * BuildDataValidation, which limits its length before parsing, and leaves through
 * DataValidationInfo, which prints it from the top-left cell of the entry's ranges. The rewriting
 * methods of a formula clone its token list, change the clone and return a new object, or nil when
 * they have nothing to rewrite. The new object shares the cache and the book but carries no BIFF8
 * bytes, as the old bytes would no longer match its tokens.
 */
#include "formulas/DvFormulas.h"

#include <algorithm>
#include <utility>

#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/Biff8FormulaReader.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "formulas/FunctionCache.h"
#include "formulas/ParsedTokens.h"
#include "formulas/TokenArranger.h"

namespace zv {

namespace {

constexpr XlsErr FirstFormulaTooLong = XlsErr::DvFirstFormulaTooLong;
constexpr XlsErr SecondFormulaTooLong = XlsErr::DvSecondFormulaTooLong;
// Counted in UTF-16 units and compared with >, so a text of 255 passes and one of 256 raises.
constexpr size_t MaxFormulaText = 255;
constexpr int32_t ListKind = 3;
// Wanted operand classes of the parser.
constexpr int32_t ValueClass = 0;
constexpr int32_t ReferenceClass = 1;

// Needs a book in the context, as it is dereferenced unchecked. The formula keeps that book, since
// the sheet and name numbers in its tokens have a meaning there alone.
std::shared_ptr<const TDvFormula> ParseFormula(const std::u16string& text, const TDvParseContext& context,
                                               int32_t wantedClass, bool loading, bool lenient)
{
    // Either flag turns strict parsing off; loading also puts the parser in its file load mode
    // below, which lenient does not.
    auto parser = TFormulaConvertTextToInternal::CreateForSheetName(
        context.Book.get(), context.SheetIndex, text, !(loading || lenient), true, false, u"", wantedClass, false);
    if (loading)
        parser->SetFileLoadMode(nullptr);
    if (context.HasBase)
        parser->SetStartCell(context.BaseRow, context.BaseCol);
    if (context.TableCells)
        parser->SetTableCells(context.TableCells);
    parser->SetExternalBooksByName();
    parser->Parse();
    return std::make_shared<TDvTokenFormula>(parser->ExtractTokens(), context.Book->SharedCache(),
                                             std::vector<uint8_t>{}, context.Book);
}

// The length a validation's formula is limited by: for an explicit list
// the list's own characters, not its "=" and quotes.
size_t LimitedLength(std::u16string_view text, bool explicitList)
{
    if (!explicitList)
        return text.size();
    // The text ="a,b" has 6 characters: without the equals sign 5 are left, without the quotes 3,
    // and 3 is what counts.
    if (!text.empty() && text.front() == u'=')
        text.remove_prefix(1);
    // The size test keeps a lone quote from passing as both the opening and the closing one, where
    // size() - 2 would wrap around.
    if (text.size() >= 2 && text.front() == u'"' && text.back() == u'"')
        text = text.substr(1, text.size() - 2);
    return text.size();
}

// Every N form (offsets from the cell that holds it) as the plain
// reference it reads at the cell.
void MakePlainAt(TParsedTokenList& tokens, int32_t row, int32_t col)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const auto* ref = dynamic_cast<const TBaseRefToken*>(tokens.GetToken(i));
        if (!ref || !ref->IsNToken())
            continue;
        // An absolute part already holds its row or column; a relative one is resolved from its
        // offset at the given cell.
        const auto r = [&](int32_t v, bool abs) { return abs ? v : ref->ResolveRow(v, false, row, 0); };
        const auto c = [&](int32_t v, bool abs) { return abs ? v : ref->ResolveCol(v, false, col, 0); };
        const int32_t base = BaseTokenId(ref->Id);
        // RefN and AreaN have ids of their own, both the same distance from Ref and Area, so one
        // subtraction serves both. A 3D N form shares its id with the plain 3D token and differs
        // in class alone, so its id stays.
        const int32_t id = base == ptg::RefN || base == ptg::AreaN ? ref->Id - (ptg::RefN - ptg::Ref) : ref->Id;
        // The 3D classes are tested before the plain ones: rebuilt as a TAreaToken or TRefToken, a
        // 3D reference would lose its ExternSheet. The new token is complete before ReplaceToken
        // runs, so ref is still valid while its fields are read, and it must not be used
        // afterwards.
        if (const auto* a = dynamic_cast<const TArea3dToken*>(ref))
            tokens.ReplaceToken(i, MakeToken<TArea3dToken>(id, a->ExternSheet, r(a->Row1, a->Row1Abs), c(a->Col1, a->Col1Abs),
                                                            a->Row1Abs, a->Col1Abs, r(a->Row2, a->Row2Abs),
                                                            c(a->Col2, a->Col2Abs), a->Row2Abs, a->Col2Abs));
        else if (const auto* a2 = dynamic_cast<const TAreaToken*>(ref))
            tokens.ReplaceToken(i, MakeToken<TAreaToken>(id, r(a2->Row1, a2->Row1Abs), c(a2->Col1, a2->Col1Abs), a2->Row1Abs,
                                                         a2->Col1Abs, r(a2->Row2, a2->Row2Abs), c(a2->Col2, a2->Col2Abs),
                                                         a2->Row2Abs, a2->Col2Abs));
        else if (const auto* r3 = dynamic_cast<const TRef3dToken*>(ref))
            tokens.ReplaceToken(i, MakeToken<TRef3dToken>(id, r3->ExternSheet, r(r3->Row, r3->RowAbs), c(r3->Col, r3->ColAbs),
                                                          r3->RowAbs, r3->ColAbs));
        else if (const auto* r2 = dynamic_cast<const TRefToken*>(ref))
            tokens.ReplaceToken(i, MakeToken<TRefToken>(id, r(r2->Row, r2->RowAbs), c(r2->Col, r2->ColAbs), r2->RowAbs,
                                                        r2->ColAbs));
    }
}

// Plain references as the parser writes those of a validation: offsets
// from the cell where a part is relative, 3D ones always in N form.
void MakeRelativeTo(TParsedTokenList& tokens, int32_t row, int32_t col)
{
    constexpr int32_t Grid = 2;
    constexpr int32_t ToN = ptg::RefN - ptg::Ref;
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const auto* ref = dynamic_cast<const TBaseRefToken*>(tokens.GetToken(i));
        // N forms already hold offsets and would have the cell subtracted a second time; error
        // references have no cell to follow.
        if (!ref || ref->IsNToken() || ref->IsRefError())
            continue;
        // For a cell in row 5, a relative row 7 becomes 2 and a relative row 3 becomes -2, while
        // an absolute row 7 stays 7.
        const auto r = [&](int32_t v, bool abs) { return abs ? v : v - row; };
        const auto c = [&](int32_t v, bool abs) { return abs ? v : v - col; };
        if (const auto* a = dynamic_cast<const TArea3dToken*>(ref)) {
            tokens.ReplaceToken(i, MakeToken<TArea3dNToken>(a->Id, a->ExternSheet, r(a->Row1, a->Row1Abs), c(a->Col1, a->Col1Abs),
                                                            a->Row1Abs, a->Col1Abs, r(a->Row2, a->Row2Abs),
                                                            c(a->Col2, a->Col2Abs), a->Row2Abs, a->Col2Abs, Grid));
        } else if (const auto* a2 = dynamic_cast<const TAreaToken*>(ref)) {
            // An area absolute in all four parts has no offset to hold, so it stays plain;
            // IsRelativeForm accepts it for the same reason.
            if (a2->Row1Abs && a2->Col1Abs && a2->Row2Abs && a2->Col2Abs)
                continue;
            tokens.ReplaceToken(i, MakeToken<TAreaNToken>(a2->Id + ToN, r(a2->Row1, a2->Row1Abs), c(a2->Col1, a2->Col1Abs),
                                                          a2->Row1Abs, a2->Col1Abs, r(a2->Row2, a2->Row2Abs),
                                                          c(a2->Col2, a2->Col2Abs), a2->Row2Abs, a2->Col2Abs, Grid));
        } else if (const auto* r3 = dynamic_cast<const TRef3dToken*>(ref)) {
            tokens.ReplaceToken(i, MakeToken<TRef3dNToken>(r3->Id, r3->ExternSheet, r(r3->Row, r3->RowAbs),
                                                           c(r3->Col, r3->ColAbs), r3->RowAbs, r3->ColAbs, Grid));
        } else if (const auto* r2 = dynamic_cast<const TRefToken*>(ref)) {
            if (r2->RowAbs && r2->ColAbs)
                continue;
            tokens.ReplaceToken(i, MakeToken<TRefNToken>(r2->Id + ToN, r(r2->Row, r2->RowAbs), c(r2->Col, r2->ColAbs),
                                                         r2->RowAbs, r2->ColAbs, Grid));
        }
    }
}

// The extended ptgs hold references in a form this system keeps unread.
constexpr int32_t DvExtendedPtg = 0x18;

// Compares sheets, not cells, so true means that the edit may concern the formula, not that a
// reference will move. Tokens other than references do not count.
bool Reaches(const TParsedTokenList& tokens, const TArrangeScope& scope)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const auto* ref = dynamic_cast<const TBaseRefToken*>(tokens.GetToken(i));
        if (!ref)
            continue;
        const int32_t externSheet = ref->GetExternSheet();
        // A negative extern sheet means that the reference names no sheet and so belongs to the
        // formula's own. Without a callback in the scope, no named sheet counts as edited.
        if (externSheet < 0 ? scope.OnEditedSheet : scope.IsEditedExternSheet && scope.IsEditedExternSheet(externSheet))
            return true;
    }
    return false;
}

} // namespace

// Works on plain cell positions between two changes of form. Take a plain relative row 10 written
// for base row 4, with the formula read at row 6: it is shifted to 12. If the edit moves it to 14
// and the cell to row 8, the result holds the offset 6, the same distance as at the start.
std::shared_ptr<const TDvTokenFormula> TDvTokenFormula::Arranged(int32_t baseRow, int32_t baseCol, int32_t row,
                                                                 int32_t col, int32_t newRow, int32_t newCol,
                                                                 const TRangeEdit* edit,
                                                                 const TArrangeScope& scope) const
{
    if (!Reaches(*tokens_, scope))
        return nullptr;
    std::unique_ptr<TParsedTokenList> tokens = tokens_->Clone();
    // Must come before MakePlainAt: afterwards the former N forms are plain too, and this shift
    // would move them although they were already resolved at (row, col).
    OffsetRelativeReferences(*tokens, row - baseRow, col - baseCol);
    MakePlainAt(*tokens, row, col);
    // With no edit the references keep their cells and are just expressed anew from (newRow,
    // newCol).
    if (edit)
        ArrangeTokens(*tokens, *edit, scope);
    // Measured from the cell's new position, because the edit has already moved the references to
    // theirs.
    MakeRelativeTo(*tokens, newRow, newCol);
    return std::make_shared<TDvTokenFormula>(std::move(tokens), cache_, std::vector<uint8_t>{}, book_);
}

void WidenToCell(TExcelRange& area, int32_t row, int32_t col)
{
    // The bounds of an empty area are no real cells and could distort the minimum and maximum, so
    // the first cell sets all four.
    if (area.IsEmpty()) {
        area = TExcelRange(row, row, col, col);
        return;
    }
    area.FirstRow = std::min(area.FirstRow, row);
    area.LastRow = std::max(area.LastRow, row);
    area.FirstCol = std::min(area.FirstCol, col);
    area.LastCol = std::max(area.LastCol, col);
}

// Widens area to one box around the cells found, so it may also cover cells between them that no
// reference names. When it returns false, area may already have grown by earlier tokens.
bool TDvTokenFormula::AddEditReach(int32_t baseRow, int32_t baseCol, const TArrangeScope& scope, TExcelRange& area) const
{
    const auto add = [&area](int32_t row, int32_t col) { WidenToCell(area, row, col); };
    // Arranged gives nil by the same test, so such a formula adds nothing to the area.
    if (!Reaches(*tokens_, scope))
        return true;
    // The N forms read as MakePlainAt makes them plain at the base cell,
    // without copying the tokens.
    for (int32_t i = 0; i < tokens_->Count(); ++i) {
        const TBaseParsedToken* token = tokens_->GetToken(i);
        if (const auto* u = dynamic_cast<const TUnsupportedToken*>(token); u && BaseTokenId(u->Id) == DvExtendedPtg)
            return false;
        if (const auto* ref = dynamic_cast<const TBaseRefToken*>(token)) {
            const int32_t externSheet = ref->GetExternSheet();
            const bool named = externSheet < 0 ? scope.OnEditedSheet
                                               : scope.IsEditedExternSheet && scope.IsEditedExternSheet(externSheet);
            if (!named || ref->IsRefError())
                continue;
            const bool n = ref->IsNToken();
            // Plain references are taken as stored, since they are written for the base cell; just
            // the relative parts of N forms need resolving there.
            const auto r = [&](int32_t v, bool abs) { return !n || abs ? v : ref->ResolveRow(v, false, baseRow, 0); };
            const auto c = [&](int32_t v, bool abs) { return !n || abs ? v : ref->ResolveCol(v, false, baseCol, 0); };
            if (const auto* a = dynamic_cast<const TAreaToken*>(ref)) {
                // Two opposite corners are enough, as WidenToCell takes the minimum and maximum of
                // rows and columns separately.
                add(r(a->Row1, a->Row1Abs), c(a->Col1, a->Col1Abs));
                add(r(a->Row2, a->Row2Abs), c(a->Col2, a->Col2Abs));
            } else if (const auto* rt = dynamic_cast<const TRefToken*>(ref)) {
                add(r(rt->Row, rt->RowAbs), c(rt->Col, rt->ColAbs));
            }
        } else if (const auto* exp = dynamic_cast<const TExp_Token*>(token); exp && scope.OnEditedSheet) {
            // These tokens hold a cell without a sheet, so they matter when the edit is on the
            // formula's own sheet.
            add(exp->Row, exp->Col);
        } else if (const auto* table = dynamic_cast<const TTableToken*>(token); table && scope.OnEditedSheet) {
            add(table->Row, table->Col);
        }
    }
    return true;
}

// Follows the skips of MakeRelativeTo: N forms, error references and wholly absolute references
// without a sheet pass. The two must change together.
bool TDvTokenFormula::IsRelativeForm() const
{
    for (int32_t i = 0; i < tokens_->Count(); ++i) {
        const auto* ref = dynamic_cast<const TBaseRefToken*>(tokens_->GetToken(i));
        if (!ref || ref->IsNToken() || ref->IsRefError())
            continue;
        // A plain 3D reference is made an N form; a plain one with a
        // relative part holds its cell, not an offset.
        if (ref->GetExternSheet() >= 0)
            return false;
        if (const auto* a = dynamic_cast<const TAreaToken*>(ref)) {
            if (!(a->Row1Abs && a->Col1Abs && a->Row2Abs && a->Col2Abs))
                return false;
        } else if (const auto* r = dynamic_cast<const TRefToken*>(ref)) {
            if (!(r->RowAbs && r->ColAbs))
                return false;
        }
    }
    return true;
}

// The first pass asks map until one answer differs, so an unaffected formula is not cloned. Since
// map is asked again for the rewriting, it must answer the same each time for the same sheet.
std::shared_ptr<const TDvTokenFormula>
TDvTokenFormula::WithExternSheets(const std::function<int32_t(int32_t)>& map) const
{
    bool changes = false;
    for (int32_t i = 0; i < tokens_->Count() && !changes; ++i)
        if (const int32_t externSheet = tokens_->GetToken(i)->GetExternSheet(); externSheet >= 0)
            changes = map(externSheet) != externSheet;
    if (!changes)
        return nullptr;
    std::unique_ptr<TParsedTokenList> tokens = tokens_->Clone();
    ArrangeCopySheet(*tokens, map);
    return std::make_shared<TDvTokenFormula>(std::move(tokens), cache_, std::vector<uint8_t>{}, book_);
}

std::shared_ptr<const TDvTokenFormula> TDvTokenFormula::WithNames(const std::function<int32_t(int32_t)>& map) const
{
    // A TNameToken with another base id is passed over. The pointer is writable even when taken
    // from a const list, so NameIndex may be assigned through the clone's tokens but not through
    // those of tokens_.
    const auto nameOf = [](const TParsedTokenList& tokens, int32_t i) -> TNameToken* {
        auto* name = dynamic_cast<TNameToken*>(tokens.GetToken(i));
        return name && name->GetBaseId() == ptg::Name ? name : nullptr;
    };
    bool changes = false;
    for (int32_t i = 0; i < tokens_->Count() && !changes; ++i)
        if (const TNameToken* name = nameOf(*tokens_, i))
            changes = map(name->NameIndex) != name->NameIndex;
    if (!changes)
        return nullptr;
    std::unique_ptr<TParsedTokenList> tokens = tokens_->Clone();
    // Each token is mapped once from its old index, so a map that swaps 1 and 2 works without a
    // temporary number.
    for (int32_t i = 0; i < tokens->Count(); ++i)
        if (TNameToken* name = nameOf(*tokens, i))
            name->NameIndex = map(name->NameIndex);
    return std::make_shared<TDvTokenFormula>(std::move(tokens), cache_, std::vector<uint8_t>{}, book_);
}

void ForEachDvFormula(TDataValidationList& list,
                      const std::function<std::shared_ptr<const TDvTokenFormula>(const TDvTokenFormula&)>& change)
{
    for (int32_t i = 0; i < list.Count(); ++i) {
        const TDataValidation& entry = std::as_const(list).GetItem(i);
        // These copies own the formulas while change runs and until SetFormulas replaces the pair.
        // A missing formula, or one of another kind, fails the cast and is handed back as it was.
        std::shared_ptr<const TDvFormula> formulas[] = {entry.Formula1, entry.Formula2};
        for (std::shared_ptr<const TDvFormula>& formula : formulas)
            if (const auto* tokens = dynamic_cast<const TDvTokenFormula*>(formula.get()))
                if (auto changed = change(*tokens))
                    formula = std::move(changed);
        // Called for every entry, changed or not, with both formulas together.
        list.SetFormulas(i, std::move(formulas[0]), std::move(formulas[1]));
    }
}

TDvTokenFormula::TDvTokenFormula(std::unique_ptr<TParsedTokenList> tokens, std::shared_ptr<TFunctionCache> cache,
                                 std::vector<uint8_t> bytes, std::shared_ptr<TFormulaBook> book)
    : cache_(std::move(cache)), tokens_(std::move(tokens)), bytes_(std::move(bytes)), book_(std::move(book))
{
    // The other methods dereference tokens_ unchecked, so a missing list becomes an empty one.
    if (!tokens_)
        tokens_ = std::make_unique<TParsedTokenList>();
}

bool TDvTokenFormula::SameFormula(const TDvFormula& other) const
{
    // The stored bytes play no part: a formula read from a file equals a rewritten one with the
    // same tokens.
    const auto* o = dynamic_cast<const TDvTokenFormula*>(&other);
    // Sheet and name references are numbers of the book the formula was
    // read or parsed against: only formulas of one book compare them.
    return o && tokens_->SameTokens(o->tokens_.get()) &&
           (book_ == o->book_ || !TTokenManipulator::HasExternRefs(*tokens_, true));
}

// Different formulas of equal length collide and are told apart by SameFormula. The book must stay
// out of the hash, as formulas of two books can be equal when they hold no sheet or name
// references.
size_t TDvTokenFormula::SameFormulaHash() const { return static_cast<size_t>(tokens_->Count()); }

bool TDvTokenFormula::HoldsReferences() const
{
    for (int32_t i = 0; i < tokens_->Count(); ++i)
        if (dynamic_cast<const TBaseRefToken*>(tokens_->GetToken(i)))
            return true;
    return false;
}

// Goes by the token kind with its operand class removed, so a 3D reference counts even if it names
// the validation's own sheet.
bool TDvTokenFormula::UsesOtherSheets() const
{
    for (int32_t i = 0; i < tokens_->Count(); ++i) {
        const int32_t base = BaseTokenId(tokens_->GetToken(i)->GetId());
        if (base == ptg::Ref3d || base == ptg::Area3d)
            return true;
    }
    return false;
}

// Wider than UsesOtherSheets: any token with an extern sheet counts, not just 3D references. When
// this is false, WithExternSheets returns nil.
bool TDvTokenFormula::NamesExternSheets() const
{
    for (int32_t i = 0; i < tokens_->Count(); ++i)
        if (tokens_->GetToken(i)->GetExternSheet() >= 0)
            return true;
    return false;
}

std::u16string DvFormulaText(const TDvFormula& formula, int32_t baseRow, int32_t baseCol,
                             const IFormulaGlobals* globals, const ITableCellText* tableCells)
{
    const auto* f = dynamic_cast<const TDvTokenFormula*>(&formula);
    if (!f)
        return {};
    try {
        // ConvertRelativeRefs rewrites the list it is given, so it gets a copy and the shared
        // formula stays as it is.
        std::unique_ptr<TParsedTokenList> tokens = f->Tokens().Clone();
        TTokenManipulator::ConvertRelativeRefs(*tokens, baseRow, baseCol, 1);
        TFormulaTextOptions options;
        options.NoSign = true;
        // The formula's own book goes before the globals, because the same sheet or name number
        // can mean something else in another book.
        const IFormulaGlobals* refs = f->Book() ? static_cast<const IFormulaGlobals*>(f->Book()) : globals;
        TFormulaDisplaySettings settings = DefaultFormulaDisplaySettings();
        settings.TableCells = tableCells;
        return TFormulaConvertInternalToText::AsStringEx(*tokens, baseRow, baseCol, nullptr, refs, options, settings);
    } catch (const std::exception&) {
        // Tokens read from a damaged record that do not make a formula show
        // #N/A, as a formula cell's do, rather than failing the query.
        return ErrorCodeToString(TZvFormulaErrorValue::ErrNA);
    }
}

TDataValidationInfo DataValidationInfo(const TDataValidation& entry, const IFormulaGlobals* globals,
                                       const ITableCellText* tableCells)
{
    TDataValidationInfo info;
    entry.FillInfo(info);
    int32_t row = 0, col = 0;
    // Both formulas are printed from this one cell, so their relative references agree with each
    // other.
    entry.Ranges.GetTopLeft(row, col);
    if (entry.Formula1)
        info.FirstFormula = DvFormulaText(*entry.Formula1, row, col, globals, tableCells);
    if (entry.Formula2)
        info.SecondFormula = DvFormulaText(*entry.Formula2, row, col, globals, tableCells);
    return info;
}

// Both lengths are checked before anything is parsed, so an overlong text raises its length error
// even if it is also malformed. The entry is returned after every step has passed; an exception on
// the way frees it.
std::unique_ptr<TDataValidation> BuildDataValidation(const TDataValidationInfo& info, const TDvParseContext& context,
                                                     bool loading, bool lenient)
{
    if (LimitedLength(info.FirstFormula, info.ExplicitList) > MaxFormulaText)
        RaiseXlsAdapterError(FirstFormulaTooLong, {info.FirstFormula});
    // The explicit list rule concerns the first formula alone; here the equals sign and quotes
    // count.
    if (LimitedLength(info.SecondFormula, false) > MaxFormulaText)
        RaiseXlsAdapterError(SecondFormulaTooLong, {info.SecondFormula});
    auto entry = std::make_unique<TDataValidation>();
    entry->SetFromInfo(info);
    // A list's source, such as =A1:A5, must stay a range, while the other kinds want a value. An
    // empty text leaves the pointer null, which DataValidationInfo takes as no formula.
    if (!info.FirstFormula.empty())
        entry->Formula1 = ParseFormula(info.FirstFormula, context, info.Kind == ListKind ? ReferenceClass : ValueClass,
                                       loading, lenient);
    if (!info.SecondFormula.empty())
        entry->Formula2 = ParseFormula(info.SecondFormula, context, ValueClass, loading, lenient);
    // Runs last, when the entry has its settings and both formulas.
    if (!loading)
        entry->Validate();
    return entry;
}

} // namespace zv
