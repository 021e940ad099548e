/*
 * Moves, remaps, reads and builds the cell references in a control's links, held either as BIFF8
 * token bytes or as text. Token bytes are walked ptg by ptg, and each reference is read into a
 * token object, changed and written back over the same bytes, so the formula's length does not
 * change. Text is split into a sheet prefix and one or two cells, turned into the same kind of
 * token object, and rebuilt with its prefix after the change. Both forms thus share one arranger
 * and one offset routine. Rows and columns are 0-based in tokens and 1-based in cell addresses.
 */
#include "drawing/sheetdrawing/ControlLinks.h"

#include <algorithm>
#include <memory>

#include "core/CellAddress.h"
#include "core/SheetLimits.h"
#include "formulas/ParsedTokens.h"
#include "formulas/TokenArranger.h"
#include "core/CharClass.h"

namespace zv {

namespace {

// Little-endian; the caller makes sure that at + 1 lies inside the bytes, which PtgLength does for
// the walks.
uint16_t WordAt(const TBytes& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Only the low 16 bits of v are stored.
void PutWord(TBytes& b, size_t at, uint32_t v)
{
    b[at] = static_cast<uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// BIFF8 column word: the column in the low 14 bits, relative-row and
// relative-column flags above.
uint32_t ColumnWord(int32_t col, bool rowAbs, bool colAbs)
{
    // The flags are set for relative parts, not absolute ones: column 2 gives 0x0002 for $C$1 and
    // 0xC002 for C1.
    return (static_cast<uint32_t>(col) & 0x3FFF) | (rowAbs ? 0 : 0x8000) | (colAbs ? 0 : 0x4000);
}

// The reference ptg at at; the 3D forms keep their extern sheet word,
// which stays in the bytes.
std::unique_ptr<TBaseRefToken> ReadBiffReference(const TBytes& b, size_t ptg, bool area, bool is3d)
{
    // The id is kept whole, with its operand class, so that writing the token back does not change
    // the class.
    const int32_t id = b[ptg];
    // In a 3D form the extern sheet word follows the ptg byte, so the coordinates start two bytes
    // later.
    const size_t at = ptg + (is3d ? 3 : 1);
    if (!area) {
        const int32_t row = WordAt(b, at);
        const uint16_t cw = WordAt(b, at + 2);
        const int32_t col = cw & 0x3FFF;
        const bool rowAbs = !(cw & 0x8000), colAbs = !(cw & 0x4000);
        if (is3d)
            return std::make_unique<TRef3dToken>(id, WordAt(b, ptg + 1), row, col, rowAbs, colAbs);
        return std::make_unique<TRefToken>(id, row, col, rowAbs, colAbs);
    }
    // An area holds both rows first and then both column words, not one corner after the other.
    // Each column word carries the flags of its own corner's row as well.
    const int32_t r1 = WordAt(b, at), r2 = WordAt(b, at + 2);
    const uint16_t c1 = WordAt(b, at + 4), c2 = WordAt(b, at + 6);
    if (is3d)
        return std::make_unique<TArea3dToken>(id, WordAt(b, ptg + 1), r1, c1 & 0x3FFF, !(c1 & 0x8000),
                                              !(c1 & 0x4000), r2, c2 & 0x3FFF, !(c2 & 0x8000), !(c2 & 0x4000));
    return std::make_unique<TAreaToken>(id, r1, c1 & 0x3FFF, !(c1 & 0x8000), !(c1 & 0x4000), r2, c2 & 0x3FFF,
                                        !(c2 & 0x8000), !(c2 & 0x4000));
}

void WriteBiffReference(const TBaseRefToken& token, TBytes& b, size_t ptg, bool is3d)
{
    const size_t at = ptg + (is3d ? 3 : 1);
    // The id is written back too, because a change may have turned the reference into its error
    // form. The extern sheet word is not touched here, so a caller building new tokens must write
    // it itself.
    b[ptg] = static_cast<uint8_t>(token.Id);
    if (const auto* a = dynamic_cast<const TAreaToken*>(&token)) {
        PutWord(b, at, static_cast<uint32_t>(a->Row1));
        PutWord(b, at + 2, static_cast<uint32_t>(a->Row2));
        PutWord(b, at + 4, ColumnWord(a->Col1, a->Row1Abs, a->Col1Abs));
        PutWord(b, at + 6, ColumnWord(a->Col2, a->Row2Abs, a->Col2Abs));
    } else if (const auto* r = dynamic_cast<const TRefToken*>(&token)) {
        PutWord(b, at, static_cast<uint32_t>(r->Row));
        PutWord(b, at + 2, ColumnWord(r->Col, r->RowAbs, r->ColAbs));
    }
}

// The length of the BIFF8 ptg at at, 0 when it cannot be told (an extended
// or unknown ptg) or runs past the bytes: the walk ends there.
size_t PtgLength(const TBytes& b, size_t at)
{
    const uint8_t id = b[at];
    size_t length = 0;
    if (id >= 0x80) {
        return 0;
    } else if (id >= 0x20) {
        // Operand classes share the sizes of their base ptg.
        static constexpr uint8_t classed[0x20] = {8, 3, 4, 5, 5, 9, 7, 7, 7, 3, 5, 9, 5, 9, 0, 0,
                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 7, 11, 7, 11, 0, 0};
        // The low five bits pick the entry, so 0x24, 0x44 and 0x64 all share the one at index 4.
        length = classed[id & 0x1F];
    } else if (id == 0x01 || id == 0x02) {
        length = 5;
    } else if (id >= 0x03 && id <= 0x16) {
        length = 1;
    } else if (id == 0x17 && at + 2 < b.size()) {
        // A string has a character count and a flag byte before its text, and bit 0 of the flags
        // means two bytes a character. Five such characters take 3 + 10 = 13 bytes.
        length = 3 + static_cast<size_t>(b[at + 1]) * ((b[at + 2] & 1) ? 2 : 1);
    } else if (id == 0x19 && at + 3 < b.size()) {
        // A choose carries its jump table.
        length = (b[at + 1] & 0x04) ? 4 + (static_cast<size_t>(WordAt(b, at + 2)) + 1) * 2 : 4;
    } else if (id == 0x1C || id == 0x1D) {
        length = 2;
    } else if (id == 0x1E) {
        length = 3;
    } else if (id == 0x1F) {
        length = 9;
    }
    // The walks keep at below b.size(), so the subtraction cannot wrap. A nonzero result means the
    // whole ptg lies in the bytes, which lets visitors read its fields without checks of their
    // own.
    return length > 0 && length <= b.size() - at ? length : 0;
}

// Each reference ptg (plain or 3D, cell or area, not in its error form)
// of formula bytes, with its offset.
template <class F>
void ForEachReferencePtg(const TBytes& b, F visit)
{
    for (size_t at = 0; at < b.size();) {
        // The length is taken before the visit, so a visitor may rewrite the ptg in place as long
        // as its size stays the same.
        const size_t length = PtgLength(b, at);
        if (length == 0)
            return;
        // Ids below 0x20 have no operand class and must not be masked: the operator 0x04 would
        // otherwise pass for a cell reference.
        const int32_t base = b[at] >= 0x20 ? b[at] & 0x1F : -1;
        if (base == 0x04 || base == 0x05 || base == 0x1A || base == 0x1B)
            visit(at, base == 0x05 || base == 0x1B, base == 0x1A || base == 0x1B);
        at += length;
    }
}

// The parts of a link text: the sheet prefix as written (with its "!"), and
// the one or two cells after it.
struct TLinkText {
    // A view into the text that was parsed, so that text must outlive this struct.
    std::u16string_view Prefix;
    TCellAddress First, Last;
    bool IsArea = false;
};

// Splits a text such as Sheet1!$A$1:B2 into the prefix Sheet1!, the first cell $A$1 and the last
// cell B2. On false, out may be partly filled and must not be used.
bool ParseLinkText(std::u16string_view text, TLinkText& out)
{
    // Sheet names hold no ":"; a quoted one may hold "!".
    const size_t colon = text.rfind(u':');
    const std::u16string_view first = colon == std::u16string_view::npos ? text : text.substr(0, colon);
    if (!TCellAddress::TryParse(first, out.First))
        return false;
    const size_t bang = first.rfind(u'!');
    // The prefix is kept exactly as written, quotes included, so that the rebuilt text does not
    // have to quote the sheet name again.
    out.Prefix = bang == std::u16string_view::npos ? std::u16string_view() : text.substr(0, bang + 1);
    out.IsArea = colon != std::u16string_view::npos;
    // The second corner may not name a sheet; the one in front of the first cell holds for the
    // whole area.
    return !out.IsArea ||
           (TCellAddress::TryParse(text.substr(colon + 1), out.Last) && out.Last.Sheet().empty());
}

} // namespace

namespace {

// The place of each 3D reference's extern sheet: tRef3d, tArea3d, tRefErr3d
// and tAreaErr3d hold it first.
template <typename F>
void ForEachExternSheetPlace(const TBytes& tokens, F&& visit)
{
    for (size_t at = 0; at < tokens.size();) {
        const size_t length = PtgLength(tokens, at);
        if (length == 0)
            return;
        // Unlike ForEachReferencePtg, this range takes in the error forms 0x1C and 0x1D, which
        // still carry a sheet to be mapped.
        const int32_t base = tokens[at] >= 0x20 ? tokens[at] & 0x1F : -1;
        if (base >= 0x1A && base <= 0x1D)
            visit(at + 1);
        at += length;
    }
}

} // namespace

void MapLinkExternSheet(TBytes& tokens, const std::function<int32_t(int32_t)>& map)
{
    ForEachExternSheetPlace(tokens, [&](size_t place) {
        const int32_t mapped = map(WordAt(tokens, place));
        // A result outside the 16-bit field leaves the reference on its old extern sheet, so map
        // can return a negative number to keep it.
        if (mapped >= 0 && mapped <= 0xFFFF)
            PutWord(tokens, place, static_cast<uint32_t>(mapped));
    });
}

void ForEachLinkExternSheet(const TBytes& tokens, const std::function<void(int32_t)>& visit)
{
    ForEachExternSheetPlace(tokens, [&](size_t place) { visit(WordAt(tokens, place)); });
}

void ArrangeLinkTokens(TBytes& tokens, const TLinkEdit& edit, const std::function<bool(int32_t)>& isEditedSheet,
                       bool onEditedSheet)
{
    ForEachReferencePtg(tokens, [&](size_t at, bool area, bool is3d) {
        // A 3D reference is judged by its own extern sheet and a plain one by where the object
        // lies. Returning skips this reference only; the walk goes on.
        if (is3d ? !isEditedSheet(WordAt(tokens, at + 1)) : !onEditedSheet)
            return;
        std::unique_ptr<TBaseRefToken> token = ReadBiffReference(tokens, at, area, is3d);
        ArrangeReference(*token, edit);
        WriteBiffReference(*token, tokens, at, is3d);
    });
}

void LinkReferenceExtent(const TBytes& tokens, int32_t& lastRow, int32_t& lastCol)
{
    // The start of -1 remains if no reference is met, which tells a formula without cells from one
    // naming row 0.
    lastRow = lastCol = -1;
    // Read in place, as ReadBiffReference lays them out: the summaries of
    // links read every formula of a sheet.
    ForEachReferencePtg(tokens, [&](size_t ptg, bool area, bool is3d) {
        const size_t at = ptg + (is3d ? 3 : 1);
        if (area) {
            lastRow = std::max({lastRow, static_cast<int32_t>(WordAt(tokens, at)),
                                static_cast<int32_t>(WordAt(tokens, at + 2))});
            // The mask drops the relative flags, without which a relative column 3, stored as
            // 0xC003, would count as 49155.
            lastCol = std::max({lastCol, WordAt(tokens, at + 4) & 0x3FFF, WordAt(tokens, at + 6) & 0x3FFF});
        } else {
            lastRow = std::max(lastRow, static_cast<int32_t>(WordAt(tokens, at)));
            lastCol = std::max(lastCol, WordAt(tokens, at + 2) & 0x3FFF);
        }
    });
}

namespace {

// The token is a plain reference even when the text names a sheet, since the sheet lives on in the
// prefix. Addresses become 0-based: $B$2 gives row 1 and column 1.
std::unique_ptr<TBaseRefToken> LinkToken(const TLinkText& link)
{
    const TCellAddress& a = link.First;
    const TCellAddress& b = link.IsArea ? link.Last : link.First;
    if (link.IsArea)
        return std::make_unique<TAreaToken>(0x25, a.Row() - 1, a.Col() - 1, a.RowAbsolute(), a.ColAbsolute(),
                                            b.Row() - 1, b.Col() - 1, b.RowAbsolute(), b.ColAbsolute());
    return std::make_unique<TRefToken>(0x24, a.Row() - 1, a.Col() - 1, a.RowAbsolute(), a.ColAbsolute());
}

// The relative parts of the reference moved by the offsets; past the
// limits, its error form.
void OffsetRelative(TBaseRefToken& token, int32_t rowOffset, int32_t colOffset, int32_t lastRow, int32_t lastCol)
{
    // Each coordinate moves only if it is relative. Once one of them has turned the token into its
    // error form, the remaining ones are left alone.
    const auto offset = [&token](int32_t& coordinate, bool absolute, int32_t by, int32_t last) {
        if (!absolute && by != 0 && !token.IsRefError())
            token.OffsetCoordinate(coordinate, -1, by, false, last);
    };
    // The corners move independently: $A1:$A$5 moved by two rows becomes $A3:$A$5.
    if (auto* a = dynamic_cast<TAreaToken*>(&token)) {
        offset(a->Row1, a->Row1Abs, rowOffset, lastRow);
        offset(a->Row2, a->Row2Abs, rowOffset, lastRow);
        offset(a->Col1, a->Col1Abs, colOffset, lastCol);
        offset(a->Col2, a->Col2Abs, colOffset, lastCol);
    } else if (auto* r = dynamic_cast<TRefToken*>(&token)) {
        offset(r->Row, r->RowAbs, rowOffset, lastRow);
        offset(r->Col, r->ColAbs, colOffset, lastCol);
    }
}

std::u16string LinkTextOf(std::u16string_view prefix, const TBaseRefToken& token)
{
    std::u16string out(prefix);
    // The prefix stays in front of the error, as in Sheet1!#REF!.
    if (token.IsRefError())
        return out + u"#REF!";
    if (const auto* area = dynamic_cast<const TAreaToken*>(&token))
        return out + TCellAddress::EncodeA1(area->Row1 + 1, area->Col1 + 1, area->Row1Abs, area->Col1Abs) + u":" +
               TCellAddress::EncodeA1(area->Row2 + 1, area->Col2 + 1, area->Row2Abs, area->Col2Abs);
    // The cast holds because LinkToken makes only area and cell tokens, and areas have returned
    // above.
    const auto& ref = static_cast<const TRefToken&>(token);
    return out + TCellAddress::EncodeA1(ref.Row + 1, ref.Col + 1, ref.RowAbs, ref.ColAbs);
}

} // namespace

std::u16string ArrangeLinkText(std::u16string_view text, const TLinkEdit& edit, std::u16string_view sheetName)
{
    TLinkText link;
    // Text that is no reference, or that names another sheet, comes back unchanged. One without a
    // sheet is taken to mean the edited one.
    if (!ParseLinkText(text, link) || (!link.First.Sheet().empty() && !EqualsIgnoreAsciiCase(link.First.Sheet(), sheetName)))
        return std::u16string(text);
    std::unique_ptr<TBaseRefToken> token = LinkToken(link);
    ArrangeReference(*token, edit);
    return LinkTextOf(link.Prefix, *token);
}

void OffsetLinkTokens(TBytes& tokens, int32_t rowOffset, int32_t colOffset)
{
    if (rowOffset == 0 && colOffset == 0)
        return;
    // As far as the BIFF8 fields reach.
    const int32_t lastRow = std::min(MaxRow(), 0xFFFF), lastCol = std::min(MaxColumn(), 0x3FFF);
    // There is no sheet test here, unlike in ArrangeLinkTokens: the object itself moves, so
    // relative references to other sheets shift as well.
    ForEachReferencePtg(tokens, [&](size_t at, bool area, bool is3d) {
        std::unique_ptr<TBaseRefToken> token = ReadBiffReference(tokens, at, area, is3d);
        OffsetRelative(*token, rowOffset, colOffset, lastRow, lastCol);
        WriteBiffReference(*token, tokens, at, is3d);
    });
}

std::u16string OffsetLinkText(std::u16string_view text, int32_t rowOffset, int32_t colOffset)
{
    TLinkText link;
    if ((rowOffset == 0 && colOffset == 0) || !ParseLinkText(text, link))
        return std::u16string(text);
    std::unique_ptr<TBaseRefToken> token = LinkToken(link);
    // Text is not bound to the BIFF8 field widths, so the full sheet limits apply here.
    OffsetRelative(*token, rowOffset, colOffset, MaxRow(), MaxColumn());
    return LinkTextOf(link.Prefix, *token);
}

bool IsLinkReferenceText(std::u16string_view text)
{
    TLinkText link;
    return ParseLinkText(text, link);
}

// The target is written only when the text parses; on false it keeps its former contents.
bool ReadLinkTarget(std::u16string_view text, TLinkTarget& target)
{
    TLinkText link;
    if (!ParseLinkText(text, link))
        return false;
    target.Sheet = link.First.Sheet();
    target.IsArea = link.IsArea;
    return true;
}

// The sheet named in the text is not looked at; the caller turns it into externSheet beforehand,
// and a negative value asks for the plain form. For example, $B$2 with -1 gives the five bytes 24
// 01 00 01 00.
TBytes LinkTokens(std::u16string_view text, int32_t externSheet)
{
    TLinkText link;
    if (!ParseLinkText(text, link))
        return {};
    const TCellAddress& a = link.First;
    const TCellAddress& b = link.IsArea ? link.Last : link.First;
    const bool is3d = externSheet >= 0;
    const size_t at = is3d ? 3 : 1;
    // WriteBiffReference does not grow the bytes, so they get their full size first: 5 or 9 for a
    // plain cell or area, 7 or 11 for a 3D one.
    TBytes tokens(at + (link.IsArea ? 8 : 4), 0);
    if (is3d)
        PutWord(tokens, 1, static_cast<uint32_t>(externSheet));
    if (link.IsArea)
        WriteBiffReference(TAreaToken(is3d ? 0x3B : 0x25, a.Row() - 1, a.Col() - 1, a.RowAbsolute(), a.ColAbsolute(),
                                      b.Row() - 1, b.Col() - 1, b.RowAbsolute(), b.ColAbsolute()),
                           tokens, 0, is3d);
    else
        WriteBiffReference(TRefToken(is3d ? 0x3A : 0x24, a.Row() - 1, a.Col() - 1, a.RowAbsolute(), a.ColAbsolute()),
                           tokens, 0, is3d);
    return tokens;
}

} // namespace zv
