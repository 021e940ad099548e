/*
 * Rewrites old formula bytes ptg by ptg, copying source bytes in runs and replacing only what
 * BIFF8 lays out differently. ConvertFormulaInBody cuts the formula out of a record body and hands
 * it to TBiff5FormulaConverter, whose Convert runs one TConversion over it. The walk keeps a copy
 * position in the source, so each changed ptg first flushes what is pending, then appends its new
 * bytes, then skips its old ones. Array constants are read from behind the ptgs and collected in a
 * second buffer that CopyResult writes after the ptgs. The sheet classes at the top answer lookups
 * in the source's EXTERNSHEET texts and number the entries that converted 3-D references point to.
 */
#include "formulas/Biff5FormulaConverter.h"

#include "core/ByteReader.h"
#include "core/CodePages.h"
#include "core/StringComparer.h"
#include "model/ExternalLinkRecords.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "core/ByteArray.h"

#include <algorithm>
#include <cstring>

namespace zv {

// --- Extern sheets ---------------------------------------------------------------

size_t TExternSheetList::TExternalKeyHash::operator()(const TExternalKey& k) const
{
    // Must ignore case just as TExternalKeyEqual does: two keys that compare equal have to hash
    // alike or the map would miss them. The multiplications make the order of the three names
    // count.
    const TIgnoreCaseHash hash;
    size_t h = hash(k.Book);
    h = h * 31 + hash(k.First);
    return h * 31 + hash(k.Last);
}

bool TExternSheetList::TExternalKeyEqual::operator()(const TExternalKey& a, const TExternalKey& b) const
{
    const TZvIStringComparer& same = GetOrdinalIgnoreCaseComparer();
    return same.Equals(a.Book, b.Book) && same.Equals(a.First, b.First) && same.Equals(a.Last, b.Last);
}

int32_t TExternSheetList::FindOrAddLocal(int32_t firstSheet, int32_t lastSheet)
{
    // Count() is taken before the push below, so the stored index is the position the new entry is
    // about to get. When the pair is already there, the offered value is unused.
    const auto [found, added] = localIndex_.try_emplace({firstSheet, lastSheet}, Count());
    if (!added)
        return found->second;
    TExternSheetEntry e;
    e.FirstSheet = firstSheet;
    e.LastSheet = lastSheet;
    entries_.push_back(std::move(e));
    return Count() - 1;
}

int32_t TExternSheetList::FindOrAddExternal(std::u16string_view bookName, std::u16string_view firstSheetName,
                                            std::u16string_view lastSheetName)
{
    // The key holds its own copies, as the views need not outlive the call. Spellings that differ
    // only in case share one entry, which keeps the spelling it was first added with.
    const auto [found, added] = externalIndex_.try_emplace(
        TExternalKey{std::u16string(bookName), std::u16string(firstSheetName), std::u16string(lastSheetName)},
        Count());
    if (!added)
        return found->second;
    TExternSheetEntry e;
    e.IsLocal = false;
    e.BookName = bookName;
    e.FirstSheetName = firstSheetName;
    e.LastSheetName = lastSheetName;
    entries_.push_back(std::move(e));
    return Count() - 1;
}

const TExternSheetEntry& TExternSheetList::GetEntry(int32_t index) const
{
    if (index < 0 || index >= Count())
        RaiseIndexOutOfBounds();
    return entries_[static_cast<size_t>(index)];
}

int32_t TExternSheetList::FindOrAddExternalName(std::u16string_view bookName, std::u16string_view name)
{
    auto book = bookNames_.find(bookName);
    if (book == bookNames_.end())
        book = bookNames_.emplace(std::u16string(bookName), TBookNames{}).first;
    TBookNames& names = book->second;
    // The size plus one is taken before the name is appended: the first name gets 1 and stands at
    // Names[0], the second gets 2.
    const auto [found, added] =
        names.Index.try_emplace(std::u16string(name), static_cast<int32_t>(names.Names.size()) + 1);
    if (added)
        names.Names.emplace_back(name);
    return found->second;
}

std::vector<std::u16string> TExternSheetList::ExternalNames(std::u16string_view bookName) const
{
    const auto book = bookNames_.find(bookName);
    return book == bookNames_.end() ? std::vector<std::u16string>{} : book->second.Names;
}

void TBiff5ExternSheets::AddName(std::u16string name)
{
    if (!sheets_.empty())
        sheets_.back().second.push_back(std::move(name));
}

bool TBiff5ExternSheets::GetExternal(int32_t number, std::u16string& book, std::u16string& sheet) const
{
    if (number < 1 || number > Count())
        return false;
    // Numbers are 1-based, so record 1 is at position 0.
    const std::u16string& text = sheets_[static_cast<size_t>(number - 1)].first;
    // Codes 2, 3 and 4 name this workbook (a sheet of it, or none).
    if (text.empty() || (text[0] >= 2 && text[0] <= 4))
        return false;
    std::u16string path = DecodeBookPath(text);
    sheet.clear();
    // For "C:\dir\[Book.xls]Sheet1" the brackets are at 7 and 16: the sheet becomes "Sheet1" and
    // the path "C:\dir\Book.xls". Without a pair in this order the text is left whole and the
    // sheet stays empty.
    const size_t open = path.rfind(u'[');
    const size_t close = path.rfind(u']');
    if (open != std::u16string::npos && close != std::u16string::npos && open < close) {
        sheet = path.substr(close + 1);
        path = path.substr(0, open) + path.substr(open + 1, close - open - 1);
    }
    book = std::move(path);
    // The sheet may already be filled in when this answers false, so the outputs count only when
    // the answer is true.
    return !book.empty();
}

std::u16string TBiff5ExternSheets::NameAt(int32_t number, int32_t name) const
{
    if (number < 1 || number > Count())
        return {};
    const std::vector<std::u16string>& names = sheets_[static_cast<size_t>(number - 1)].second;
    return name >= 1 && name <= static_cast<int32_t>(names.size()) ? names[static_cast<size_t>(name - 1)]
                                                                   : std::u16string();
}

bool TExternSheetInFileList::IsSelfReference(int32_t index) const
{
    if (index < 0 || index >= Count())
        return false;
    const std::u16string& t = texts_[static_cast<size_t>(index)];
    return t.size() == 1 && (t[0] == 2 || t[0] == 0);
}

bool TExternSheetInFileList::HasSameBookPrefix(int32_t index) const
{
    if (index < 0 || index >= Count())
        return false;
    const std::u16string& t = texts_[static_cast<size_t>(index)];
    return t.size() > 1 && t[0] == 1 && t[1] == u':';
}

std::u16string TExternSheetInFileList::GetDocumentName(int32_t index) const
{
    if (index < 0 || index >= Count())
        return {};
    const std::u16string& t = texts_[static_cast<size_t>(index)];
    if (t.empty())
        return {};
    // Characters 0 to 9 at the start are codes and are cut off below; anything above is already
    // part of the name.
    if (t[0] > 9)
        return t;
    return t.substr(1);
}

std::u16string TExternSheetInFileList::GetSheetName(int32_t index) const
{
    if (index < 0 || index >= Count() || texts_[static_cast<size_t>(index)].size() <= 1)
        return {};
    // Old documents name their files with either separator, and Mac ones with ':'.
    std::u16string name = GetDocumentName(index);
    const size_t slash = name.find_last_of(u"\\/:");
    if (slash != std::u16string::npos)
        name.erase(0, slash + 1);
    // A dot in first place is no extension: "C:\dir\BUDGET.XLS" gives "BUDGET", but ".XLS" stays
    // as it is.
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string::npos && dot > 0)
        name.erase(dot);
    return name;
}

