// Inserting (with copies), deleting and moving ranges of the active sheet:
// the checks of the workbook object, then the steps of the sheet's editor.
#include "workbook/XlsFile.h"

#include <algorithm>

#include "core/SheetLimits.h"
#include "core/ZuraVezException.h"
#include "workbook/XlsSheetRangeEditor.h"

namespace zv {

namespace {

bool IsDown(TFlxInsertMode mode)
{
    return mode == TFlxInsertMode::NoneDown || mode == TFlxInsertMode::ShiftRowDown ||
           mode == TFlxInsertMode::ShiftRangeDown;
}

bool Shifts(TFlxInsertMode mode) { return mode != TFlxInsertMode::NoneDown && mode != TFlxInsertMode::NoneRight; }

bool WholeLines(TFlxInsertMode mode)
{
    return mode == TFlxInsertMode::ShiftRowDown || mode == TFlxInsertMode::ShiftColRight;
}

// The range checked against the sheet and made 0-based, corners in order.
TCellRect CheckedRect(const TXlsCellRange& range)
{
    TXlsFile::CheckRow(range.Top);
    TXlsFile::CheckRow(range.Bottom);
    TXlsFile::CheckCol(range.Left);
    TXlsFile::CheckCol(range.Right);
    return TCellRect{std::min(range.Top, range.Bottom) - 1, std::min(range.Left, range.Right) - 1,
                     std::max(range.Top, range.Bottom) - 1, std::max(range.Left, range.Right) - 1};
}

// A rectangle of the source's size at (row, col), 0-based; it must fit the sheet.
TCellRect CheckedDestination(const TCellRect& source, int32_t row, int32_t col)
{
    TXlsFile::CheckRow(row);
    TXlsFile::CheckCol(col);
    const int64_t bottom = int64_t{row} + source.RowCount() - 1, right = int64_t{col} + source.ColCount() - 1;
    if (bottom > MaxRow() + 1)
        RaiseZuraVezError(ZvErr::InvalidRow, {bottom});
    if (right > MaxColumn() + 1)
        RaiseZuraVezError(ZvErr::InvalidColumn, {right});
    return TCellRect{row - 1, col - 1, static_cast<int32_t>(bottom - 1), static_cast<int32_t>(right - 1)};
}

// Where room is made for a block at `at`: whole rows (columns), or the
// block's own columns (rows).
TCellRect Band(const TCellRect& at, bool down, bool whole)
{
    if (!whole)
        return at;
    return down ? TCellRect{at.Top, 0, at.Bottom, MaxColumn()} : TCellRect{0, at.Left, MaxRow(), at.Right};
}

// Making room may not push cells off the sheet: XlsErr 49 / 50 before
// anything changes.
void CheckRoom(const TSheetRangeEditor& editor, const TCellRect& band, bool down, int64_t lines)
{
    const int32_t last = editor.LastUsedLine(band, down);
    if (last < 0 || last + lines <= (down ? MaxRow() : MaxColumn()))
        return;
    if (down)
        RaiseXlsAdapterError(XlsErr::TooManyRows, {last + lines + 1, int64_t{MaxRow()} + 1});
    RaiseXlsAdapterError(XlsErr::TooManyColumns, {last + lines + 1, int64_t{MaxColumn()} + 1});
}

// The edit that `lines` lines inserted into the band (removed, when
// negative) make, as the formulas follow it.
TRangeEdit LinesEdit(const TCellRect& band, bool down, int32_t lines)
{
    return TRangeEdit{TRangeEdit::Insert, TXlsCellRange::Create(band.Top, band.Left, band.Bottom, band.Right),
                      down ? lines : 0, down ? 0 : lines, 0, 0};
}

TRangeEdit MoveEdit(const TCellRect& source, const TCellRect& dest)
{
    return TRangeEdit{TRangeEdit::Move, TXlsCellRange::Create(source.Top, source.Left, source.Bottom, source.Right),
                      0, 0, dest.Top, dest.Left};
}

// The parts of a source, where they are after `lines` lines were inserted
// into the band, each with its offset inside the source: the part inside
// the band's columns (rows) and after the insertion point moved with it.
struct TSourcePiece {
    TCellRect Now;
    int32_t RowInSource, ColInSource;
};

std::vector<TSourcePiece> PiecesAfterInsert(const TCellRect& source, const TCellRect& band, bool down, int32_t lines)
{
    // "Along" is the direction of the insert, "across" the other one.
    auto along = [down](const TCellRect& r) { return std::make_pair(down ? r.Top : r.Left, down ? r.Bottom : r.Right); };
    auto across = [down](const TCellRect& r) { return std::make_pair(down ? r.Left : r.Top, down ? r.Right : r.Bottom); };
    const int32_t first = along(source).first, last = along(source).second;
    const int32_t acrossFirst = across(source).first, acrossLast = across(source).second;
    const int32_t bandFirst = across(band).first, bandLast = across(band).second;
    const int32_t at = along(band).first;
    std::vector<TSourcePiece> pieces;
    auto add = [&](int32_t from, int32_t to, int32_t aFrom, int32_t aTo, int32_t shift) {
        if (from > to || aFrom > aTo)
            return;
        TCellRect now = down ? TCellRect{from + shift, aFrom, to + shift, aTo} : TCellRect{aFrom, from + shift, aTo, to + shift};
        pieces.push_back({now, down ? from - first : aFrom - acrossFirst, down ? aFrom - acrossFirst : from - first});
    };
    const int32_t inFirst = std::max(acrossFirst, bandFirst), inLast = std::min(acrossLast, bandLast);
    add(first, last, acrossFirst, std::min(acrossLast, bandFirst - 1), 0);
    add(first, std::min(last, at - 1), inFirst, inLast, 0);
    add(std::max(first, at), last, inFirst, inLast, lines);
    add(first, last, std::max(acrossFirst, bandLast + 1), acrossLast, 0);
    return pieces;
}

} // namespace

void TXlsFile::InsertAndCopyRange(const TXlsCellRange& source, int32_t destRow, int32_t destCol, int32_t count,
                                  TFlxInsertMode mode, TRangeCopyMode copyMode)
{
    CheckOpen();
    const TCellRect from = CheckedRect(source);
    const bool down = IsDown(mode);
    const int64_t size = down ? from.RowCount() : from.ColCount();
    const int64_t limit = down ? MaxRow() + 1 : MaxColumn() + 1;
    if (count < 0 || count * size > limit)
        RaiseXlsAdapterError(down ? XlsErr::InvalidRowCount : XlsErr::InvalidColumnCount, {limit});
    const TCellRect first = CheckedDestination(from, destRow, destCol);
    if (count == 0)
        return;
    const auto lines = static_cast<int32_t>(count * size);
    // Every copy lands on the sheet.
    if ((down ? first.Top : first.Left) + int64_t{lines} - 1 > limit - 1)
        RaiseXlsAdapterError(down ? XlsErr::InvalidRowCount : XlsErr::InvalidColumnCount, {limit});
    const TCellRect all = down ? TCellRect{first.Top, first.Left, first.Top + lines - 1, first.Right}
                               : TCellRect{first.Top, first.Left, first.Bottom, first.Left + lines - 1};
    TSheetRangeEditor editor(*this);
    const TCellRect band = Band(all, down, WholeLines(mode));
    if (Shifts(mode)) {
        CheckRoom(editor, band, down, lines);
        editor.CheckFormulasFollow(LinesEdit(band, down, lines));
    }
    Touch();
    // Nothing inserted, nothing cuts the source: it is copied whole, also
    // where it overlaps its first copy (cut there, its later part would be
    // taken after the earlier part had overwritten it).
    std::vector<TSourcePiece> pieces{{from, 0, 0}};
    if (Shifts(mode)) {
        editor.InsertSpace(band, down, lines);
        pieces = PiecesAfterInsert(from, band, down, lines);
        // A source the insert does not move is not cut either.
        const bool stays = std::all_of(pieces.begin(), pieces.end(), [&from](const TSourcePiece& p) {
            return p.Now.Top == from.Top + p.RowInSource && p.Now.Left == from.Left + p.ColInSource;
        });
        if (stays)
            pieces = {{from, 0, 0}};
    }
    // Copy k of each piece, in the order one copy after another makes them.
    const auto placesOf = [&](int32_t k) {
        std::vector<TSheetRangeEditor::TCopyPlace> places;
        for (size_t p = 0; p < pieces.size(); ++p)
            places.push_back({p, first.Top + pieces[p].RowInSource + (down ? k * from.RowCount() : 0),
                              first.Left + pieces[p].ColInSource + (down ? 0 : k * from.ColCount())});
        return places;
    };
    std::vector<TCellRect> sources;
    for (const TSourcePiece& p : pieces)
        sources.push_back(p.Now);
    // A copy that lands on a piece of the source changes what the copies
    // after it take: it is made alone. The copies between such ones leave
    // the source as it is and are made all at once, each layer walked once
    // for all of them, not once a copy.
    const auto meetsSource = [&](int32_t k) {
        for (const TSheetRangeEditor::TCopyPlace& place : placesOf(k)) {
            const TCellRect dest{place.Row, place.Col, place.Row + sources[place.Source].RowCount() - 1,
                                 place.Col + sources[place.Source].ColCount() - 1};
            for (const TCellRect& r : sources)
                if (!(r.Bottom < dest.Top || r.Top > dest.Bottom || r.Right < dest.Left || r.Left > dest.Right))
                    return true;
        }
        return false;
    };
    for (int32_t k = 0; k < count;) {
        int32_t end = k;
        while (end < count && !meetsSource(end))
            ++end;
        if (end - k > 1) {
            std::vector<TSheetRangeEditor::TCopyPlace> places;
            for (int32_t j = k; j < end; ++j)
                for (const TSheetRangeEditor::TCopyPlace& place : placesOf(j))
                    places.push_back(place);
            editor.CopyOntoEach(sources, places, copyMode);
            k = end;
            continue;
        }
        for (const TSheetRangeEditor::TCopyPlace& place : placesOf(k))
            editor.CopyOnto(sources[place.Source], place.Row, place.Col, copyMode);
        ++k;
    }
    editor.Finish();
}

void TXlsFile::InsertAndCopyRange(const TXlsCellRange& range, TFlxInsertMode mode)
{
    InsertAndCopyRange(range, std::min(range.Top, range.Bottom), std::min(range.Left, range.Right), 1, mode,
                       TRangeCopyMode::None);
}

void TXlsFile::DeleteRange(const TXlsCellRange& range, TFlxInsertMode mode)
{
    CheckOpen();
    const TCellRect area = CheckedRect(range);
    TSheetRangeEditor editor(*this);
    const TCellRect band = Band(area, IsDown(mode), WholeLines(mode));
    if (Shifts(mode))
        editor.CheckFormulasFollow(
            LinesEdit(band, IsDown(mode), -(IsDown(mode) ? band.RowCount() : band.ColCount())));
    Touch();
    if (Shifts(mode))
        editor.DeleteSpace(band, IsDown(mode));
    else
        editor.Clear(area);
    editor.Finish();
}

void TXlsFile::MoveRange(const TXlsCellRange& range, int32_t newRow, int32_t newCol, TFlxInsertMode mode)
{
    CheckOpen();
    const TCellRect from = CheckedRect(range);
    const TCellRect dest = CheckedDestination(from, newRow, newCol);
    if (dest.Top == from.Top && dest.Left == from.Left)
        return;
    TSheetRangeEditor editor(*this);
    if (!Shifts(mode)) {
        editor.CheckFormulasFollow(MoveEdit(from, dest));
        Touch();
        editor.MoveOnto(from, dest.Top, dest.Left);
        editor.Finish();
        return;
    }
    // Room at the destination, the move into it, then the hole closes. The
    // range must come through the insert whole.
    const bool down = IsDown(mode);
    const TCellRect band = Band(dest, down, WholeLines(mode));
    const int32_t lines = down ? from.RowCount() : from.ColCount();
    const std::vector<TSourcePiece> pieces = PiecesAfterInsert(from, band, down, lines);
    const bool stays = std::all_of(pieces.begin(), pieces.end(), [&from](const TSourcePiece& p) {
        return p.Now.Top == from.Top + p.RowInSource && p.Now.Left == from.Left + p.ColInSource;
    });
    if (!stays && pieces.size() != 1)
        RaiseXlsAdapterError(XlsErr::InvalidMoveRangeArguments);
    CheckRoom(editor, band, down, lines);
    const TCellRect now = stays ? from : pieces[0].Now;
    const TCellRect hole = Band(now, down, WholeLines(mode) && (down ? from.SpansAllColumns() : from.SpansAllRows()));
    editor.CheckFormulasFollow(LinesEdit(band, down, lines));
    editor.CheckFormulasFollow(MoveEdit(now, dest));
    editor.CheckFormulasFollow(LinesEdit(hole, down, -lines));
    Touch();
    editor.InsertSpace(band, down, lines);
    editor.MoveOnto(now, dest.Top, dest.Left);
    editor.DeleteSpace(hole, down);
    editor.Finish();
}

} // namespace zv
