#include <algorithm>
#include <array>
#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_set>
#include <vector>

#include "model/FormulaHolderChanges.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/chart/ChartSummary.h"
#include "drawingmodel/chart/ChartTree.h"
#include "formulas/FormulaBook.h"
#include "formulas/ParsedTokens.h"
#include "formulas/StructRefToken.h"
#include "formulas/TokenArranger.h"
#include "model/FontRecord.h"
#include "model/FormatRecord.h"
#include "model/RangeEdit.h"
#include "model/WorkbookGlobals.h"
#include "model/Sheet.h"
#include "model/SheetList.h"
#include "model/Workbook.h"
#include "openxml/XlsxChartSpace.h"
#include "platform/Exception.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormulaRangeEdits.h"

namespace zv {

namespace {

std::atomic<int64_t> chartLinksVisited{0};

void NoteChartLinkVisited() { chartLinksVisited.fetch_add(1, std::memory_order_relaxed); }

// The binary charts of the sheet (0-based) for a walk over their trees;
// none when its drawing does not read, which its own questions report. A
// sheet holding none (its charts all parts of an Open XML book) is not
// walked.
std::vector<TWorkbookChartPtr> ChartsOrNone(const TXlsFile& file, int32_t sheet)
{
    try {
        const TSheetList& sheets = *file.Workbook().Sheets;
        if (sheet >= 0 && sheet < sheets.Count() && !MayHoldXlsCharts(file, *sheets.GetSheet(sheet)))
            return {};
        return ListXlsChartTrees(file, sheet);
    } catch (const EZuraVezException&) {
        return {};
    }
}

// The sheets to look at: those listed (0-based, ascending) that the book
// holds, or every sheet.
std::vector<int32_t> SheetsToVisit(const TXlsFile& file, const std::vector<int32_t>* only)
{
    const int32_t count = file.Workbook().Sheets->Count();
    std::vector<int32_t> sheets;
    if (only) {
        for (const int32_t s : *only)
            if (s >= 0 && s < count)
                sheets.push_back(s);
        return sheets;
    }
    for (int32_t s = 0; s < count; ++s)
        sheets.push_back(s);
    return sheets;
}

// Every binary link of every sheet, with the sheet (0-based); step says
// whether it changed the link, and the charts of a changed link are
// described again at their next listing: a range edit beside many charts
// whose links it leaves alone reads none of them again, and n edits moving
// a chart's links describe it once.
template <typename F>
void ForEachBinaryLink(TXlsFile& file, F&& step, const std::vector<int32_t>* only = nullptr,
                       TChartTreeListing* listed = nullptr)
{
    NoteFormulaHolderChange();
    TChartTreeListing own;
    TChartTreeListing& listing = listed ? *listed : own;
    for (const int32_t s : SheetsToVisit(file, only))
        for (const TWorkbookChartPtr& chart : listing.Of(file, s)) {
            if (!chart->Def)
                continue;
            bool changed = false;
            for (TChartAIRecord* link : chart->Def->MutableCache().AIRecords) {
                NoteChartLinkVisited();
                changed = step(s, *link) || changed;
            }
            if (changed)
                chart->DescribeLater();
        }
}

// Every formula of the Open XML charts, with the sheet (0-based) and the
// book its extern sheets belong to.
template <typename F>
void ForEachOpenXmlLink(TXlsFile& file, F&& step, const std::vector<int32_t>* only = nullptr)
{
    NoteFormulaHolderChange();
    const TSheetList& sheets = *file.Workbook().Sheets;
    for (const int32_t s : SheetsToVisit(file, only)) {
        TSheet& sheet = *sheets.GetSheet(s);
        for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i)
            if (auto* record = dynamic_cast<TXlsxChartRecord*>(sheet.ChartDef->GetItem(i)); record && record->Space)
                for (TXlsxChartFormula& formula : record->Space->Formulas)
                    if (formula.Tokens && formula.Tokens->Count() > 0) {
                        NoteChartLinkVisited();
                        step(s, *record->Space, formula);
                    }
    }
}

// The token exception of a reference that cannot follow, as the chart's.
template <typename F>
void ArrangeOrRaise(F&& arrange)
{
    try {
        arrange();
    } catch (const ETokenException& e) {
        RaiseXlsAdapterError(XlsErr::ChartFormulaError, {e.Token()});
    }
}

} // namespace