// --- The converter -----------------------------------------------------------------

namespace {

[[noreturn]] void RaiseUnsupportedToken(int32_t id) { RaiseXlsAdapterError(XlsErr::UnsupportedFormulaToken, {id}); }

// A text as a BIFF8 string: count (8 or 16 bits), option byte, characters
// compressed to one byte each when they all fit.
void PutBiff8String(TBytes& out, const std::u16string& text, bool wideCount)
{
    // One character above 0xFF makes the whole text wide, since the option byte holds for all of
    // its characters.
    const bool wide = std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    // The count is in characters, not bytes: a wide text of three characters has count 3 and six
    // bytes after the option byte.
    if (wideCount)
        AppendUInt16(out, static_cast<uint32_t>(text.size()));
    else
        out.push_back(static_cast<uint8_t>(text.size()));
    out.push_back(wide ? 1 : 0);
    for (char16_t c : text) {
        if (wide)
            AppendUInt16(out, c);
        else
            out.push_back(static_cast<uint8_t>(c));
    }
}

std::u16string DecodeBytes(TByteSpan bytes, const TCodePageDecoder* encoding)
{
    if (encoding)
        return encoding->Decode(bytes);
    return DecodeCodePage(DefaultAnsiCodePage, bytes);
}

// The state of one walk over one formula. The source bytes before copy_ are settled, either
// written to ptgs_ or left out; those from copy_ on are still pending. The options and both output
// buffers are held by reference and must outlive the object.
class TConversion {
public:
    TConversion(TByteSpan bytes, size_t start, size_t end, const TBiff5ConvertOptions& options, TBytes& ptgs,
                TBytes& extra)
        : r_(bytes), bytes_(bytes), end_(end), o_(options), ptgs_(ptgs), extra_(extra), copy_(start)
    {
        biff2_ = options.Version <= 2;
        // The extra data starts right behind the ptgs; each array constant read moves this on.
        x_ = end;
    }

