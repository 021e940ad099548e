#pragma once
// BIFF8 strings and reads that run on from a record into its CONTINUE
// records.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zv {

// A read position over a record body and the CONTINUE bodies after it
// (the pieces, in stream order). Every read is checked against what the
// pieces hold: running out raises XlsErr 14 "Error reading record".
class TContinuedReader {
public:
    explicit TContinuedReader(std::span<const std::span<const uint8_t>> pieces, size_t offset = 0);

    size_t Piece() const { return piece_; }
    size_t Offset() const { return offset_; }
    size_t PieceSize() const { return piece_ < pieces_.size() ? pieces_[piece_].size() : 0; }
    bool HasNextPiece() const { return piece_ + 1 < pieces_.size(); }
    // Bytes from the position to the end of the last piece.
    int64_t BytesLeft() const;

    // Plain bytes: an ended piece goes on at offset 0 of the next one.
    uint8_t ReadByte();
    uint16_t ReadU16();
    uint32_t ReadU32();
    void ReadBytes(uint8_t* dest, size_t count);

    // count characters of a string whose option byte is options: when a piece
    // ends inside them, the next piece starts with a new option byte whose
    // bit 0 chooses 8 or 16 bits from there on. A switch to 16 bits sets bit 0
    // of options and keeps its other bits.
    void ReadChars(std::u16string& text, size_t count, uint8_t& options);

private:
    void NextPieceForBytes();

    std::span<const std::span<const uint8_t>> pieces_;
    std::vector<int64_t> suffix_;  // bytes in pieces i.. to the end
    size_t piece_ = 0;
    size_t offset_ = 0;
};

// Hash of a text, computed once per string.
int32_t TextHash(std::u16string_view text);

// A BIFF8 string: option byte (bit 0 16-bit characters, bit 2 an extension
// block, bit 3 rich-text runs), the text, the run bytes (4 per run: first
// character and font index) and the extension (phonetic) bytes, kept raw.
struct TExcelString {
    enum : uint8_t { Opt16Bit = 0x01, OptExtension = 0x04, OptRichText = 0x08 };

    uint8_t LengthSize = 2;  // 1 or 2: width of the character count on disk
    uint8_t Options = 0;
    std::u16string Text;
    // The run bytes, then the extension bytes.
    std::vector<uint8_t> Blocks;
    int32_t RunsSize = 0;
    int32_t Hash = 0;

    bool HasRuns() const { return (Options & OptRichText) != 0; }
    bool HasExtension() const { return (Options & OptExtension) != 0; }
    int32_t CharSize() const { return (Options & Opt16Bit) ? 2 : 1; }
    bool IsEmpty() const { return Text.empty(); }
    std::span<const uint8_t> RunBytes() const { return std::span<const uint8_t>(Blocks).first(RunsSize); }
    std::span<const uint8_t> ExtensionBytes() const { return std::span<const uint8_t>(Blocks).subspan(RunsSize); }
    int32_t RunCount() const { return RunsSize / 4; }

    // Bytes on disk: count, option byte, characters, run and extension blocks.
    int64_t TotalSize() const;
    bool Equals(const TExcelString& other) const;

    // Reads the next string at the reader's position. Counts and sizes that
    // need more bytes than the pieces hold raise XlsErr 14 before anything is
    // allocated. Without keepBlocks the run and extension bytes stay unread.
    static TExcelString CreateFromRecord(int32_t lengthSize, TContinuedReader& reader, bool keepBlocks);
    // A string built from a text and run bytes: 16-bit only when a character
    // needs it (or when forced). A 1-byte count with more than 255 characters:
    // XlsErr 15.
    static TExcelString CreateFromText(int32_t lengthSize, std::u16string text, bool force16Bit,
                                       std::span<const uint8_t> runBytes);

    // The string in its on-disk order at pos: the count when withCount (one
    // byte for LengthSize 1, else two), the option byte, the run count and
    // the extension size when announced, the characters, the run bytes and
    // the extension bytes. An 8-bit string holding a character above 255:
    // XlsErr 15. Bytes without room: the run-time range error.
    void CopyToBuffer(std::span<uint8_t> bytes, size_t pos, bool withCount) const;
    void CopyToBufferWithLength(std::span<uint8_t> bytes, size_t pos) const { CopyToBuffer(bytes, pos, true); }
};

} // namespace zv