const std::vector<TWorkbookChartPtr>& TChartTreeListing::Of(const TXlsFile& file, int32_t sheet)
{
    const auto found = sheets_.find(sheet);
    if (found != sheets_.end())
        return found->second;
    return sheets_.emplace(sheet, ChartsOrNone(file, sheet)).first->second;
}

void ArrangeChartLinks(TXlsFile& file, int32_t sheet, const TRangeEdit& edit, const std::vector<int32_t>* sheets,
                       TChartTreeListing* listed)
{
    const TArrangeScope other{false, ExternSheetTest(file, sheet)};
    const TArrangeScope own{true, other.IsEditedExternSheet};
    ForEachBinaryLink(
        file, [&](int32_t s, TChartAIRecord& link) { return link.ArrangeRangeEdit(edit, s == sheet - 1 ? own : other); },
        sheets, listed);
    // A part's formulas name sheets through the part's own book; the parts
    // of one book on one side of the edit share a scope.
    const TFormulaBook* scopedBook = nullptr;
    std::optional<bool> scopedOwn;
    TArrangeScope scope;
    ForEachOpenXmlLink(file, [&](int32_t s, const TXlsxChartSpace& space, TXlsxChartFormula& formula) {
        if (!scopedOwn || *scopedOwn != (s == sheet - 1) || scopedBook != space.Book.get()) {
            const std::shared_ptr<TFormulaBook> book = space.Book;
            scope = TArrangeScope{s == sheet - 1, [book, sheet](int32_t externSheet) {
                                      return book && OneLocalSheet(*book, externSheet) == sheet - 1;
                                  }};
            scopedBook = book.get();
            scopedOwn = s == sheet - 1;
        }
        // A formula naming only sheets the edit leaves keeps its tokens.
        if (!ArrangeReaches(*formula.Tokens, scope))
            return;
        std::unique_ptr<TParsedTokenList> tokens = formula.Tokens->Clone();
        ArrangeOrRaise([&] { ArrangeTokens(*tokens, edit, scope); });
        formula.Tokens = std::move(tokens);
    }, sheets);
}

void CheckChartLinksFollow(TXlsFile& file, const TRangeEdit& edit, const std::vector<int32_t>* sheets,
                           TChartTreeListing* listed)
{
    const auto check = [](const TParsedTokenList& tokens) {
        ArrangeOrRaise([&] { CheckArrangeable(tokens); });
    };
    TChartTreeListing own;
    TChartTreeListing& listing = listed ? *listed : own;
    for (const int32_t s : SheetsToVisit(file, sheets))
        for (const TWorkbookChartPtr& chart : listing.Of(file, s)) {
            if (!chart->Def)
                continue;
            for (TChartAIRecord* link : chart->Def->MutableCache().AIRecords) {
                NoteChartLinkVisited();
                if (link->Tokens && link->Tokens->Count() > 0 && link->MayBeReachedBy(edit))
                    check(*link->Tokens);
            }
        }
    ForEachOpenXmlLink(
        file, [&](int32_t, const TXlsxChartSpace&, TXlsxChartFormula& formula) { check(*formula.Tokens); }, sheets);
}