    void Run(size_t start)
    {
        size_t p = start;
        while (p < end_) {
            const uint8_t ptg = r_.U8At(p);
            // Ids use seven bits, the upper two of them (0x60) for the operand class, so a set top
            // bit is no ptg.
            if (ptg >= 0x80)
                RaiseUnsupportedToken(ptg);
            // Folds the three operand classes into one case: 0x24, 0x44 and 0x64 all give 0x24.
            // Ids below 0x20 have no class and stay as they are.
            const int32_t base = ptg < 0x20 ? ptg : ((ptg & 0x1F) | 0x20);
            // Each case answers a position beyond p, so the loop moves on with every ptg.
            p = ConvertPtg(p, ptg, base);
        }
        // Ptgs that needed no change are still pending here; without this the unchanged tail of
        // the formula would be lost.
        Flush(end_);
    }

    size_t ExtraEnd() const { return x_; }

private:
    size_t Need(size_t p, size_t count) const
    {
        // Operands end with the ptgs; the extra data is no ptg space.
        if (p + count > end_)
            RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
        return p + count;
    }

    // Copies the pending source bytes up to upTo. A position already passed copies nothing and
    // does not move copy_ back.
    void Flush(size_t upTo)
    {
        if (upTo > copy_) {
            TByteSpan piece = bytes_.subspan(copy_, upTo - copy_);
            ptgs_.insert(ptgs_.end(), piece.begin(), piece.end());
        }
        copy_ = std::max(copy_, upTo);
    }

    // Skips source bytes without writing them. Whatever is pending before them must be flushed
    // first, or it is lost as well.
    void Drop(size_t upTo) { copy_ = upTo; }

    // The ptg just flushed gets another base id, keeping its class.
    void ChangeId(uint8_t sourcePtg, int32_t newBase)
    {
        // Works on the last byte written, so it must come right after Flush(p + 1) and before any
        // operand is appended. Example: 0x44 with new base 0x3A becomes 0x5A, the class bits 0x40
        // kept.
        ptgs_.back() = static_cast<uint8_t>((newBase & 0x1F) | (sourcePtg & 0x60));
    }

