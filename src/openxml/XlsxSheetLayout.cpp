// The sheet elements that shape it: default sizes, views, columns, merged
// cells and hyperlinks.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>

#include "core/ExcelMetrics.h"
#include "core/FontMetrics.h"
#include "core/NumberConversions.h"
#include "core/QuotedText.h"
#include "core/SheetLimits.h"
#include "core/StrUtils.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XmlChildren.h"
#include "openxml/XmlNames.h"

namespace zv {

namespace {

// Gives the pane number that both the pane record's active pane and SetSelection take. An absent
// or unknown name falls to 3, the same as topLeft, which is the default of these attributes.
int32_t PaneFromXlsxName(std::u16string_view name)
{
    switch (XmlNameToken(name)) {
    case xn::bottomRight: return 0;
    case xn::topRight: return 1;
    case xn::bottomLeft: return 2;
    default: return 3;
    }
}

// Stores the low 16 bits at byte offset at, low byte first: 300 (0x012C) becomes 2C 01. Higher
// bits are lost without notice, so callers clamp what may not fit, and at + 1 must lie inside the
// body.
void PutWord(std::vector<uint8_t>& body, size_t at, int32_t value)
{
    body[at] = static_cast<uint8_t>(value);
    body[at + 1] = static_cast<uint8_t>(value >> 8);
}

int32_t ClampWord(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, 0, 0xFFFF)); }

// A split position as the view keeps it: whole, 0 for what is no count,
// and room left for the cell after it.
int32_t SplitCount(double value)
{
    constexpr int32_t Most = INT32_MAX - 1;
    // Written as a negated test so that NaN gives 0 too, along with zero and negative values.
    if (!(value > 0))
        return 0;
    // The bound is tested before the cast, because converting a double that does not fit an
    // int32_t is undefined. A position of 2.7 becomes 2.
    return value >= Most ? Most : static_cast<int32_t>(std::trunc(value));
}

} // namespace

// Turns a base width of b characters, with digits w pixels wide, into a width in characters that
// includes padding. For whole b and w, c makes b * w + pad a multiple of 8 pixels, and the loops
// keep that by moving pad in steps of 8 until it lies from d - 7 to d. With b = 8 and w = 7: a =
// 8, c = 0, d = 12, so pad stays 8; 64 / 7 cut down to 256ths is 2340 / 256 = 9.140625.
double TXlsxRecordLoader::DefaultColumnWidthFromBase(double b, double w)
{
    const double a = (std::trunc((w + 3) / 16) + 1) * 8;
    const int64_t bb = 4 - ((static_cast<int64_t>(std::nearbyint(w)) + 4) % 8);
    const double c = static_cast<double>((static_cast<int64_t>(std::nearbyint(b)) % 8) * bb);
    const double d = std::trunc((w - 1) / 4) * 2 + 10;
    double pad = a + c;
    while (pad < d - 7)
        pad += 8;
    while (pad > d)
        pad -= 8;
    return std::trunc((b * w + pad) / w * 256) / 256;
}

int32_t TXlsxRecordLoader::ClampSize(double value, std::u16string_view what, std::u16string_view fileName)
{
    // NaN fails both comparisons, so it is reported and ends as 0 below; infinities end at the
    // matching bound. A value in range loses its fraction toward zero, so callers round beforehand
    // if they need to.
    if (value >= INT32_MIN && value <= INT32_MAX)
        return static_cast<int32_t>(value);
    // The callers clamp further, to what the record holds.
    ReportInvalidValue(u"The " + std::u16string(what) + u" is out of range: the nearest allowed value is used.",
                       std::u16string(fileName));
    return value > 0 ? INT32_MAX : value < 0 ? INT32_MIN : 0;
}

// Widths are held in 256ths of a character, rounded to the nearest: 8.43 gives 2158.08 and so
// 2158. The result can still be negative or exceed a word, which ReadCols clamps.
int32_t TXlsxRecordLoader::ColumnWidthToInternal(double width, std::u16string_view fileName)
{
    return ClampSize(std::nearbyint(width * 256), u"column width", fileName);
}

