/*
 * Reads, builds and writes BIFF8 strings whose bytes may run from a record on into its CONTINUE
 * bodies. TContinuedReader holds the position as a piece index and an offset in that piece. Its
 * plain reads simply cross piece ends, while ReadChars also takes the option byte that opens a
 * continued piece. CreateFromRecord reads through it in disk order: count, options, block sizes,
 * characters, blocks. CopyToBuffer writes the same order as one unbroken run of bytes and makes no
 * CONTINUE split.
 */
#include "model/ExcelString.h"

#include <algorithm>
#include <cstring>

#include "core/ByteArray.h"
#include "core/ByteReader.h"
#include "core/KeyedHash.h"
#include "core/ZuraVezException.h"

namespace zv {

namespace {
[[noreturn]] void RaiseRecordRead() { RaiseXlsAdapterError(XlsErr::ErrorReadingRecord); }
} // namespace

TContinuedReader::TContinuedReader(std::span<const std::span<const uint8_t>> pieces, size_t offset)
    : pieces_(pieces), suffix_(pieces.size() + 1, 0), offset_(offset)
{
    // Summed from the back, with a closing 0 behind the last piece: pieces of 10, 0 and 4 bytes
    // give 14, 4, 4, 0.
    for (size_t i = pieces.size(); i-- > 0;)
        suffix_[i] = suffix_[i + 1] + static_cast<int64_t>(pieces[i].size());
}

int64_t TContinuedReader::BytesLeft() const
{
    if (piece_ >= pieces_.size())
        return 0;
    // The option bytes that open continued pieces are counted too, so for characters this is an
    // upper bound.
    int64_t left = suffix_[piece_] - static_cast<int64_t>(offset_);
    return left > 0 ? left : 0;
}

void TContinuedReader::NextPieceForBytes()
{
    // An offset equal to the size is an ended piece and moves on; one past it, which the
    // constructor accepts, is an error.
    if (offset_ > PieceSize())
        RaiseRecordRead();
    if (!HasNextPiece())
        RaiseRecordRead();
    ++piece_;
    offset_ = 0;
}

void TContinuedReader::ReadBytes(uint8_t* dest, size_t count)
{
    while (count > 0) {
        // The next piece may be empty: then take is 0 and the loop comes round to move on again.
        // With 1 byte left, a read of 4 takes 1 here and 3 from the next piece.
        if (offset_ >= PieceSize())
            NextPieceForBytes();
        size_t take = std::min(count, PieceSize() - offset_);
        // An empty piece (an empty CONTINUE record) has no bytes to copy.
        if (dest && take > 0) {
            std::memcpy(dest, pieces_[piece_].data() + offset_, take);
            dest += take;
        }
        offset_ += take;
        count -= take;
    }
    // A read of no bytes skips the loop, so an offset past the piece is caught here.
    if (offset_ > PieceSize())
        RaiseRecordRead();
}

uint8_t TContinuedReader::ReadByte()
{
    uint8_t b;
    ReadBytes(&b, 1);
    return b;
}

uint16_t TContinuedReader::ReadU16()
{
    uint8_t b[2];
    ReadBytes(b, 2);
    return TByteReader::Load16(b);
}

uint32_t TContinuedReader::ReadU32()
{
    uint8_t b[4];
    ReadBytes(b, 4);
    return TByteReader::Load32(b);
}

void TContinuedReader::ReadChars(std::u16string& text, size_t count, uint8_t& options)
{
    bool wide = (options & TExcelString::Opt16Bit) != 0;
    if (offset_ > PieceSize())
        RaiseRecordRead();
    // A new piece is entered only while characters are still due. A string ending exactly with its
    // piece leaves the position there, and plain bytes after it go on without an option byte.
    while (count > 0) {
        // A 16-bit piece can end on an odd byte that holds no character;
        // writers leave such a byte, and empty CONTINUE records, behind.
        if (offset_ == PieceSize() || (wide && PieceSize() - offset_ < 2)) {
            do {
                if (!HasNextPiece())
                    RaiseRecordRead();
                ++piece_;
            } while (PieceSize() == 0);
            uint8_t width = pieces_[piece_][0];
            offset_ = 1;
            wide = (width & TExcelString::Opt16Bit) != 0;
            // Only set, not taken back when a later piece returns to 8 bits: characters already
            // read may need 16, and CopyToBuffer writes the whole string in one width.
            if (wide)
                options |= TExcelString::Opt16Bit;
            // The piece may hold nothing but its option byte, so the bounds are tested again.
            continue;
        }
        const uint8_t* p = pieces_[piece_].data() + offset_;
        size_t left = PieceSize() - offset_;
        if (wide) {
            // At least 1 after the test above. With 5 bytes left this takes 2 characters and
            // leaves the odd byte to that test.
            size_t n = std::min(count, left / 2);
            for (size_t i = 0; i < n; ++i)
                text.push_back(static_cast<char16_t>(TByteReader::Load16(p + 2 * i)));
            offset_ += 2 * n;
            count -= n;
        } else {
            size_t n = std::min(count, left);
            for (size_t i = 0; i < n; ++i)
                text.push_back(static_cast<char16_t>(p[i]));
            offset_ += n;
            count -= n;
        }
    }
}

// ---------------------------------------------------------------------------

int32_t TextHash(std::u16string_view text)
{
    // Keyed: the shared-string table probes by this hash, and a file must not
    // be able to choose strings that collide in it.
    return static_cast<int32_t>(KeyedHash(text));
}

int64_t TExcelString::TotalSize() const
{
    // Three 8-bit characters with a two-byte count and one run take 2 + 1 + 3 + 2 + 4 = 12 bytes.
    int64_t size = LengthSize + 1 + static_cast<int64_t>(Text.size()) * CharSize();
    if (HasRuns())
        size += 2 + RunsSize;
    if (HasExtension())
        size += 4 + static_cast<int64_t>(Blocks.size()) - RunsSize;
    return size;
}

bool TExcelString::Equals(const TExcelString& other) const
{
    // The options take part, so the same text held in 8 and in 16 bits is not equal; LengthSize
    // does not count.
    return Options == other.Options && RunsSize == other.RunsSize && Text == other.Text && Blocks == other.Blocks;
}

TExcelString TExcelString::CreateFromRecord(int32_t lengthSize, TContinuedReader& reader, bool keepBlocks)
{
    TExcelString s;
    s.LengthSize = static_cast<uint8_t>(lengthSize);
    size_t count = lengthSize == 1 ? reader.ReadByte() : reader.ReadU16();
    // An empty string closing an 8-byte record carries no option byte.
    if (count == 0 && !reader.HasNextPiece() && reader.PieceSize() == 8)
        return s;
    s.Options = reader.ReadByte();
    int64_t runsSize = 0;
    int64_t extSize = 0;
    if (s.HasRuns())
        runsSize = 4 * static_cast<int64_t>(reader.ReadU16());
    if (s.HasExtension()) {
        // Sizes from 0x80000000 up turn negative here and are refused.
        int32_t size = static_cast<int32_t>(reader.ReadU32());
        if (size < 0)
            RaiseRecordRead();
        extSize = size;
    }
    // Every character takes at least one byte: what the counts announce must
    // be there before anything is sized from them.
    if (static_cast<int64_t>(count) + runsSize + extSize > reader.BytesLeft())
        RaiseRecordRead();
    s.Text.reserve(count);
    reader.ReadChars(s.Text, count, s.Options);
    // Without the blocks the option bits still announce them, and TotalSize and CopyToBuffer treat
    // them as present with size 0. The reader then stands before the run bytes, not at the next
    // string.
    if (keepBlocks) {
        s.RunsSize = static_cast<int32_t>(runsSize);
        s.Blocks.resize(static_cast<size_t>(runsSize + extSize));
        reader.ReadBytes(s.Blocks.data(), s.Blocks.size());
    }
    s.Hash = TextHash(s.Text);
    return s;
}

TExcelString TExcelString::CreateFromText(int32_t lengthSize, std::u16string text, bool force16Bit,
                                          std::span<const uint8_t> runBytes)
{
    if (lengthSize == 1 && text.size() > 255)
        RaiseXlsAdapterError(XlsErr::InvalidString);
    TExcelString s;
    s.LengthSize = static_cast<uint8_t>(lengthSize);
    bool wide = force16Bit || std::any_of(text.begin(), text.end(), [](char16_t c) { return c > 0xFF; });
    s.Options = wide ? Opt16Bit : 0;
    // Whole runs only: of 10 bytes, 8 are kept.
    size_t runs = runBytes.size() / 4 * 4;
    if (runs > 0) {
        s.Options |= OptRichText;
        s.Blocks.assign(runBytes.begin(), runBytes.begin() + runs);
        s.RunsSize = static_cast<int32_t>(runs);
    }
    s.Text = std::move(text);
    s.Hash = TextHash(s.Text);
    return s;
}

void TExcelString::CopyToBuffer(std::span<uint8_t> bytes, size_t pos, bool withCount) const
{
    // Built aside and copied at the end, so a character that does not fit raises before the target
    // is touched.
    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(TotalSize()));
    auto put16 = [&out](uint32_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    if (withCount) {
        if (LengthSize == 1)
            out.push_back(static_cast<uint8_t>(Text.size()));
        else
            put16(static_cast<uint32_t>(Text.size()));
    }
    out.push_back(Options);
    if (HasRuns())
        put16(static_cast<uint32_t>(RunsSize / 4));
    if (HasExtension()) {
        // The extension is what follows the runs in Blocks: 20 bytes with 8 of runs announce 12,
        // low word first.
        uint32_t ext = static_cast<uint32_t>(Blocks.size()) - static_cast<uint32_t>(RunsSize);
        put16(ext & 0xFFFF);
        put16(ext >> 16);
    }
    for (char16_t c : Text) {
        if (CharSize() == 2)
            put16(c);
        else if (c > 0xFF)
            RaiseXlsAdapterError(XlsErr::InvalidString);
        else
            out.push_back(static_cast<uint8_t>(c));
    }
    out.insert(out.end(), Blocks.begin(), Blocks.end());
    ArrayCopyBytes(out, 0, bytes, out.size(), pos);
}

} // namespace zv