    // Converts the ptg at p and answers where the next one starts. A case that only returns Need
    // leaves its bytes pending, to be copied unchanged by a later Flush; Flush(p) with Drop(next)
    // removes the ptg altogether.
    size_t ConvertPtg(size_t p, uint8_t ptg, int32_t base)
    {
        const int32_t v = o_.Version;
        switch (base) {
        case 0x01:
        case 0x02:
            // BIFF2 has a row word and a column byte here. The appended zero is the high byte that
            // makes the column a little-endian word.
            if (biff2_) {
                const size_t next = Need(p, 4);
                Flush(next);
                ptgs_.push_back(0);
                return next;
            }
            return Need(p, 5);
        case 0x17:
            return ConvertString(p);
        case 0x19:
            return ConvertAttr(p);
        case 0x1A: {
            // tSheet: the references up to tEndSheet are on that sheet.
            const size_t next = Need(p, biff2_ ? 8 : 11);
            Flush(p);
            // The number in the ptg is 1-based and the list is 0-based. A stored 0 becomes -1,
            // which the list answers like any index outside it.
            sheetEntry_ = static_cast<int32_t>(r_.U8At(p + (biff2_ ? 5 : 7))) - 1;
            hasSheetEntry_ = true;
            Drop(next);
            return next;
        }
        case 0x1B: {
            const size_t next = Need(p, biff2_ ? 4 : 5);
            Flush(p);
            Drop(next);
            // From here on references are plain again; sheetEntry_ keeps its old value but is not
            // used while the flag is off.
            hasSheetEntry_ = false;
            return next;
        }
        case 0x1C:
        case 0x1D:
            return Need(p, 2);
        case 0x1E:
            return Need(p, 3);
        case 0x1F:
            return Need(p, 9);
        case 0x21:
        case 0x22: {
            // Versions 2 and 3 number functions with a byte.
            const size_t size = base == 0x21 ? 2 : 3;
            // The function number is the last byte of the ptg in both forms, so a zero appended
            // after it widens it to a word. From version 4 on it is a word already and the ptg
            // passes unchanged.
            if (v == 2 || v == 3) {
                const size_t next = Need(p, size);
                Flush(next);
                ptgs_.push_back(0);
                return next;
            }
            if (v == 4 || v == 5)
                return Need(p, size + 1);
            RaiseXlsAdapterError(XlsErr::InternalError);
        }
        // Only the ptg itself goes; the ptgs of the expression it covers follow it in the stream
        // and are converted in their turn.
        case 0x26:
        case 0x27:
        case 0x28: {
            const size_t next = Need(p, biff2_ ? 5 : 7);
            Flush(p);
            Drop(next);
            return next;
        }
        case 0x29:
        case 0x2E:
        case 0x2F: {
            const size_t next = Need(p, biff2_ ? 2 : 3);
            Flush(p);
            Drop(next);
            return next;
        }
        case 0x20:
        case 0x23:
        case 0x24:
        case 0x25:
        case 0x2A:
        case 0x2B:
        case 0x2C:
        case 0x2D:
        case 0x39:
        case 0x3A:
        case 0x3B:
        case 0x3C:
        case 0x3D:
            return ConvertOperand(p, ptg, base);
        default:
            // Operators, parentheses and the missing argument are a single byte without operands,
            // the same in BIFF8.
            if (base >= 0x03 && base <= 0x16)
                return p + 1;
            RaiseUnsupportedToken(ptg);
        }
    }

    size_t ConvertString(size_t p)
    {
        if (o_.ConvertStrings != 1) {
            // Already a BIFF8 short string: count, option byte, characters.
            const size_t count = r_.U8At(p + 1);
            // Bit 0 of the option byte means two bytes per character: 5 wide characters make a ptg
            // of 3 + 10 = 13 bytes.
            const bool wide = (r_.U8At(p + 2) & 1) != 0;
            return Need(p, 3 + count * (wide ? 2 : 1));
        }
        // The count is read before the bounds check, but Need covers its byte too, so a count
        // lying beyond the ptgs is still rejected.
        const size_t n = r_.U8At(p + 1);
        const size_t next = Need(p, 2 + n);
        // Keeps the id byte and replaces all after it. "abc" goes from 17 03 61 62 63 to 17 03 00
        // 61 62 63, one byte longer for the option byte.
        Flush(p + 1);
        PutBiff8String(ptgs_, DecodeBytes(bytes_.subspan(p + 2, n), o_.Encoding), false);
        Drop(next);
        return next;
    }