void TXlsxRecordLoader::ReadSheetFormatPr(TWorkbookGlobals& globals, TSheet& sheet)
{
    double base = reader_.GetAttributeAsDouble(u"baseColWidth", 8);
    // Zero, negative and NaN all fall back to 8 here, since the width formula needs a positive
    // base.
    if (!(base > 0))
        base = 8;
    const TZvFont font = globals.GetDefaultFont();
    // The digit width divides in DefaultColumnWidthFromBase, so a measurement that is not positive
    // is replaced by 7 pixels.
    double digit = MeasureDigitWidth(font, 96);
    if (!(digit > 0))
        digit = 7;
    // The computed default is already a whole number of 256ths, so the truncation on the next line
    // does not change it: 9.140625 gives exactly 2340.
    const double width = reader_.GetAttributeAsDouble(u"defaultColWidth", DefaultColumnWidthFromBase(base, digit));
    const int32_t width256 = ClampSize(std::trunc(width * 256), u"default column width", options_.FileName);
    if (sheet.ColInfo)
        sheet.ColInfo->SetDefColWidth(std::clamp(width256, 0, 0xFFFF));
    int32_t options = 0;
    if (reader_.GetAttributeAsBool(u"customHeight", false))
        options |= 1;
    if (reader_.GetAttributeAsBool(u"zeroHeight", false))
        options |= 2;
    if (reader_.GetAttributeAsBool(u"thickTop", false))
        options |= 4;
    if (reader_.GetAttributeAsBool(u"thickBottom", false))
        options |= 8;
    if (sheet.SheetGlobals) {
        const std::u16string_view heightText = reader_.GetAttribute(u"defaultRowHeight");
        // Without a height the default font's own.
        int32_t height = ExcelMetrics::RowHeightForFont(font);
        if (!heightText.empty())
            height = ClampSize(std::trunc(reader_.GetAttributeAsDouble(u"defaultRowHeight", height / 20.0) * 20),
                               u"default row height", options_.FileName);
        TRecordPtr<TDefaultRowHeightRecord> record = TDefaultRowHeightRecord::CreateDefault();
        record->SetOptions(options);
        record->SetHeight(ClampWord(height));
        sheet.SheetGlobals->DefaultRowHeight = std::move(record);
    }
    // This moves the reader past the element, so every attribute has to be read before it.
    reader_.SkipElement();
}

void TXlsxRecordLoader::ReadSheetViews(TSheet& sheet)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() == xn::sheetView)
            ReadSheetView(sheet);
        else
            KeepSheetElement(sheet);
    });
}

