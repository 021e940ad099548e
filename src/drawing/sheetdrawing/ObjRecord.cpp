/*
 * Parses the body of an OBJ record into subrecords, answers questions about the object from them
 * and writes them back. Read cuts the body into pieces and passes them to Add, which holds one
 * subrecord per type in a fixed order; what it refuses stays as raw bytes that Save appends last.
 * The getters look a subrecord up with Find and test words at fixed offsets. The picture options
 * have to be held before the picture formula is read, since their flags decide its layout.
 * ObjFormulaRange works apart from the record, on token bytes alone.
 */
#include "drawing/sheetdrawing/ObjRecord.h"

#include <algorithm>

#include "drawingmodel/shapes/ObjectProperties.h"

namespace zv {

namespace {

// Gives 0 when the word is not wholly inside the bytes, so callers can read a field of a short
// body without a check of their own.
uint16_t WordOf(TByteSpan b, size_t pos)
{
    return pos + 2 <= b.size() ? static_cast<uint16_t>(b[pos] | (b[pos + 1] << 8)) : 0;
}

void PutWord(TBytes& out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

TBytes Slice(TByteSpan b, size_t from, size_t to)
{
    // The start is clamped first because std::clamp needs its lower bound not above its upper one.
    // Bytes 8 to 14 of a 10-byte body give the last 2, and a start past the end gives none.
    from = std::min(from, b.size());
    to = std::clamp(to, from, b.size());
    return TBytes(b.begin() + static_cast<std::ptrdiff_t>(from), b.begin() + static_cast<std::ptrdiff_t>(to));
}

// The place of a subrecord type in the record, smallest first; -1: none.
int32_t Rank(uint16_t ft)
{
    // Indexed by ft, so the common data (0x15) comes first with rank 0. Picture options (rank 3)
    // stand before the picture formula (rank 9), which Read relies on when it meets the saved body
    // again. The end subrecord has no rank here; PassesOver settles it before ranks are compared.
    static constexpr int8_t ranks[] = {-1, -1, -1, -1, 8, -1, 1, 2, 3, 9, 4, 5, 6, 7, 11, 17, 15, 14, 12, 16, 10, 0};
    return ft < std::size(ranks) ? ranks[ft] : -1;
}

// A new subrecord goes after every item it passes over: the end subrecord
// passes over all and is passed by none; one without a rank keeps the
// file's order; ranked ones go after unranked and lower-ranked ones.
bool PassesOver(uint16_t added, uint16_t item)
{
    if (item == TObjRecord::FtEnd)
        return false;
    if (added == TObjRecord::FtEnd)
        return true;
    const int32_t a = Rank(added), b = Rank(item);
    return a < 0 || b < 0 || b < a;
}

// A picture formula that is one table token (ptg 0x02, row and column).
bool IsTableToken(const TBytes& tokens) { return tokens.size() == 5 && (tokens[0] & 0x1F) == 0x02; }

} // namespace

// --- Object formulas -------------------------------------------------------------------

TObjFormula TObjFormula::Read(TByteSpan body, size_t& pos)
{
    TObjFormula f;
    if (pos + 2 > body.size()) {
        pos = body.size();
        return f;
    }
    const size_t declared = WordOf(body, pos);
    pos += 2;
    // A length past the body is cut to what is left, so pos cannot leave the body.
    const size_t length = std::min(declared, body.size() - pos);
    if (length < 6) {
        // Too short for its token count: kept as it is.
        f.Extra = Slice(body, pos, pos + length);
    } else {
        // The branch above guarantees 6 bytes, so the subtraction cannot wrap. With a length of 12
        // and a token count of 5, 5 bytes become tokens, the last one goes to Extra, and pos moves
        // 14 in all.
        const size_t cce = std::min<size_t>(WordOf(body, pos) & 0x7FFF, length - 6);
        f.Tokens = Slice(body, pos + 6, pos + 6 + cce);
        f.Extra = Slice(body, pos + 6 + cce, pos + length);
    }
    pos += length;
    return f;
}

size_t TObjFormula::TotalSize() const
{
    // An empty formula is only its length word of 0.
    if (IsEmpty())
        return 2;
    // 5 token bytes and no extra make n 11; with the length word and one padding byte the total is
    // 14.
    const size_t n = 6 + Tokens.size() + Extra.size();
    return 2 + n + (n & 1);
}

void TObjFormula::WriteTo(TBytes& out) const
{
    const size_t size = TotalSize();
    // The length counts the padding byte too. Read then returns that byte in Extra, which makes
    // the size even, so saving again adds no second one.
    PutWord(out, size - 2);
    if (IsEmpty())
        return;
    PutWord(out, Tokens.size());
    out.insert(out.end(), 4, 0);
    out.insert(out.end(), Tokens.begin(), Tokens.end());
    out.insert(out.end(), Extra.begin(), Extra.end());
    if ((6 + Tokens.size() + Extra.size()) & 1)
        out.push_back(0);
}

// --- Subrecords ------------------------------------------------------------------------

uint16_t TObjSubrecord::WordAt(size_t offset) const { return WordOf(Data, offset); }

void TObjSubrecord::SetWordAt(size_t offset, uint16_t value)
{
    // A write past the end is dropped, as the data never grows here; a subrecord cut short keeps
    // its bytes.
    if (offset + 2 > Data.size())
        return;
    Data[offset] = static_cast<uint8_t>(value & 0xFF);
    Data[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void TObjSubrecord::WriteTo(TBytes& out) const
{
    // Raw data already begins with its own type and length words.
    if (Kind == TObjSubrecordKind::Raw) {
        out.insert(out.end(), Data.begin(), Data.end());
        return;
    }
    PutWord(out, Ft);
    if (Kind == TObjSubrecordKind::PictureFormula) {
        // The length is summed anew from the parts written below, because an edit may have changed
        // the formulas since Head was read. Any part added to the output here has to be added to
        // this sum as well.
        size_t cb = Formula.TotalSize() + Tail.size() + Data.size();
        if (HasLinks)
            cb += LinkedCell.TotalSize() + FillRange.TotalSize();
        PutWord(out, cb);
    } else {
        // List data writes back the length word it was read with. The plain formula kinds have an
        // empty Head, since the formula's own length word serves as the subrecord's.
        out.insert(out.end(), Head.begin(), Head.end());
    }
    Formula.WriteTo(out);
    out.insert(out.end(), Tail.begin(), Tail.end());
    if (HasLinks) {
        LinkedCell.WriteTo(out);
        FillRange.WriteTo(out);
    }
    // Bytes the subrecord's length covered beyond what was read.
    out.insert(out.end(), Data.begin(), Data.end());
}

// --- The record ------------------------------------------------------------------------

TObjRecord TObjRecord::Read(TByteSpan body)
{
    TObjRecord record;
    size_t pos = 0;
    const size_t size = body.size();
    // Each round moves on by at least 4 bytes, since shorter rests leave through the break below;
    // so the loop ends on any body.
    while (pos < size) {
        const uint16_t ft = WordOf(body, pos);
        if (size - pos < 4 || ft == FtEnd) {
            // The end subrecord keeps what follows it, padding included.
            TObjSubrecord end;
            // A single leftover byte makes WordOf return 0, which equals FtEnd. The value 0xFFFF
            // keeps it from being taken for an end subrecord and sends it to the unread bytes.
            end.Ft = size - pos < 2 ? 0xFFFF : ft;
            end.Data = Slice(body, pos, size);
            if (end.Ft != FtEnd || !record.Add(std::move(end)))
                record.unread_.push_back(Slice(body, pos, size));
            break;
        }
        const size_t cb = WordOf(body, pos + 2);
        const size_t declaredEnd = std::min(size, pos + 4 + cb);
        TObjSubrecord sub;
        sub.Ft = ft;
        // For the plain formula kinds the subrecord's length word is also the formula's, so
        // reading starts right after the type.
        size_t p = pos + 2;
        switch (ft) {
        case FtMacro:
        case FtScrollFormula:
        case FtCheckBoxFormula:
            sub.Kind = TObjSubrecordKind::Formula;
            sub.Formula = TObjFormula::Read(body, p);
            break;
        case FtPictureFormula: {
            sub.Kind = TObjSubrecordKind::PictureFormula;
            sub.Head = Slice(body, pos + 2, pos + 4);
            p = std::min(size, pos + 4);
            sub.Formula = TObjFormula::Read(body, p);
            // Only subrecords already added are seen. If the options come later in the body, their
            // flags count as 0 here, and bytes within the declared length that would have been
            // tail or links end up in Data.
            const TObjSubrecord* options = record.Find(FtPictureOptions);
            const uint16_t pio = options ? options->WordAt(4) : 0;
            // Adds up the bytes between the formula and the links: 4 after a table token, 4 for
            // the stream flag, and for a control a 4-byte key length with its key. Flags 0x0030
            // without a table token and a key of 8 bytes give 4 + 4 + 8 = 16.
            size_t after = IsTableToken(sub.Formula.Tokens) ? 4 : 0;
            if (pio & 0x0020)
                after += 4;
            if (pio & 0x0010) {
                // The key length stands where the key begins.
                const size_t at = p + after;
                const uint32_t key = at + 4 <= size ? (WordOf(body, at) | (uint32_t{WordOf(body, at + 2)} << 16)) : 0;
                // Capping the key at the body size keeps the sum from overflowing; the tail's end
                // is clamped again below.
                after += 4 + std::min<size_t>(key, size);
            }
            const size_t tailEnd = std::min(size, p + after);
            sub.Tail = Slice(body, p, tailEnd);
            p = tailEnd;
            if (pio & 0x0010) {
                sub.HasLinks = true;
                // The two links follow each other, and each Read moves p, so their order is part
                // of the format.
                sub.LinkedCell = TObjFormula::Read(body, p);
                sub.FillRange = TObjFormula::Read(body, p);
            }
            break;
        }
        case FtListData:
            // Runs to the end of the record whatever its length says.
            sub.Kind = TObjSubrecordKind::ListData;
            // As the tail takes all remaining bytes, an end subrecord behind the list data stays
            // inside the tail and is not found as an item.
            sub.Head = Slice(body, pos + 2, pos + 4);
            p = pos + 4;
            sub.Formula = TObjFormula::Read(body, p);
            sub.Tail = Slice(body, p, size);
            p = size;
            break;
        default:
            // At least 4 bytes are left at this point, so the length set below cannot wrap. A
            // declared length of 18 with only 12 bytes left gives 12 bytes and a length of 8.
            sub.Data = Slice(body, pos, declaredEnd);
            // A length past the body counts what is there.
            sub.SetWordAt(2, static_cast<uint16_t>(sub.Data.size() - 4));
            // Only the reserved bytes after the flags are cleared.
            if (ft == FtCommon)
                for (size_t i = 10; i < sub.Data.size(); ++i)
                    sub.Data[i] = 0;
            p = declaredEnd;
            break;
        }
        // A formula's own length may reach past the subrecord's declared end, or stop short of it.
        // The farther point wins, so no byte is read twice and a gap is kept in Data.
        const size_t next = std::max(p, declaredEnd);
        if (sub.Kind != TObjSubrecordKind::Raw)
            sub.Data = Slice(body, p, next);
        // A repeated type is kept as raw bytes. They are cut from the body again because sub has
        // been moved from even when Add refuses it.
        if (!record.Add(std::move(sub)))
            record.unread_.push_back(Slice(body, pos, next));
        pos = next;
    }
    return record;
}

// The pointer goes into the item vector, so a later Add or RemoveFormula can leave it dangling.
// Unread bytes are not searched.
const TObjSubrecord* TObjRecord::Find(uint16_t ft) const
{
    for (const TObjSubrecord& s : items_)
        if (s.Ft == ft)
            return &s;
    return nullptr;
}

bool TObjRecord::Add(TObjSubrecord subrecord)
{
    // Counted before the duplicate test, so a refused subrecord moves the count too.
    NoteFormulaHolderChange();
    if (Find(subrecord.Ft))
        return false;
    // Stops at the first item that is not passed over. A macro (rank 8) added to common data (0)
    // and a picture formula (9) passes the first and lands between them.
    size_t at = 0;
    while (at < items_.size() && PassesOver(subrecord.Ft, items_[at].Ft))
        ++at;
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(subrecord));
    return true;
}

int32_t TObjRecord::GetObjType() const
{
    const TObjSubrecord* cmo = Find(FtCommon);
    // -1 tells a missing subrecord from a group, whose type is 0.
    return cmo ? cmo->WordAt(4) : -1;
}

int32_t TObjRecord::GetObjId() const
{
    const TObjSubrecord* cmo = Find(FtCommon);
    return cmo ? cmo->WordAt(6) : 0;
}

// The field holds 16 bits, so an id of 65537 is stored as 1. Without common data nothing changes.
void TObjRecord::SetObjId(int32_t id)
{
    for (TObjSubrecord& s : items_)
        if (s.Ft == FtCommon)
            s.SetWordAt(6, static_cast<uint16_t>(id));
}

int32_t TObjRecord::GetCmoFlags() const
{
    const TObjSubrecord* cmo = Find(FtCommon);
    return cmo ? cmo->WordAt(8) : 0;
}

bool TObjRecord::HasExtensionXml() const
{
    return Extension && !Extension->Xml.empty() && Extension->Kind != 0;
}

bool TObjRecord::GetPrint() const
{
    constexpr int32_t CmoPrint = 0x0010;
    return (GetCmoFlags() & CmoPrint) != 0 && !HasExtensionXml();
}

bool TObjRecord::GetPioGrbitFlag(uint16_t mask) const
{
    const TObjSubrecord* pio = Find(FtPictureOptions);
    // With several bits in the mask, one of them set is enough.
    return pio && (pio->WordAt(4) & mask) != 0;
}

int32_t TObjRecord::GetCheckState() const
{
    const TObjSubrecord* data = Find(FtCheckBoxData);
    // A missing subrecord gives 2, but one too short to hold the word reads as 0.
    const int32_t state = data ? data->WordAt(4) : 2;
    return state == 0 || state == 1 ? state : 2;
}

namespace {

// Where each subrecord keeps its flat flag: word offset from the ft (in the
// list-box tail for list data) and bit.
struct TFlatFlag {
    uint16_t Ft;
    size_t Offset;
    uint16_t Bit;
};
// The order matters to GetIs3D, which answers from the first type held. A set bit means flat.
constexpr TFlatFlag FlatFlags[] = {{TObjRecord::FtCheckBoxData, 10, 0x0001},
                                   {TObjRecord::FtGroupBox, 8, 0x0001},
                                   {TObjRecord::FtListData, 4, 0x0008},
                                   {TObjRecord::FtScrollBar, 22, 0x0008}};

constexpr uint16_t ListUseCombo = 0x0001;
constexpr uint16_t ListTypeAutoFilter = 3;

uint16_t TailWord(const TBytes& tail, size_t at)
{
    return at + 2 <= tail.size() ? static_cast<uint16_t>(tail[at] | (tail[at + 1] << 8)) : 0;
}

uint16_t ListFlags(const TObjRecord& obj)
{
    const TObjSubrecord* list = obj.Find(TObjRecord::FtListData);
    return list ? TailWord(list->Tail, 4) : 0;
}

// One reference, area or name token and nothing else (BIFF8 sizes).
bool IsOneReferenceToken(const TBytes& tokens)
{
    if (tokens.empty() || tokens[0] < 0x20)
        return false;
    // Folds the three operand classes into one, so 0x24, 0x44 and 0x64 all count as a reference.
    // The exact size then proves that no other token follows.
    switch ((tokens[0] & 0x1F) | 0x20) {
    case 0x23:  // tName
    case 0x24:  // tRef
        return tokens.size() == 5;
    case 0x25:  // tArea
        return tokens.size() == 9;
    case 0x39:  // tNameX
    case 0x3A:  // tRef3d
        return tokens.size() == 7;
    case 0x3B:  // tArea3d
        return tokens.size() == 11;
    default:
        return false;
    }
}

} // namespace

bool TObjRecord::GetIs3D() const
{
    for (const TFlatFlag& f : FlatFlags)
        if (const TObjSubrecord* sub = Find(f.Ft))
            return ((f.Ft == FtListData ? TailWord(sub->Tail, f.Offset) : sub->WordAt(f.Offset)) & f.Bit) == 0;
    return true;
}

void TObjRecord::SetIs3D(bool value)
{
    for (const TFlatFlag& f : FlatFlags) {
        TObjSubrecord* sub = FindToEdit(f.Ft);
        if (!sub)
            continue;
        if (f.Ft != FtListData) {
            const uint16_t w = sub->WordAt(f.Offset);
            // Turning 3-D on clears the bit and leaves the others: 0x0003 in check-box data
            // becomes 0x0002.
            sub->SetWordAt(f.Offset, static_cast<uint16_t>(value ? w & ~f.Bit : w | f.Bit));
        } else if (sub->Tail.size() >= f.Offset + 2) {
            // The list-box word lies in the tail, which SetWordAt does not reach, so its two bytes
            // are written by hand.
            const uint16_t w = TailWord(sub->Tail, f.Offset);
            const auto flags = static_cast<uint16_t>(value ? w & ~f.Bit : w | f.Bit);
            sub->Tail[f.Offset] = static_cast<uint8_t>(flags);
            sub->Tail[f.Offset + 1] = static_cast<uint8_t>(flags >> 8);
        }
    }
}

bool TObjRecord::IsAutoFilterDropDown() const
{
    const uint16_t flags = ListFlags(*this);
    // The high byte is the list type. Flags 0x0301 have the combo bit and type 3, an autofilter
    // arrow; 0x0201 passes only the test for built-in drop-downs.
    return (flags & ListUseCombo) && (flags >> 8) == ListTypeAutoFilter;
}

bool TObjRecord::IsBuiltInDropDown() const
{
    const uint16_t flags = ListFlags(*this);
    return (flags & ListUseCombo) && (flags >> 8) != 0;
}

bool TObjRecord::IsLinkedPicture() const
{
    const TObjSubrecord* pict = Find(FtPictureFormula);
    // A record without picture options passes the flag test, so its formula alone decides.
    return pict && !GetPioGrbitFlag(PioDde | PioControl) && IsOneReferenceToken(pict->Formula.Tokens);
}

bool TObjRecord::IsOleObject() const
{
    // A DDE formula of a single reference counts here, because IsLinkedPicture turns DDE down.
    // Without picture options the answer is false.
    return HasPictureFormula() && !IsLinkedPicture() && Find(FtPictureOptions) && !GetPioGrbitFlag(PioControl);
}

bool TObjRecord::IsFormControl() const
{
    switch (GetObjType()) {
    case OtButton: case 11: case 12: case 14: case 16: case 17: case 18: case 19: return true;
    case 20: return !IsBuiltInDropDown();
    default: return false;
    }
}

const TPartsAndRelationships* TObjRecord::GetRelationships() const
{
    const TObjSubrecord* pict = Find(FtPictureFormula);
    // The subrecord keeps its share of the parts; the caller gets a bare pointer and must not
    // outlive that share.
    return pict ? pict->Relationships.get() : nullptr;
}

bool TObjRecord::IsEmbeddedControl() const { return IsControl() && GetRelationships(); }

bool TObjRecord::IsOleObjectWithData() const { return IsOleObject() && (GetRelationships() || GetDde()); }

void TObjRecord::RemoveFormula(uint16_t ft)
{
    NoteFormulaHolderChange();
    const auto it = std::find_if(items_.begin(), items_.end(), [ft](const TObjSubrecord& s) { return s.Ft == ft; });
    if (it == items_.end() || it->Kind == TObjSubrecordKind::Raw)
        return;
    // Macro, scroll and check-box formulas are read without head or tail, so they go entirely.
    // Picture formulas and list data carry bytes of their own and stay, losing their tokens while
    // Extra remains.
    if (it->Head.empty() && it->Tail.empty() && !it->HasLinks)
        items_.erase(it);
    else
        it->Formula.Tokens.clear();
}

namespace {

// The formulas of the subrecords, for a const or a mutable walk.
template <class Subrecords, class Visit>
void VisitObjFormulas(Subrecords& items, const Visit& visit)
{
    for (auto& sub : items) {
        if (sub.Kind == TObjSubrecordKind::Raw)
            continue;
        visit(sub.Formula);
        if (sub.HasLinks) {
            visit(sub.LinkedCell);
            visit(sub.FillRange);
        }
    }
}

} // namespace

void TObjRecord::ForEachFormula(const std::function<void(TObjFormula&)>& visit)
{
    // Counted before the walk, whether or not the visitor changes anything; a walk that only reads
    // should use ForEachFormulaToRead.
    NoteFormulaHolderChange();
    VisitObjFormulas(items_, visit);
}

void TObjRecord::ForEachFormulaToRead(const std::function<void(const TObjFormula&)>& visit) const
{
    VisitObjFormulas(items_, visit);
}

TBytes TObjRecord::Save() const
{
    TBytes out;
    for (const TObjSubrecord& s : items_)
        s.WriteTo(out);
    // Unread bytes come last, after an end subrecord if there is one, so a repeated subrecord does
    // not return to its former place.
    for (const TBytes& b : unread_)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

namespace {

// The bytes of the BIFF8 token at the position, its id included; 0 for a
// token cut short or of a kind object formulas do not hold.
size_t ObjTokenSize(TByteSpan tokens, size_t at)
{
    const uint8_t ptg = tokens[at];
    const size_t left = tokens.size() - at;
    if (ptg >= 0x03 && ptg <= 0x16)
        return 1;  // operators, parentheses, missing argument
    switch (ptg) {
    case 0x01:  // tExp
    case 0x02:  // tTbl
        return 5;
    case 0x17:  // tStr: count, flags, characters
        // Three bytes of id, count and flags, then one or two bytes a character: two 16-bit
        // characters take 3 + 2 * 2 = 7.
        return left < 3 ? 0 : 3 + size_t{tokens[at + 1]} * ((tokens[at + 2] & 1) ? 2 : 1);
    case 0x19:  // tAttr; a choose carries its jump table
        if (left < 4)
            return 0;
        // The jump table has one 2-byte offset more than the count says: a count of 2 gives 4 + 2
        // * 3 = 10.
        return (tokens[at + 1] & 0x04) ? 4 + 2 * (size_t{tokens[at + 2]} + (size_t{tokens[at + 3]} << 8) + 1) : 4;
    case 0x1C:  // tErr
    case 0x1D:  // tBool
        // Fixed sizes are returned without a look at the bytes left; the caller compares them.
        return 2;
    case 0x1E: return 3;  // tInt
    case 0x1F: return 9;  // tNum
    default: break;
    }
    if (ptg < 0x20)
        return 0;
    switch ((ptg & 0x1F) | 0x20) {
    case 0x20: return 8;                        // tArray (its values follow the formula)
    case 0x21: case 0x29: return 3;             // tFunc, tMemFunc
    case 0x22: return 4;                        // tFuncVar
    case 0x23: case 0x24: case 0x2A: case 0x2C: return 5;  // tName, tRef, tRefErr, tRefN
    case 0x25: case 0x2B: case 0x2D: return 9;  // tArea, tAreaErr, tAreaN
    case 0x26: case 0x27: case 0x28: return 7;  // tMemArea, tMemErr, tMemNoMem
    case 0x39: case 0x3A: case 0x3C: return 7;  // tNameX, tRef3d, tRefErr3d
    case 0x3B: case 0x3D: return 11;            // tArea3d, tAreaErr3d
    default: return 0;
    }
}

} // namespace

TByteSpan LastObjToken(TByteSpan tokens)
{
    size_t last = 0, at = 0;
    while (at < tokens.size()) {
        const size_t size = ObjTokenSize(tokens, at);
        // A size of 0 would keep the walk in place forever, and a larger one than the rest would
        // leave the bytes. Either way no token is given, even if earlier ones were whole.
        if (size == 0 || size > tokens.size() - at)
            return {};
        last = at;
        at += size;
    }
    // A view into the caller's bytes. A 5-byte reference followed by a parenthesis (0x15) gives
    // just that last byte, and empty input gives an empty view.
    return tokens.subspan(last);
}

TCellAddressRange ObjFormulaRange(TByteSpan formula, const std::function<std::u16string(int32_t)>& externSheet,
                                  const TObjNameRange& nameRange)
{
    // The walk proves the last token whole, so the word reads below need no bounds checks: a 3-D
    // area reads up to offset 10 of its 11 bytes.
    const TByteSpan tokens = LastObjToken(formula);
    if (tokens.empty() || tokens[0] < 0x20)
        return TCellAddressRange::Empty();
    const auto word = [&tokens](size_t at) { return static_cast<uint16_t>(tokens[at] | (tokens[at + 1] << 8)); };
    const uint8_t ptg = (tokens[0] & 0x1F) | 0x20;
    if (ptg == 0x23)
        return nameRange ? nameRange(word(1)) : TCellAddressRange::Empty();
    const bool threeD = ptg == 0x3A || ptg == 0x3B;
    const bool area = ptg == 0x25 || ptg == 0x3B;
    if (ptg != 0x24 && ptg != 0x25 && !threeD)
        return TCellAddressRange::Empty();
    std::u16string sheet;
    size_t at = 1;
    if (threeD) {
        sheet = externSheet ? externSheet(word(1)) : std::u16string();
        if (sheet.empty())
            return TCellAddressRange::Empty();
        // Skips the id byte and the 2-byte extern sheet index.
        at = 3;
    }
    // Columns carry the relative flags: bit 14 the column's, bit 15 the row's.
    const auto corner = [&](uint16_t row, uint16_t col) {
        // Stored rows and columns start at 0 and a set flag means relative. Row word 4 with column
        // word 0x4002 gives row 5, column 3, the row absolute and the column relative: C$5.
        return TCellAddress::CreateWithSheet(sheet, int32_t{row} + 1, (col & 0x3FFF) + 1, (col & 0x8000) == 0,
                                             (col & 0x4000) == 0);
    };
    if (!area) {
        const TCellAddress cell = corner(word(at), word(at + 2));
        return TCellAddressRange{cell, cell};
    }
    // An area stores both rows first and then both columns, so each corner takes words that lie 4
    // bytes apart.
    return TCellAddressRange{corner(word(at), word(at + 4)), corner(word(at + 2), word(at + 6))};
}

} // namespace zv