    size_t ConvertAttr(size_t p)
    {
        const uint8_t flags = r_.U8At(p + 1);
        // 0x02, 0x04 and 0x08 are the jumps of IF, CHOOSE and goto. 0x40 is whitespace, kept only
        // from version 4 on; the volatile and sum attributes are kept in every version.
        bool drop = (flags & 0x0E) != 0 || (o_.Version <= 3 && (flags & 0x40) != 0);
        size_t size = biff2_ ? 3 : 4;
        // The table has one offset more than the count says. With 3 choices that is 4 + 4 * 2 = 12
        // bytes, or 3 + 4 = 7 in BIFF2, where the count and offsets are bytes.
        if (flags & 0x04) {
            // A choose and its jump table.
            size = biff2_ ? 4 + r_.U8At(p + 2) : 6 + 2 * static_cast<size_t>(r_.U16At(p + 2));
            drop = true;
        }
        const size_t next = Need(p, size);
        if (drop) {
            Flush(p);
            Drop(next);
        } else if (biff2_) {
            Flush(next);
            // The BIFF2 attribute has a data byte where BIFF8 has a word; this is its high byte.
            ptgs_.push_back(0);
        }
        return next;
    }

    // Row and column fields: rows as words of 14 bits, columns as words
    // holding the two relative flags of their row. A relative row of an N
    // ptg is a signed offset and keeps its sign.
    void PutRowsAndCols(size_t at, bool area, bool offsets)
    {
        const int32_t count = area ? 2 : 1;
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t word = r_.U16At(at + 2 * static_cast<size_t>(i));
            // The low 14 bits are the row, bit 15 marks a relative row and bit 14 a relative
            // column.
            uint16_t row = word & 0x3FFF;
            // Bit 13 is the sign of a 14-bit offset: 0x3FFF becomes 0xFFFF, still -1 when read as
            // 16 bits.
            if (offsets && (word & 0x8000) && (row & 0x2000))
                row |= 0xC000;
            // A range to the last row of the old grid goes on to the last row
            // of the new one.
            else if (area && i == 1 && row == 0x3FFF)
                row = 0xFFFF;
            AppendUInt16(ptgs_, row);
        }
        // A second pass, as BIFF8 wants both rows before both columns, while each column's flags
        // are in its row word.
        for (int32_t i = 0; i < count; ++i) {
            const uint16_t word = r_.U16At(at + 2 * static_cast<size_t>(i));
            // The column bytes follow all the row words: at offset 2 for a cell, at 4 and 5 for an
            // area.
            const uint8_t col = r_.U8At(at + 2 * static_cast<size_t>(count) + static_cast<size_t>(i));
            // The flags keep their bit positions and only change words: row word 0xC004 with
            // column 2 gives row 4 and column word 0xC002.
            AppendUInt16(ptgs_, static_cast<uint32_t>(col) | (word & 0xC000));
        }
    }

    // The entry for the first sheet of this workbook, shared by all references that name no other
    // book.
    int32_t LocalEntry()
    {
        return o_.ExternSheets ? o_.ExternSheets->FindOrAddLocal(0, 0) : 0;
    }