void RenameChartTables(TXlsFile& file, std::u16string_view oldName, std::u16string_view newName)
{
    const auto rename = [&](TParsedTokenList* tokens) {
        for (int32_t i = 0; tokens && i < tokens->Count(); ++i)
            tokens->GetToken(i)->RenameTable(oldName, newName);
    };
    ForEachBinaryLink(file, [&](int32_t, TChartAIRecord& link) {
        rename(link.Tokens.get());
        return true;
    });
    ForEachOpenXmlLink(file, [&](int32_t, const TXlsxChartSpace&, TXlsxChartFormula& f) { rename(f.Tokens.get()); });
    // The tokens changed in place: what was cached of them goes.
    ClearChartFormulaBounds(file);
}

void RenameChartTablesAt(TXlsFile& file, const std::vector<TChartLinkPlace>& places, std::u16string_view oldName,
                         std::u16string_view newName)
{
    const auto rename = [&](TParsedTokenList* tokens) {
        for (int32_t i = 0; tokens && i < tokens->Count(); ++i)
            tokens->GetToken(i)->RenameTable(oldName, newName);
    };
    // Every place is checked before anything changes: one that lost its
    // link (its chart freed or its tree replaced) sends the rename the long way.
    std::vector<std::pair<std::shared_ptr<void>, const TChartLinkPlace*>> found;
    for (const TChartLinkPlace& place : places) {
        std::shared_ptr<void> held = place.Chart.lock();
        bool holds = false;
        if (held && place.OpenXml) {
            const auto& space = *static_cast<TXlsxChartSpace*>(held.get());
            holds = place.Tree == &space.Formulas && place.Link >= 0 &&
                    static_cast<size_t>(place.Link) < space.Formulas.size() &&
                    space.Formulas[static_cast<size_t>(place.Link)].Tokens.get() == place.Formula;
        } else if (held) {
            const auto& chart = *static_cast<TWorkbookChart*>(held.get());
            holds = chart.Def && place.Tree == chart.Def.get() && place.Link >= 0 &&
                    static_cast<size_t>(place.Link) < chart.Def->Cache().AIRecords.size() &&
                    chart.Def->Cache().AIRecords[static_cast<size_t>(place.Link)]->Tokens.get() == place.Formula;
        }
        if (!holds) {
            RenameChartTables(file, oldName, newName);
            return;
        }
        found.emplace_back(std::move(held), &place);
    }
    NoteFormulaHolderChange();
    std::vector<TWorkbookChart*> described;
    for (const auto& [held, place] : found) {
        if (place->OpenXml) {
            rename(static_cast<TXlsxChartSpace*>(held.get())->Formulas[static_cast<size_t>(place->Link)].Tokens.get());
            continue;
        }
        auto* chart = static_cast<TWorkbookChart*>(held.get());
        TChartAIRecord& link = *chart->Def->MutableCache().AIRecords[static_cast<size_t>(place->Link)];
        rename(link.Tokens.get());
        // The tokens changed in place: what was cached of them goes.
        link.ClearFormulaBounds();
        if (std::find(described.begin(), described.end(), chart) == described.end())
            described.push_back(chart);
    }
    for (TWorkbookChart* chart : described)
        chart->Describe(&file.FormulaReferences());
}

void ReadChartLinkFormulas(const TXlsFile& file,
                           const std::function<void(const TParsedTokenList&, const TChartLinkPlace&)>& read)
{
    const TSheetList& sheets = *file.Workbook().Sheets;
    for (int32_t s = 0; s < sheets.Count(); ++s) {
        for (const TWorkbookChartPtr& chart : ChartsOrNone(file, s))
            if (chart->Def) {
                const auto& links = chart->Def->Cache().AIRecords;
                for (size_t i = 0; i < links.size(); ++i)
                    if (links[i]->Tokens)
                        read(*links[i]->Tokens, TChartLinkPlace{chart, chart->Def.get(), static_cast<int32_t>(i),
                                                             links[i]->Tokens.get(), false});
            }
        const TSheet& sheet = *sheets.GetSheet(s);
        for (int32_t i = 0; sheet.ChartDef && i < sheet.ChartDef->Count(); ++i)
            if (const auto* record = dynamic_cast<const TXlsxChartRecord*>(sheet.ChartDef->GetItem(i));
                record && record->Space) {
                const std::vector<TXlsxChartFormula>& formulas = record->Space->Formulas;
                for (size_t f = 0; f < formulas.size(); ++f)
                    if (formulas[f].Tokens)
                        read(*formulas[f].Tokens,
                             TChartLinkPlace{record->Space, &record->Space->Formulas, static_cast<int32_t>(f),
                                             formulas[f].Tokens.get(), true});
            }
    }
}

