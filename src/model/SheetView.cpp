/*
 * Translates between a sheet's view settings and the raw records of its window. Nothing is cached:
 * getters read the records each time and fall back to defaults when one is absent or too short,
 * while most setters create what they need. The view kind is not stored as one value but follows
 * from the page-break bit in WINDOW2 and the page-layout flag in PLV. The frozen bit in WINDOW2
 * likewise decides whether PANE's split numbers mean rows and columns or a plain split, so that
 * bit and PANE have to change together.
 */
#include "model/SheetView.h"

#include <algorithm>

namespace zv {

namespace {


// WINDOW2 fields.
constexpr int32_t W2PageBreakZoom = 10;
constexpr int32_t W2NormalZoom = 12;
// PLV: future record header, zoom, flags.
constexpr int32_t PlvZoom = 12;
constexpr int32_t PlvFlags = 14;
constexpr int32_t PlvPageLayout = 0x01;
constexpr int32_t PlvRuler = 0x02;
constexpr int32_t PlvNoWhiteSpace = 0x04;
// PANE fields.
constexpr int32_t PaneActive = 8;

// A null record fits nothing. A word at offset 12 needs 14 bytes of data, so a 10-byte WINDOW2 has
// no zooms to read or write.
bool Fits(const TxBaseRecord* record, int32_t offset, int32_t width = 2)
{
    return record && record->GetDataSize() >= offset + width;
}

int32_t WordOr(const TxBaseRecord* record, int32_t offset, int32_t fallback)
{
    return Fits(record, offset) ? record->GetWord(offset) : fallback;
}

// A field the record is too short for is skipped silently. Clamping comes before the cast, so
// 70000 is stored as 65535 and does not wrap to 4464.
void PutWord(TxBaseRecord* record, int32_t offset, int32_t value)
{
    if (Fits(record, offset))
        record->SetWord(offset, static_cast<uint16_t>(std::clamp(value, 0, 65535)));
}

} // namespace

// The zv:: prefix is needed: without it the name would find this member and the call would recurse
// without end.
int32_t TSheetViewRecords::ClampStoredZoom(int32_t zoom) { return zv::ClampStoredZoom(zoom); }

int32_t TSheetViewRecords::ClampSclZoom(int32_t zoom) { return std::clamp(zoom, 10, 400); }

// EnsureRequiredRecords is relied on to make WINDOW2, as the pointer is followed right after it.
TWindow2Record& TSheetViewRecords::Window2()
{
    if (!w_.Window2)
        w_.EnsureRequiredRecords(w_.IsChart ? 1 : 0);
    return *w_.Window2;
}

TSCLRecord& TSheetViewRecords::Scl()
{
    if (!w_.Scl)
        w_.Scl = TSCLRecord::CreateDefault();
    return *w_.Scl;
}

// The normal zoom is the later of the two zoom words, so a record long enough for it holds both.
bool TSheetViewRecords::HasZooms() const { return Fits(w_.Window2.get(), W2NormalZoom); }

int32_t TSheetViewRecords::GetOptions() const { return WordOr(w_.Window2.get(), 0, 0); }

// Through the record's own setter, which notes a sheet becoming selected.
void TSheetViewRecords::SetOptions(int32_t options) { Window2().SetOptions(std::clamp(options, 0, 65535)); }

// The argument may combine several bits, as FreezePanes does with its two. HasOption, given such a
// mask, is true when any one of them is set.
void TSheetViewRecords::SetOption(int32_t bit, bool on)
{
    const int32_t options = GetOptions();
    SetOptions(on ? options | bit : options & ~bit);
}

// The page-break bit is asked first and wins even when PLV also says page layout.
int32_t TSheetViewRecords::ViewKind() const
{
    if (HasOption(W2PageBreakPreview))
        return ViewPageBreakPreview;
    if (WordOr(w_.Plv.get(), PlvFlags, 0) & PlvPageLayout)
        return ViewPageLayout;
    return ViewNormal;
}

TSheetView TSheetViewRecords::GetSheetView() const
{
    TSheetView v;
    v.Kind = ViewKind();
    // Without PLV the struct's own defaults stand, ruler and white space both shown. A PLV too
    // short for its flags reads as 0, which shows white space but no ruler.
    if (const TxBaseRecord* plv = w_.Plv.get()) {
        const int32_t flags = WordOr(plv, PlvFlags, 0);
        v.ShowWhiteSpace = (flags & PlvNoWhiteSpace) == 0;
        v.ShowRuler = (flags & PlvRuler) != 0;
        v.PageLayoutZoom = WordOr(plv, PlvZoom, 0);
    }
    v.NormalZoom = WordOr(w_.Window2.get(), W2NormalZoom, 0);
    v.PageBreakZoom = WordOr(w_.Window2.get(), W2PageBreakZoom, 0);
    return v;
}

void TSheetViewRecords::SetSheetView(const TSheetView& v)
{
    const int32_t plvZoom = ClampStoredZoom(v.PageLayoutZoom);
    const int32_t flags = (v.Kind == ViewPageLayout ? PlvPageLayout : 0) | (v.ShowRuler ? PlvRuler : 0) |
                          (v.ShowWhiteSpace ? 0 : PlvNoWhiteSpace);
    if (Fits(w_.Plv.get(), PlvFlags)) {
        w_.Plv->SetWord(PlvZoom, static_cast<uint16_t>(plvZoom));
        // Flag bits this class does not manage are carried over. A stored 0x0009 set to the normal
        // view with ruler and white space keeps 0x0008, gains 0x0002 and becomes 0x000A.
        const int32_t kept = w_.Plv->GetWord(PlvFlags) & ~(PlvPageLayout | PlvRuler | PlvNoWhiteSpace);
        w_.Plv->SetWord(PlvFlags, static_cast<uint16_t>(kept | flags));
    } else {
        w_.Plv = TPlvRecord::CreateDefault();
        w_.Plv->SetWord(PlvZoom, static_cast<uint16_t>(plvZoom));
        w_.Plv->SetWord(PlvFlags, static_cast<uint16_t>(flags));
    }
    PutWord(&Window2(), W2NormalZoom, ClampStoredZoom(v.NormalZoom));
    PutWord(&Window2(), W2PageBreakZoom, ClampStoredZoom(v.PageBreakZoom));
    TSCLRecord& scl = Scl();
    int32_t source = 0;
    int32_t fallback = 100;
    switch (v.Kind) {
    case ViewNormal: SetOption(W2PageBreakPreview, false); source = v.NormalZoom; break;
    case ViewPageLayout: SetOption(W2PageBreakPreview, false); source = v.PageLayoutZoom; break;
    case ViewPageBreakPreview: SetOption(W2PageBreakPreview, true); source = v.PageBreakZoom; fallback = 60; break;
    // An unknown kind leaves the page-break bit and SCL's zoom alone, though PLV and both WINDOW2
    // zooms are already written by now.
    default: return;
    }
    // SCL needs a real percentage, so a zoom of 0 is replaced by its default: 60 in page-break
    // preview, 100 in the other views.
    scl.SetZoom(source == 0 ? fallback : source);
}

int32_t TSheetViewRecords::GetZoom() const { return w_.Scl ? w_.Scl->GetZoom() : 100; }

void TSheetViewRecords::SetZoom(int32_t zoom)
{
    Scl().SetZoom(zoom);
    const int32_t stored = ClampStoredZoom(zoom);
    switch (ViewKind()) {
    case ViewNormal: PutWord(&Window2(), W2NormalZoom, stored); break;
    // The page-layout kind is reported only when PLV is long enough for its flags, which lie after
    // the zoom, so PLV exists here and the write fits.
    case ViewPageLayout: PutWord(w_.Plv.get(), PlvZoom, stored); break;
    default: PutWord(&Window2(), W2PageBreakZoom, stored); break;
    }
}

void TSheetViewRecords::GetFrozenPanes(int32_t& rows, int32_t& cols) const
{
    rows = cols = 0;
    if (w_.Pane && HasOption(W2Frozen)) {
        rows = w_.Pane->GetSplitY();
        cols = w_.Pane->GetSplitX();
    }
}

void TSheetViewRecords::GetSplitWindow(int32_t& horizontal, int32_t& vertical) const
{
    horizontal = vertical = 0;
    if (w_.Pane && !HasOption(W2Frozen)) {
        horizontal = w_.Pane->GetSplitX();
        vertical = w_.Pane->GetSplitY();
    }
}

int32_t TSheetViewRecords::CurrentPane() const
{
    if (!w_.Pane || !HasOption(W2Frozen))
        return 3;
    return w_.Pane->FrozenActivePane();
}

int32_t TSheetViewRecords::ActivePane() const
{
    if (!w_.Pane || !HasOption(W2Frozen))
        return 3;
    return WordOr(w_.Pane.get(), PaneActive, 3);
}

void TSheetViewRecords::MoveSelection(int32_t from, int32_t to) { w_.Selection.MovePane(from, to); }

void TSheetViewRecords::CorrectActivePane()
{
    if (w_.Pane)
        w_.Pane->CorrectActivePane();
}

// Negative counts are taken as 0, and freezing nothing removes PANE. The selection moves between
// pane 3, the only one without PANE, and pane 0; this is decided while w_.Pane still shows the old
// state, so it comes before PANE is made or dropped.
void TSheetViewRecords::FreezePanes(int32_t rows, int32_t cols)
{
    rows = std::max(rows, 0);
    cols = std::max(cols, 0);
    const bool frozen = rows > 0 || cols > 0;
    SetOption(W2Frozen | W2FrozenNoSplit, frozen);
    if (frozen && !w_.Pane)
        MoveSelection(3, 0);
    else if (!frozen && w_.Pane)
        MoveSelection(0, 3);
    if (!frozen) {
        w_.Pane = nullptr;
        return;
    }
    if (!w_.Pane)
        w_.Pane = TPaneRecord::CreateDefault();
    TPaneRecord& pane = *w_.Pane;
    pane.SetSplitY(rows);
    // The scrolled part starts no higher than the frozen rows end. With 3 rows frozen, a stored
    // top row of 0 becomes 3, while 10 stays and keeps the scroll position.
    pane.SetTopRow(std::max(pane.GetTopRow(), std::max(rows, 1)));
    pane.SetSplitX(cols);
    pane.SetLeftCol(std::max(pane.GetLeftCol(), std::max(cols, 1)));
    CorrectActivePane();
}

void TSheetViewRecords::SplitWindow(int32_t horizontal, int32_t vertical)
{
    SetOption(W2Frozen | W2FrozenNoSplit, false);
    if (horizontal <= 0 && vertical <= 0) {
        w_.Pane = nullptr;
        return;
    }
    if (!w_.Pane)
        w_.Pane = TPaneRecord::CreateDefault();
    TPaneRecord& pane = *w_.Pane;
    pane.SetSplitY(vertical);
    pane.SetSplitX(horizontal);
    // Only a position of 0 is raised; other scroll positions survive, and the split itself sets no
    // lower bound here as it does in FreezePanes.
    if (pane.GetTopRow() == 0)
        pane.SetTopRow(1);
    if (pane.GetLeftCol() == 0)
        pane.SetLeftCol(1);
    CorrectActivePane();
}

void TSheetViewRecords::GetScrollPosition(int32_t pane, int32_t& row, int32_t& col) const
{
    const TWindow2Record* w2 = w_.Window2.get();
    const TPaneRecord* p = w_.Pane.get();
    // Panes 0 and 2 take their top row from PANE, panes 0 and 1 their left column; the rest comes
    // from WINDOW2. Pane 2 thus mixes PANE's row with WINDOW2's column, and pane 3 uses WINDOW2
    // alone.
    const bool paneRow = pane == 0 || pane == 2;
    const bool paneCol = pane == 0 || pane == 1;
    row = paneRow ? (p ? p->GetTopRow() : 0) : (w2 ? w2->GetTopRow() : 0);
    col = paneCol ? (p ? p->GetLeftCol() : 0) : (w2 ? w2->GetLeftCol() : 0);
}

void TSheetViewRecords::SetScrollPosition(int32_t pane, int32_t row, int32_t col)
{
    const bool paneRow = pane == 0 || pane == 2;
    const bool paneCol = pane == 0 || pane == 1;
    // A pane that is not there keeps nothing.
    if (paneRow) {
        if (w_.Pane)
            w_.Pane->SetTopRow(row);
    } else {
        Window2().SetTopRow(row);
    }
    if (paneCol) {
        if (w_.Pane)
            w_.Pane->SetLeftCol(col);
    } else {
        Window2().SetLeftCol(col);
    }
}

} // namespace zv