    size_t ConvertOperand(size_t p, uint8_t ptg, int32_t base)
    {
        const int32_t v = o_.Version;
        const bool sheetEntry = hasSheetEntry_;
        const TExternSheetInFileList* inFile = o_.InFileSheets;
        switch (base) {
        case 0x20: {
            if (v < 2 || v > 5)
                RaiseXlsAdapterError(XlsErr::InternalError);
            const size_t next = Need(p, biff2_ ? 7 : 8);
            Flush(p + 1);
            // The operand bytes carry nothing; BIFF8 just needs seven of them, whatever the source
            // had.
            ptgs_.insert(ptgs_.end(), 7, uint8_t{0});
            Drop(next);
            // Must run once per array ptg and in ptg order, because constants have no address: a
            // reader matches them to their ptgs by order alone.
            ConvertArrayConstant();
            return next;
        }
        case 0x23: {
            size_t size;
            switch (v) {
            case 2: size = 8; break;
            case 3:
            case 4: size = 11; break;
            case 5: size = 15; break;
            default: RaiseXlsAdapterError(XlsErr::InternalError);
            }
            const size_t next = Need(p, size);
            const uint16_t nameIndex = r_.U16At(p + 1);
            Flush(p + 1);
            if (!sheetEntry) {
                // The plain name operand is the index word and a zero word, four bytes in BIFF8.
                AppendUInt16(ptgs_, nameIndex);
                AppendUInt16(ptgs_, 0);
            } else if (inFile && o_.ExternSheets && inFile->IsSelfReference(sheetEntry_)) {
                // A name on a sheet of this same file becomes an external-name ptg through the
                // local entry: entry, name index and a zero word.
                ChangeId(ptg, 0x39);
                AppendUInt16(ptgs_, static_cast<uint32_t>(o_.ExternSheets->FindOrAddLocal(0, 0)));
                AppendUInt16(ptgs_, nameIndex);
                AppendUInt16(ptgs_, 0);
            } else {
                // A name behind another document cannot be looked up here, so it turns into a
                // reference error whose four operand bytes are zero.
                ChangeId(ptg, 0x2A);
                AppendUInt16(ptgs_, 0);
                AppendUInt16(ptgs_, 0);
            }
            Drop(next);
            return next;
        }
        case 0x24:
        case 0x25:
        case 0x2C:
        case 0x2D: {
            const bool area = base == 0x25 || base == 0x2D;
            const size_t next = Need(p, area ? 7 : 4);
            // Writes the id byte now, so that ChangeId can still turn it into a 3-D form.
            Flush(p + 1);
            if (sheetEntry && inFile && inFile->IsLost(sheetEntry_)) {
                // Through an EXTERNSHEET that did not read: a reference to
                // no sheet.
                ChangeId(ptg, area ? 0x3D : 0x3C);
                AppendUInt16(ptgs_, 0xFFFF);
                ptgs_.insert(ptgs_.end(), area ? 8 : 4, uint8_t{0});
                Drop(next);
                return next;
            }
            if (o_.Names || sheetEntry) {
                ChangeId(ptg, area ? 0x3B : 0x3A);
                int32_t index;
                // Only a tSheet pointing to another document makes an external entry. A self
                // reference, or a load without either list, falls to the local entry.
                if (inFile && o_.ExternSheets && sheetEntry && !inFile->IsSelfReference(sheetEntry_)) {
                    const std::u16string sheet = inFile->GetSheetName(sheetEntry_);
                    // The sheet name is derived from the document's file name and stands for both
                    // ends of the sheet range.
                    index = o_.ExternSheets->FindOrAddExternal(inFile->GetDocumentName(sheetEntry_), sheet, sheet);
                } else {
                    index = LocalEntry();
                }
                AppendUInt16(ptgs_, static_cast<uint32_t>(index));
            }
            PutRowsAndCols(p + 1, area, base == 0x2C || base == 0x2D);
            Drop(next);
            return next;
        }
        case 0x2A:
        case 0x2B: {
            const bool area = base == 0x2B;
            const size_t next = Need(p, area ? 7 : 4);
            Flush(p + 1);
            // Follows the same rule as valid references: inside a name or a tSheet the error takes
            // its 3-D form, with 0xFFFF for no sheet.
            if (o_.Names || sheetEntry) {
                ChangeId(ptg, area ? 0x3D : 0x3C);
                AppendUInt16(ptgs_, 0xFFFF);
            }
            ptgs_.insert(ptgs_.end(), area ? 8 : 4, uint8_t{0});
            Drop(next);
            return next;
        }
        case 0x39: {
            const size_t next = Need(p, 25);
            const int16_t sheetNumber = static_cast<int16_t>(r_.U16At(p + 1));
            uint32_t nameIndex = r_.U16At(p + 11);
            Flush(p + 1);
            // Stays 0, with the name index as it was, unless the name and its book are both found
            // below.
            uint32_t entry = 0;
            std::u16string book, sheet;
            // Also guards the use of Biff5Sheets below: the name can be non-empty only when that
            // list is there. A negative or unknown record number gives an empty name.
            const std::u16string name =
                o_.Biff5Sheets ? o_.Biff5Sheets->NameAt(sheetNumber, static_cast<int32_t>(nameIndex)) : u"";
            // A name of another book: BIFF8 numbers the names per book, not per
            // EXTERNSHEET record.
            if (o_.ExternSheets && !name.empty() && o_.Biff5Sheets->GetExternal(sheetNumber, book, sheet)) {
                entry = static_cast<uint32_t>(o_.ExternSheets->FindOrAddExternal(book, u"", u""));
                // Two EXTERNSHEET records of one book may each have a name 1; if the names differ
                // they become 1 and 2 in that book's single list.
                nameIndex = static_cast<uint32_t>(o_.ExternSheets->FindOrAddExternalName(book, name));
            }
            AppendUInt16(ptgs_, entry);
            AppendUInt16(ptgs_, nameIndex);
            AppendUInt16(ptgs_, 0);
            Drop(next);
            return next;
        }
        default: {
            // tRef3d, tArea3d and their error forms.
            const bool area = base == 0x3B || base == 0x3D;
            // Both forms have the sheet part in bytes 1 to 14 and the cells from 15: one row word
            // and column byte make 18 bytes, two of each 21.
            const size_t next = Need(p, area ? 21 : 18);
            const int16_t book = static_cast<int16_t>(r_.U16At(p + 1));
            Flush(p + 1);
            uint32_t index = 0;
            std::u16string bookName, sheet;
            // A negative number means this workbook, and then the ptg itself holds the first and
            // last sheet. Otherwise it is the 1-based number of an EXTERNSHEET record.
            if (book < 0) {
                const int32_t first = r_.U16At(p + 11);
                const int32_t last = r_.U16At(p + 13);
                index = o_.ExternSheets ? static_cast<uint32_t>(o_.ExternSheets->FindOrAddLocal(first, last)) : 0;
            } else if (o_.ExternSheets && o_.Biff5Sheets && o_.Biff5Sheets->GetExternal(book, bookName, sheet)) {
                // A sheet of another book, named by its EXTERNSHEET record.
                index = static_cast<uint32_t>(o_.ExternSheets->FindOrAddExternal(bookName, sheet, sheet));
            } else if (base == 0x3A || base == 0x3B) {
                // Sheets no EXTERNSHEET record names: a reference to deleted sheets.
                ChangeId(ptg, base + 2);
                if (o_.ExternSheets)
                    index = static_cast<uint32_t>(o_.ExternSheets->FindOrAddLocal(0xFFFF, 0xFFFF));
            }
            AppendUInt16(ptgs_, index);
            // Rows are plain numbers here, so a row with bit 13 set must not be extended as a
            // negative offset.
            PutRowsAndCols(p + 15, area, false);
            Drop(next);
            return next;
        }
        }
    }