namespace {

// A name or a table is numbered per book: such a formula is read again.
bool NamesBookItems(const TParsedTokenList& tokens)
{
    for (int32_t i = 0; i < tokens.Count(); ++i) {
        const TBaseParsedToken* token = tokens.GetToken(i);
        if (dynamic_cast<const TNameToken*>(token) || dynamic_cast<const TTableToken*>(token) ||
            dynamic_cast<const TStructRefToken*>(token))
            return true;
    }
    return false;
}

void Put16(TChartRecord& record, size_t at, int32_t value)
{
    if (!record.Has(at, 2))
        return;
    record.Data[at] = static_cast<uint8_t>(value);
    record.Data[at + 1] = static_cast<uint8_t>(value >> 8);
}

// What a chart's font and number format indexes of one workbook become in
// another: FBI fonts copied apart, the source font remembering its copy so
// that later references to it take the same one; other fonts and formats
// found or added. Palette colours keep the colour the source shows. Inside
// one workbook only the FBI fonts are copied: every other index names what
// it named. A format index the source does not define shows General, and
// becomes General in another workbook rather than a format of no text.
class TChartCopyIndexes {
public:
    TChartCopyIndexes(const TXlsFile& source, TXlsFile& dest)
        : sourceFile_(source), destFile_(dest), source_(*source.Workbook().Globals), dest_(*dest.Workbook().Globals),
          sameBook_(&source_ == &dest_)
    {
    }

    int32_t CopyFont(int32_t index)
    {
        const int32_t copy = dest_.Fonts.AddFontRecord(TFontRecord::CreateFromFontFlag(SourceFont(index), false));
        copies_[index] = copy;
        return copy;
    }
    int32_t RemapFontIndex(int32_t index)
    {
        const auto copied = copies_.find(index);
        if (copied != copies_.end())
            return copied->second;
        return sameBook_ ? index : dest_.Fonts.AddFont(SourceFont(index));
    }
    int32_t RemapFormat(int32_t index)
    {
        if (sameBook_)
            return index;
        const std::u16string text = source_.Formats.GetFormatString(index);
        return text.empty() ? 0 : dest_.Formats.AddFormat(text);
    }

private:
    TZvFont SourceFont(int32_t index) const
    {
        TZvFont font = source_.Fonts.GetFont(index);
        font.Color = font.Color.AdaptToPalette(&sourceFile_, &destFile_);
        return font;
    }