void TXlsxRecordLoader::ReadSheetView(TSheet& sheet)
{
    // The sheet has a single window, so a later sheetView replaces the WINDOW2 and PLV records
    // that an earlier one set.
    if (!sheet.Window)
        sheet.Window = std::make_unique<TWindow>();
    TWindow& window = *sheet.Window;
    window.IsChart = sheet.IsChart();
    // Attributes that default to true set their bits when absent, so a sheetView without
    // attributes gives 0x0002 + 0x0004 + 0x0010 + 0x0020 + 0x0080 = 0x00B6. The frozen bits are
    // added later, when the pane child is read.
    int32_t options = 0;
    if (reader_.GetAttributeAsBool(u"showFormulas", false))
        options |= 0x0001;
    if (reader_.GetAttributeAsBool(u"showGridLines", true))
        options |= 0x0002;
    if (reader_.GetAttributeAsBool(u"showRowColHeaders", true))
        options |= 0x0004;
    if (reader_.GetAttributeAsBool(u"showZeros", true))
        options |= 0x0010;
    if (reader_.GetAttributeAsBool(u"defaultGridColor", true))
        options |= 0x0020;
    if (reader_.GetAttributeAsBool(u"rightToLeft", false))
        options |= 0x0040;
    if (reader_.GetAttributeAsBool(u"showOutlineSymbols", true))
        options |= 0x0080;
    if (reader_.GetAttributeAsBool(u"tabSelected", false))
        options |= 0x0200;
    if (reader_.GetAttribute(u"view") == u"pageBreakPreview")
        options |= 0x0800;
    const TCellAddress topLeft = reader_.ReadAttributeAsCellAddress(u"topLeftCell");
    // WINDOW2: options, first row, first column, gridline colour, zoom of
    // the page-break preview and of the normal view.
    std::vector<uint8_t> body(18, 0);
    PutWord(body, 0, options);
    if (!topLeft.IsNull()) {
        // Cell addresses count from 1 and the record from 0. Row 1048576 becomes 1048575, which
        // the word can only hold as 65535; the setters called after the record is created put the
        // full value back.
        PutWord(body, 2, ClampWord(topLeft.Row() - 1));
        PutWord(body, 4, ClampWord(topLeft.Col() - 1));
    }
    PutWord(body, 6, ClampWord(reader_.GetAttributeAsInt(u"colorId", 64)));
    PutWord(body, 10, ClampWord(reader_.GetAttributeAsInt(u"zoomScaleSheetLayoutView", 0)));
    PutWord(body, 12, ClampWord(reader_.GetAttributeAsInt(u"zoomScaleNormal", 0)));
    // The record has to exist before the children are read, because a pane child changes its
    // options.
    window.Window2 = TWindow2Record::Create(TWindow2Record::RecordId, std::move(body));
    window.Window2->SetChartSheet(window.IsChart);
    // Rows past the record's words are kept whole.
    if (!topLeft.IsNull()) {
        window.Window2->SetTopRow(topLeft.Row() - 1);
        window.Window2->SetLeftCol(topLeft.Col() - 1);
    }
    {
        // PLV: future record header, zoom, flags.
        std::vector<uint8_t> plv(16, 0);
        PutWord(plv, 0, 0x088B);
        PutWord(plv, 12, ClampWord(reader_.GetAttributeAsInt(u"zoomScalePageLayoutView", 0)));
        int32_t flags = 0;
        if (reader_.GetAttribute(u"view") == u"pageLayout")
            flags |= 1;
        if (reader_.GetAttributeAsBool(u"showRuler", true))
            flags |= 2;
        // The flag has the opposite sense of the attribute: it is set when white space is hidden.
        // A view without these attributes therefore has only the ruler flag, 2.
        if (!reader_.GetAttributeAsBool(u"showWhiteSpace", true))
            flags |= 4;
        PutWord(plv, 14, flags);
        window.Plv = TPlvRecord::Create(TPlvRecord::RecordId, std::move(plv));
    }
    // The zoom is kept as a fraction over 100, so zoomScale 85 becomes 85 / 100. Without the
    // attribute no record is made.
    if (reader_.HasAttribute(u"zoomScale")) {
        std::vector<uint8_t> scl(4, 0);
        PutWord(scl, 0, ClampWord(reader_.GetAttributeAsInt(u"zoomScale", 100)));
        PutWord(scl, 2, 100);
        window.Scl = TSCLRecord::Create(TSCLRecord::RecordId, std::move(scl));
    }
    // The last attribute of the sheetView itself; from here on the reader stands on the children,
    // and attribute calls answer for them.
    window.ZoomToFit = reader_.GetAttributeAsBool(u"zoomToFit", false);
    ForEachChild(reader_, [&] {
        switch (reader_.TagToken()) {
        case xn::pane: {
            std::vector<uint8_t> pane(10, 0);
            // Only the active pane goes into the body directly. Splits and the top left cell go
            // through the setters, as they can be larger than a 16-bit word.
            PutWord(pane, 8, PaneFromXlsxName(reader_.GetAttribute(u"activePane")));
            window.Pane = TPaneRecord::Create(TPaneRecord::RecordId, std::move(pane));
            window.Pane->SetSplitX(SplitCount(reader_.GetAttributeAsDouble(u"xSplit", 0)));
            window.Pane->SetSplitY(SplitCount(reader_.GetAttributeAsDouble(u"ySplit", 0)));
            const TCellAddress paneTopLeft = reader_.ReadAttributeAsCellAddress(u"topLeftCell");
            if (!paneTopLeft.IsNull()) {
                window.Pane->SetTopRow(paneTopLeft.Row() - 1);
                window.Pane->SetLeftCol(paneTopLeft.Col() - 1);
            }
            int32_t add = 0;
            // Both frozen states set 0x0008, and frozen also sets 0x0100. With the default options
            // 0x00B6, a frozen pane gives 0x01BE. Any other state adds nothing and leaves an
            // ordinary split.
            switch (XmlNameToken(reader_.GetAttribute(u"state"))) {
            case xn::frozen: add = 0x0108; break;
            case xn::frozenSplit: add = 0x0008; break;
            default: break;
            }
            // Frozen panes split at a column and row count, which must lie
            // on the sheet.
            if (add != 0 && (window.Pane->GetSplitX() > MaxColumn() || window.Pane->GetSplitY() > MaxRow())) {
                ReportInvalidValue(u"The frozen panes split the sheet at column " + IntToStr(window.Pane->GetSplitX()) +
                                       u" and row " + IntToStr(window.Pane->GetSplitY()) +
                                       u", off the sheet; the sheet keeps no panes.",
                                   options_.FileName);
                window.Pane.reset();
                // Without a pane record the window must not be marked frozen, so the bits are
                // dropped along with it.
                add = 0;
            }
            window.Window2->SetOptions(window.Window2->GetWord(0) | add);
            reader_.SkipElement();
            break;
        }
        case xn::selection: {
            // Without activeCell the selection's first cell is active.
            const TCellAddress active = reader_.ReadAttributeAsCellAddress(u"activeCell");
            const int32_t activeRow = active.IsNull() ? -1 : active.Row() - 1;
            const int32_t activeCol = active.IsNull() ? -1 : active.Col() - 1;
            std::vector<TXlsCellRange> ranges = reader_.ReadAttributeAsRangeList(u"sqref", true);
            // Null ranges go before activeCellId is checked, so the index refers to the list that
            // is really stored. The ranges count from 1, while the active cell is passed on from
            // 0, with -1 for none.
            std::erase_if(ranges, [](const TXlsCellRange& r) { return r.IsNull(); });
            // A selection without sqref is its active cell, or A1 (the
            // attribute's default) when that is missing too.
            if (ranges.empty())
                ranges.push_back(active.IsNull() ? TXlsCellRange::Create(1, 1, 1, 1)
                                                 : TXlsCellRange::Create(active.Row(), active.Col(), active.Row(),
                                                                         active.Col()));
            const int32_t pane = PaneFromXlsxName(reader_.GetAttribute(u"pane"));
            // The active cell's range is one of the selection's.
            int64_t activeRange = reader_.GetAttributeAsInt64(u"activeCellId", 0);
            // With three ranges, 0 to 2 are valid and 3 is reported and replaced by 0. Index 0
            // exists in every case, because the fallback above has left at least one range.
            if (activeRange < 0 || activeRange >= static_cast<int64_t>(ranges.size())) {
                reader_.ReportInvalidAttribute(u"activeCellId", reader_.GetAttribute(u"activeCellId"),
                                               u"the index of one of the selection's ranges");
                activeRange = 0;
            }
            window.Selection.SetSelection(pane, ranges, activeRow, activeCol, static_cast<int32_t>(activeRange));
            reader_.SkipElement();
            break;
        }
        case xn::pivotSelection:
            reader_.SkipElement();
            break;
        default:
            KeepSheetElement(sheet);
            break;
        }
    });
}