    // The array constant at the extra position, rewritten into the extra
    // data: column count - 1 as a byte, row count - 1 as a word, then the
    // items with strings widened to BIFF8 strings.
    void ConvertArrayConstant()
    {
        // Starts at the current extra position, so its own Position() counts from there. The min
        // keeps the start within the bytes.
        TByteReader x(bytes_.subspan(std::min(x_, bytes_.size())));
        const uint32_t cols = x.ReadU8();
        const uint32_t rows = x.ReadU16();
        // The source stores the counts themselves, with 0 for 256 columns, while BIFF8 stores them
        // less one. Two rows of three columns are written as 2 and 1, followed by six items.
        const uint32_t c = cols == 0 ? 256 : cols;
        extra_.push_back(static_cast<uint8_t>(c - 1));
        AppendUInt16(extra_, rows == 0 ? 0 : rows - 1);
        // Every item takes at least two bytes: the count cannot outrun them.
        const uint64_t items = static_cast<uint64_t>(c) * rows;
        x.CheckCount(items, 2);
        for (uint64_t i = 0; i < items; ++i) {
            const uint8_t type = x.ReadU8();
            extra_.push_back(type);
            switch (type) {
            case 0:
            case 1:
            case 4:
            case 16: {
                // Empty, number, boolean and error items all have eight bytes after the type, the
                // same in both formats.
                TByteSpan data = x.ReadBytes(8);
                extra_.insert(extra_.end(), data.begin(), data.end());
                break;
            }
            case 2: {
                const size_t n = x.ReadU8();
                PutBiff8String(extra_, DecodeBytes(x.ReadBytes(n), o_.Encoding), true);
                break;
            }
            default:
                RaiseUnsupportedToken(type);
            }
        }
        // The next array ptg reads on from here, and after the last one this is the end of the
        // source's extra data.
        x_ += x.Position();
    }