    const TXlsFile& sourceFile_;
    TXlsFile& destFile_;
    const TWorkbookGlobals& source_;
    TWorkbookGlobals& dest_;
    const bool sameBook_;
    std::map<int32_t, int32_t> copies_;
};

// FBI records first: the font references after them reuse their copies.
void RemapChartRecords(TChartRecord& record, TChartCopyIndexes& indexes, bool fbiPass)
{
    if (fbiPass && record.Id == chartid::FBI) {
        Put16(record, 8, indexes.CopyFont(record.U16(8)));
    } else if (!fbiPass) {
        if (record.Id == chartid::FontX) {
            Put16(record, 0, indexes.RemapFontIndex(record.U16(0)));
        } else if (const auto* runs = dynamic_cast<const TChartALRunsRecord*>(&record)) {
            for (uint16_t r = 0; r < runs->RunCount(); ++r)
                Put16(record, 4 + 4 * size_t(r), indexes.RemapFontIndex(runs->RunFont(r)));
        } else if (record.Id == chartid::IFmt) {
            Put16(record, 0, indexes.RemapFormat(record.U16(0)));
        } else if (auto* ai = dynamic_cast<TChartAIRecord*>(&record)) {
            ai->NumberFormat = static_cast<uint16_t>(indexes.RemapFormat(ai->NumberFormat));
        }
    }
    for (const auto& child : record.Children)
        RemapChartRecords(*child, indexes, fbiPass);
}

using TChartPairs = std::vector<std::pair<TWorkbookChartPtr, TWorkbookChartPtr>>;

// A sheet's copy holds its charts in the source's order.
TChartPairs Paired(const std::vector<TWorkbookChartPtr>& from, const std::vector<TWorkbookChartPtr>& to)
{
    TChartPairs pairs;
    for (size_t i = 0; i < std::min(from.size(), to.size()); ++i)
        pairs.emplace_back(from[i], to[i]);
    return pairs;
}

// Each copy (second) takes its source's tree as it is now, edits included,
// with its fonts and number formats through indexes; arrange adapts each
// link formula of the copy.
void CloneCharts(const TChartPairs& pairs, TChartCopyIndexes& indexes,
                 const std::function<void(TChartAIRecord&)>& arrange, const IFormulaGlobals& texts)
{
    for (const auto& [from, to] : pairs) {
        if (!from->Def)
            continue;
        std::unique_ptr<TChartDef> copy = from->Def->Clone();
        for (const bool fbiPass : {true, false})
            for (const auto& record : copy->Records())
                RemapChartRecords(*record, indexes, fbiPass);
        for (TChartAIRecord* link : copy->MutableCache().AIRecords) {
            if (!link->Tokens)
                continue;
            arrange(*link);
            link->ClearFormulaBounds();
        }
        to->Def = std::move(copy);
        to->Error.clear();
        to->Describe(&texts);
    }
}

} // namespace

void ArrangeChartSheetCopy(TXlsFile& file, int32_t sourceSheet, int32_t destSheet,
                           const std::function<int32_t(int32_t)>& map, const TFormulaBook* book)
{
    NoteFormulaHolderChange();
    TSheet& copy = *file.Workbook().Sheets->GetSheet(destSheet - 1);
    for (int32_t i = 0; copy.ChartDef && i < copy.ChartDef->Count(); ++i)
        if (auto* record = dynamic_cast<TXlsxChartRecord*>(copy.ChartDef->GetItem(i));
            record && record->Space && record->Space->Book.get() == book)
            for (TXlsxChartFormula& formula : record->Space->Formulas)
                if (formula.Tokens)
                    ArrangeCopySheet(*formula.Tokens, map);
    const std::vector<TWorkbookChartPtr> from = ChartsOrNone(file, sourceSheet - 1);
    const std::vector<TWorkbookChartPtr> to = ChartsOrNone(file, destSheet - 1);
    TChartCopyIndexes indexes(file, file);
    CloneCharts(Paired(from, to), indexes, [&map](TChartAIRecord& link) { ArrangeCopySheet(*link.Tokens, map); },
                file.FormulaReferences());
}