void TXlsxRecordLoader::ReadCols(TSheet& sheet)
{
    // Each column takes the last run naming it, as if the runs were added
    // in the file's order; the pieces are worked out first and added left to
    // right, so no order of the runs (last first, overlapping) moves the list
    // at each one.
    std::vector<TColInfo> runs;
    ForEachChild(reader_, [&] {
        if (reader_.GetLocalName() != u"col" || !sheet.ColInfo) {
            reader_.SkipElement();
            return;
        }
        // A missing bound reads as -1, which the check for runs naming no columns then drops.
        const int32_t first = reader_.GetAttributeAsInt(u"min", -1);
        const int32_t last = reader_.GetAttributeAsInt(u"max", -1);
        const bool hasWidth = reader_.HasAttribute(u"width");
        const double width = reader_.GetAttributeAsDouble(u"width", 8.43);
        int32_t xf = reader_.GetAttributeAsInt(u"style", 0);
        int32_t options = 0;
        if (reader_.GetAttributeAsBool(u"hidden", false))
            options |= 0x0001;
        // A customWidth flag counts only when the run really gives a width; otherwise the 8.43
        // used as a fallback would pass for a chosen one.
        if (hasWidth && reader_.GetAttributeAsBool(u"customWidth", false))
            options |= 0x0002;
        if (reader_.GetAttributeAsBool(u"bestFit", false))
            options |= 0x0004;
        if (reader_.GetAttributeAsBool(u"phonetic", false))
            options |= 0x0008;
        // The outline level takes bits 8 to 10, so level 3 gives 0x0300; the mask keeps larger
        // numbers out of the neighbouring bits.
        options |= (reader_.GetAttributeAsInt(u"outlineLevel", 0) & 7) << 8;
        if (reader_.GetAttributeAsBool(u"collapsed", false))
            options |= 0x1000;
        const int32_t internal = ColumnWidthToInternal(width, options_.FileName);
        // A run naming no columns of the sheet is dropped; reported unless
        // a bound that is no number was already.
        int32_t parsed = 0;
        const bool numbers = TryParseInt(reader_.GetAttribute(u"min"), parsed) && TryParseInt(reader_.GetAttribute(u"max"), parsed);
        if (first <= 0 || last <= 0 || first > last || first - 1 > MaxColumn()) {
            if (numbers || !reader_.HasAttribute(u"min") || !reader_.HasAttribute(u"max"))
                ReportInvalidValue(u"A column run from " + IntToStr(first) + u" to " + IntToStr(last) +
                                       u" names no columns of the sheet; it is dropped.",
                                   options_.FileName);
            reader_.SkipElement();
            return;
        }
        reader_.SkipElement();
        // A style index outside the cell formats falls back to format 0, so no column refers to a
        // format that does not exist.
        if (xf < 0 || xf >= sheet.Globals->CellXFs.Count())
            xf = 0;
        // Bounds become zero-based and the end is cut at the last column. Since first <= last and
        // first is on the sheet, First never exceeds Last, which the cuts below rely on.
        runs.push_back(TColInfo::Create(first - 1, std::min(last - 1, MaxColumn()), std::clamp(internal, 0, 0xFFFF), xf,
                                        options));
    });
    if (runs.empty())
        return;
    // Cuts are the columns where some run starts or has just ended. Runs 0-9 and then 3-5 give the
    // cuts 0, 3, 6, 10 and the pieces 0-2, 3-5 and 6-9; no run covers a piece only in part.
    std::vector<int32_t> cuts;
    cuts.reserve(2 * runs.size());
    for (const TColInfo& run : runs) {
        cuts.push_back(run.First);
        cuts.push_back(run.Last + 1);
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    // Each run adds two different cuts, so there are at least two here and the subtraction cannot
    // wrap.
    const size_t pieces = cuts.size() - 1;
    const auto pieceAt = [&](int32_t col) { return static_cast<size_t>(std::lower_bound(cuts.begin(), cuts.end(), col) - cuts.begin()); };
    // owner: the run a piece takes; next: the first piece at or after one
    // that no later run took yet.
    std::vector<size_t> owner(pieces, SIZE_MAX), next(pieces + 1);
    for (size_t p = 0; p <= pieces; ++p)
        next[p] = p;
    const auto firstFree = [&](size_t p) {
        while (next[p] != p) {
            // Shortens the chain while walking it, so long stretches of taken pieces are not
            // stepped through again for every run.
            next[p] = next[next[p]];
            p = next[p];
        }
        return p;
    };
    // Going from the last run to the first lets a later run claim its pieces before an earlier one
    // can. In the example above, run 3-5 takes the middle piece, and run 0-9 then gets only 0-2
    // and 6-9.
    for (size_t k = runs.size(); k-- > 0;) {
        const size_t end = pieceAt(runs[k].Last + 1);
        for (size_t p = firstFree(pieceAt(runs[k].First)); p < end; p = firstFree(p)) {
            owner[p] = k;
            next[p] = p + 1;
        }
    }
    // Pieces without an owner are gaps between runs and are not added, so those columns keep the
    // sheet's default.
    for (size_t p = 0; p < pieces; ++p)
        if (owner[p] != SIZE_MAX) {
            TColInfo piece = runs[owner[p]];
            piece.First = cuts[p];
            piece.Last = cuts[p + 1] - 1;
            sheet.ColInfo->AddRun(piece);
        }
}

void TXlsxRecordLoader::ReadMergeCells(TSheet& sheet)
{
    // A ref that is present but gives a null range adds nothing and gets no message here; only a
    // missing ref is reported at this point.
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() == xn::mergeCell && sheet.MergedCells) {
            const TXlsCellRange range = reader_.ReadAttributeAsRange(u"ref", false);
            // AddRange keeps only ranges inside the sheet of more than one cell.
            if (!range.IsNull())
                sheet.MergedCells->AddRange(range.Top, range.Left, range.Bottom, range.Right);
            else if (!reader_.HasAttribute(u"ref"))
                ReportInvalidValue(u"A merged range of the part \"" + reader_.CurrentPartName() +
                                       u"\" names no cells; it is dropped.",
                                   options_.FileName);
        }
        reader_.SkipElement();
    });
}