    TByteReader r_;
    TByteSpan bytes_;
    size_t end_;
    const TBiff5ConvertOptions& o_;
    TBytes& ptgs_;
    TBytes& extra_;
    // First source byte neither written nor dropped yet.
    size_t copy_;
    // Position in the source of the next array constant.
    size_t x_ = 0;
    bool biff2_ = false;
    bool hasSheetEntry_ = false;
    int32_t sheetEntry_ = -1;
};

} // namespace

void TBiff5FormulaConverter::Convert(TByteSpan bytes, size_t start, size_t end, const TBiff5ConvertOptions& options)
{
    // Lets one converter serve many formulas. If the conversion raises, the buffers hold only part
    // of a result, so they are to be read only after a normal return.
    ptgs_.clear();
    extra_.clear();
    if (start > end || end > bytes.size())
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TConversion conversion(bytes, start, end, options, ptgs_, extra_);
    conversion.Run(start);
    extraEnd_ = conversion.ExtraEnd();
}

void TBiff5FormulaConverter::CopyResult(TMutableByteSpan target, size_t offset) const
{
    // The first test keeps the subtraction from wrapping below zero. The exact match catches a
    // target sized from another result.
    if (offset > target.size() || target.size() - offset != GetResultLength())
        RaiseXlsAdapterError(XlsErr::InternalError);
    std::copy(ptgs_.begin(), ptgs_.end(), target.begin() + static_cast<std::ptrdiff_t>(offset));
    std::copy(extra_.begin(), extra_.end(), target.begin() + static_cast<std::ptrdiff_t>(offset + ptgs_.size()));
}

TBytes ConvertFormulaInBody(TByteSpan body, size_t lengthPos, const TBiff5ConvertOptions& options)
{
    TByteReader r(body);
    const size_t cce = r.U16At(lengthPos);
    const size_t start = lengthPos + 2;
    // Reading the length word has shown that start is within the body, so this subtraction cannot
    // wrap, whereas start + cce is formed only once it is known to fit.
    if (cce > body.size() - start)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TBiff5FormulaConverter converter;
    converter.Convert(body, start, start + cce, options);
    // The new length must fit its word: one ptg widens by a few bytes at
    // most, and bodies are far below 64 KB, so this only guards damage.
    if (converter.Ptgs().size() > 0xFFFF)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    // Stops before the old length word, which is written anew. The length counts the ptgs alone,
    // not the extra data behind them.
    TBytes out(body.begin(), body.begin() + static_cast<std::ptrdiff_t>(lengthPos));
    AppendUInt16(out, static_cast<uint32_t>(converter.Ptgs().size()));
    // The length word ends at start, so this makes room for exactly the ptgs and extra data, as
    // CopyResult demands. Source bytes beyond the extra data that was read are not carried over.
    out.resize(start + converter.GetResultLength());
    converter.CopyResult(out, start);
    return out;
}

} // namespace zv