void CopyChartsInRange(TXlsFile& file, int32_t sheet, const std::vector<TWorkbookChartPtr>& before,
                       const std::vector<std::pair<int32_t, int32_t>>& offsets)
{
    if (before.empty() || offsets.empty())
        return;
    // The charts the copies made, by where they lie.
    using TCorners = std::array<int32_t, 4>;
    const auto cornersOf = [](const TClientAnchor& a, int32_t rows, int32_t cols) {
        return TCorners{a.Row1 + rows, a.Col1 + cols, a.Row2 + rows, a.Col2 + cols};
    };
    const std::unordered_set<TWorkbookChartPtr> old(before.begin(), before.end());
    std::map<TCorners, std::deque<TWorkbookChartPtr>> made;
    for (const TWorkbookChartPtr& chart : ChartsOrNone(file, sheet - 1))
        if (!old.contains(chart))
            made[cornersOf(chart->Anchor, 0, 0)].push_back(chart);
    TChartCopyIndexes indexes(file, file);
    // A copy lies where its source lay, moved by the copy's offsets.
    for (const auto& [rowOffset, colOffset] : offsets) {
        std::vector<std::pair<TWorkbookChartPtr, TWorkbookChartPtr>> pairs;
        for (const TWorkbookChartPtr& source : before) {
            const auto found = made.find(cornersOf(source->Anchor, rowOffset, colOffset));
            if (found == made.end() || found->second.empty())
                continue;
            pairs.emplace_back(source, found->second.front());
            found->second.pop_front();
        }
        const int32_t rows = rowOffset, cols = colOffset;
        CloneCharts(pairs, indexes, [=](TChartAIRecord& link) { OffsetRelativeReferences(*link.Tokens, rows, cols); },
                    file.FormulaReferences());
    }
}

void CopyChartsFromFile(const TXlsFile& source, int32_t sourceSheet, TXlsFile& dest, int32_t destSheet,
                        const std::function<int32_t(int32_t)>& map)
{
    TChartCopyIndexes indexes(source, dest);
    const auto arrange = [&](TChartAIRecord& link) {
        if (!NamesBookItems(*link.Tokens)) {
            ArrangeCopySheet(*link.Tokens, map);
            return;
        }
        // Read again here from its text as the source shows it.
        const std::u16string text = ChartLinkText(&link, &source.FormulaReferences());
        try {
            link.Tokens = dest.ParseChartLink(text);
        } catch (const Exception& e) {
            link.Tokens = std::make_unique<TParsedTokenList>();
            link.FormulaError = e.Message();
        }
    };
    CloneCharts(Paired(ChartsOrNone(source, sourceSheet - 1), ChartsOrNone(dest, destSheet - 1)), indexes, arrange,
                dest.FormulaReferences());
}

void CopyXlsxChartsFromFile(const TSheet& from, TSheet& to, int32_t destSheet, const std::shared_ptr<TFormulaBook>& book,
                            const std::function<std::function<int32_t(int32_t)>(const IWorkbookNames&)>& mapFor)
{
    if (!from.ChartDef || !to.ChartDef)
        return;
    for (int32_t i = 0; i < from.ChartDef->Count(); ++i) {
        const auto* chart = dynamic_cast<const TXlsxChartRecord*>(from.ChartDef->GetItem(i));
        if (!chart)
            continue;
        TRecordPtr<TBaseRecord> record = chart->Clone();
        if (const std::shared_ptr<TXlsxChartSpace>& space = static_cast<TXlsxChartRecord&>(*record).Space;
            space && space->Book && book && space->Book != book) {
            const std::function<int32_t(int32_t)> map = mapFor(*space->Book);
            for (TXlsxChartFormula& f : space->Formulas) {
                if (!f.Tokens)
                    continue;
                if (!NamesBookItems(*f.Tokens)) {
                    ArrangeCopySheet(*f.Tokens, map);
                    continue;
                }
                f.Text = ChartFormulaText(*space, f);
                try {
                    f.Tokens = ParseXlsxChartFormula(*book, destSheet, f.Text);
                } catch (const Exception& e) {
                    f.Tokens.reset();
                    f.Error = e.Message();
                }
            }
            space->Book = book;
        }
        to.ChartDef->Add(std::move(record));
    }
}

int64_t ChartLinksVisited() { return chartLinksVisited.load(); }

void ClearChartFormulaBounds(TXlsFile& file)
{
    // The bounds are no part of what a chart shows.
    ForEachBinaryLink(file, [](int32_t, TChartAIRecord& link) {
        link.ClearFormulaBounds();
        return false;
    });
}

} // namespace zv