void TXlsxRecordLoader::ReadHyperlinks(TSheet& sheet)
{
    ForEachChild(reader_, [&] {
        if (reader_.TagToken() != xn::hyperlink || !sheet.HyperLinks) {
            reader_.SkipElement();
            return;
        }
        // One whose ref does not read is reported by the reader.
        if (!reader_.HasAttribute(u"ref")) {
            ReportInvalidValue(u"A hyperlink of the part \"" + reader_.CurrentPartName() +
                                   u"\" names no cells; it is dropped.",
                               options_.FileName);
            reader_.SkipElement();
            return;
        }
        const TXlsCellRange range = reader_.ReadAttributeAsRange(u"ref", false);
        const std::u16string_view id = reader_.GetRelAttribute(u"id");
        std::u16string target;
        bool isUrl = true;
        if (id.empty()) {
            // Recovery mode keeps the link as one into this workbook.
            if ((options_.ErrorActions & ErrorActionInvalidHyperlink) != 0 && !options_.RecoveryMode)
                RaiseXlsAdapterError(XlsErr::InvalidHyperlink);
        } else if (const TRelationship* rel = reader_.FindRelationship(id); !rel) {
            ReportInvalidValue(u"The hyperlink relationship \"" + ClipQuotedText(id) +
                                   u"\" is missing; the link is dropped.",
                               options_.FileName);
            reader_.SkipElement();
            return;
        } else {
            target = rel->Target;
            // A scheme needs at least one character before the separator. A plain path such as
            // book2.xlsx has none and becomes a local file link.
            const size_t sep = target.find(u"://");
            isUrl = (sep != std::u16string::npos && sep > 0) || StrStartsWith(target, u"mailto:");
        }
        auto link = std::make_unique<THLinkRecord>();
        link->Location = std::u16string(reader_.GetAttribute(u"location"));
        link->DisplayName = std::u16string(reader_.GetAttribute(u"display"));
        const std::u16string_view tip = reader_.GetAttribute(u"tooltip");
        if (!tip.empty())
            link->SetScreenTip(TScreenTipRecord::CreateFromText(std::u16string(tip)));
        if (target.empty())
            link->LinkType = THyperLinkType::CurrentWorkbook;
        else if (target.size() >= 8 && StrToLowerInvariant(target.substr(0, 8)) == u"file:///") {
            link->LinkType = THyperLinkType::UNC;
            target.erase(0, 8);
        } else
            link->LinkType = isUrl ? THyperLinkType::URL : THyperLinkType::LocalFile;
        link->Target = std::move(target);
        // Skipping comes before the range check, so the reader is past the element whether the
        // link is kept or dropped. The attributes needed were copied into the link before this.
        reader_.SkipElement();
        // A link without cells would be placed at row and column -1.
        if (range.IsNull() || range.Top < 0 || range.Left < 0 || range.Bottom < range.Top ||
            range.Right < range.Left || range.Bottom > MaxRow() || range.Right > MaxColumn())
            return;
        link->FirstRow = range.Top;
        link->LastRow = range.Bottom;
        link->FirstCol = range.Left;
        link->LastCol = range.Right;
        sheet.HyperLinks->Add(std::move(link));
    });
}


} // namespace zv
