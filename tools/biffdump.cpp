// Prints the records of a BIFF8 workbook stream, section by section: stream
// offset, id, name, body length and a short decode of the records that
// carry cells, strings or the sheet directory.
//   biffdump FILE     FILE is a compound file (its "Workbook" or "Book"
//                     stream is read) or a bare record stream
// A damaged stream ends the listing with the error, the failing record's id
// and its offset.
#include "biff/BiffByteSource.h"
#include "app/ToolMain.h"
#include "biff/BiffRecordError.h"
#include "biff/BiffRecordReader.h"
#include "model/BiffStrings.h"
#include "biff/RecordIds.h"
#include "containers/Ole2File.h"
#include "core/ByteReader.h"
#include "model/ExcelString.h"
#include "model/RkNumber.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

#include <charconv>
#include <cstdio>
#include <memory>
#include <string>

using namespace zv;
using namespace zv::biff;

namespace {

// std::to_chars without a precision gives the shortest text that reads back as the same double,
// whatever the locale: 0.1 prints as 0.1. That text never exceeds 24 characters, so the 32-byte
// buffer holds it and ec needs no test.
std::string Number(double d)
{
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, end);
}

std::string Quoted(const std::u16string& text)
{
    // The limit counts UTF-16 units of the source text, before escaping: 60 units with one newline
    // among them print as 61 characters and get no dots.
    constexpr size_t kMax = 60;
    std::u16string shown;
    for (char16_t c : text.substr(0, kMax)) {
        if (c == u'\n')
            shown += u"\\n";
        else if (c == u'\r')
            shown += u"\\r";
        else if (c < 0x20)
            shown += u'?';
        else
            shown += c;
    }
    std::string out = "\"" + Utf16ToUtf8(shown) + "\"";
    if (text.size() > kMax)
        out += "...";
    return out;
}

// Reads the six bytes that open a cell record and leaves the reader at byte 6, where the callers
// go on to the value.
std::string Cell(TByteReader& r)
{
    int row = r.ReadU16();
    int col = r.ReadU16();
    int xf = r.ReadU16();
    return "r" + std::to_string(row) + " c" + std::to_string(col) + " xf" + std::to_string(xf);
}

// Needs all eight bytes of the result field. When the last two are both 0xFF the field is not a
// number: byte 0 gives the kind and byte 2 the value, so 01 00 01 00 00 00 FF FF prints "bool
// TRUE". A kind other than 0 to 3 falls through and prints as a double.
std::string FormulaResult(TByteSpan v)
{
    if (v[6] == 0xFF && v[7] == 0xFF) {
        switch (v[0]) {
        case 0: return "string (STRING follows)";
        case 1: return std::string("bool ") + (v[2] ? "TRUE" : "FALSE");
        case 2: return "error " + std::to_string(v[2]);
        case 3: return "empty string";
        }
    }
    return Number(TByteReader(v).ReadDouble());
}

// One line's decode; raises when the body is shorter than its layout.
std::string Decode(const TBiffRecordReader& reader)
{
    TByteSpan body = reader.Body();
    TByteReader r(body);
    switch (reader.Id()) {
    case IdBof: {
        int version = r.ReadU16();
        int type = r.ReadU16();
        char buf[48];
        std::snprintf(buf, sizeof buf, "version 0x%04X type 0x%04X", version, type);
        return buf;
    }
    case IdBoundSheet: {
        uint32_t pos = r.ReadU32();
        int visibility = r.ReadU8();
        int type = r.ReadU8();
        int64_t used;
        std::u16string name;
        // The name starts at byte 6, after the 4-byte position and two single bytes. It is read
        // from the body directly, not through r.
        ReadUnicodeString(false, body, 6, used, name);
        return "bof@" + std::to_string(pos) + " type " + std::to_string(type) + " visibility " +
               std::to_string(visibility) + " " + Quoted(name);
    }
    case IdDimensions: {
        uint32_t r0 = r.ReadU32(), r1 = r.ReadU32();
        int c0 = r.ReadU16(), c1 = r.ReadU16();
        return "rows " + std::to_string(r0) + ".." + std::to_string(r1) + " cols " + std::to_string(c0) + ".." +
               std::to_string(c1) + " (last + 1)";
    }
    case IdRow: {
        int row = r.ReadU16();
        r.Skip(4);
        // The top bit is not part of the height: 0x80FF prints as 255.
        int height = r.ReadU16() & 0x7FFF;
        return "r" + std::to_string(row) + " height " + std::to_string(height);
    }
    case IdBlank:
        return Cell(r);
    case IdNumber: {
        // The address is read in a statement of its own because the operands of + have no fixed
        // order of evaluation. In one expression the number could be taken from the address bytes.
        std::string c = Cell(r);
        return c + " " + Number(r.ReadDouble());
    }
    case IdRk: {
        std::string c = Cell(r);
        return c + " " + Number(DecodeRk(r.ReadU32()));
    }
    case IdBoolErr: {
        std::string c = Cell(r);
        int v = r.ReadU8();
        int isError = r.ReadU8();
        // The value byte comes before the byte that says what it is, so both are read first: 7
        // then 1 prints "error 7", while 1 then 0 prints "TRUE".
        return c + (isError ? " error " + std::to_string(v) : std::string(v ? " TRUE" : " FALSE"));
    }
    case IdLabelSst: {
        std::string c = Cell(r);
        return c + " sst#" + std::to_string(r.ReadU32());
    }
    case IdLabel:
    case IdRString: {
        std::string c = Cell(r);
        std::vector<TByteSpan> pieces(reader.Pieces().begin(), reader.Pieces().end());
        // The text may run on into continuation records, so it is read across the pieces, starting
        // at 6 to pass the address that Cell took from r.
        TContinuedReader cr(pieces, 6);
        return c + " " + Quoted(TExcelString::CreateFromRecord(2, cr, false).Text);
    }
    case IdMulRk:
    case IdMulBlank: {
        int row = r.ReadU16();
        int first = r.ReadU16();
        int per = reader.Id() == IdMulRk ? 6 : 2;
        // Six bytes are not cells: row and first column in front, last column behind. A MULRK cell
        // takes 6 bytes and a MULBLANK cell 2, so a 24-byte MULRK body gives (24 - 6) / 6 = 3
        // cells.
        int64_t cells = body.size() >= 6 ? (static_cast<int64_t>(body.size()) - 6) / per : 0;
        return "r" + std::to_string(row) + " c" + std::to_string(first) + " x" + std::to_string(cells);
    }
    case IdFormula:
    case IdFormula2: {
        std::string c = Cell(r);
        TByteSpan value = r.ReadBytes(8);
        // The result ends at byte 14; skipping 6 more reaches the token length at byte 20.
        r.Skip(6);
        int cce = r.ReadU16();
        return c + " = " + FormulaResult(value) + " tokens " + std::to_string(cce);
    }
    case IdString: {
        std::vector<TByteSpan> pieces(reader.Pieces().begin(), reader.Pieces().end());
        TContinuedReader cr(pieces, 0);
        return Quoted(TExcelString::CreateFromRecord(2, cr, false).Text);
    }
    case IdSst:
        return "total " + std::to_string(r.ReadU32()) + " unique " + std::to_string(r.ReadU32());
    case IdShrFmla:
    case IdArray:
    case IdArray2: {
        // Rows are 16-bit but columns are single bytes, so the range takes six bytes in all.
        int r0 = r.ReadU16(), r1 = r.ReadU16();
        int c0 = r.ReadU8(), c1 = r.ReadU8();
        return "rows " + std::to_string(r0) + ".." + std::to_string(r1) + " cols " + std::to_string(c0) + ".." +
               std::to_string(c1);
    }
    default:
        return std::string();
    }
}

void PrintRecord(const TBiffRecordReader& reader, int depth)
{
    std::u16string_view name = RecordName(reader.Id());
    std::string decode;
    // A body that cannot be decoded costs only its own text: the line is still printed and Dump
    // goes on to the next record.
    try {
        decode = Decode(reader);
    } catch (const Exception& e) {
        decode = std::string("(unreadable: ") + e.what() + ")";
    }
    std::printf("%10lld  %*s%04X %-20s %5zu  %s\n", static_cast<long long>(reader.Offset()), depth * 2, "",
                static_cast<unsigned>(reader.Id()),
                name.empty() ? "?" : Utf16ToUtf8(std::u16string(name)).c_str(), reader.Body().size(), decode.c_str());
    // Piece 0 belongs to the record itself, so chained record i has its bytes in piece i + 1.
    for (int32_t i = 0; i < reader.ChainLength(); ++i) {
        std::u16string_view cname = RecordName(reader.ChainId(i));
        std::printf("%10s  %*s  %04X %-18s %5zu\n", "", depth * 2, "", static_cast<unsigned>(reader.ChainId(i)),
                    Utf16ToUtf8(std::u16string(cname)).c_str(), reader.Pieces()[static_cast<size_t>(i) + 1].size());
    }
}

// Returns 0 after a listing that reached the end of the stream and 1 after a record error, when
// the count is not printed.
int Dump(IBiffByteSource& source)
{
    TBiffRecordReader reader(source);
    int depth = 0;
    int64_t records = 0;
    try {
        reader.ReadHeader();
        while (true) {
            // Tested before each read, so a stream that stops after a whole record ends normally,
            // even with a section still open.
            bool standIn = reader.NextOffset() >= reader.Size();
            if (standIn) {
                std::printf("(end of stream)\n");
                break;
            }
            reader.ReadRecord(true);
            ++records;
            if (reader.Id() == IdBof)
                std::printf("%10s  %*s-- section\n", "", depth * 2, "");
            // A BOF prints at the current depth and other records one step deeper. From depth 0
            // the BOF prints at 0, its records at 2 because depth has risen by then, and a nested
            // BOF at 1. The EOF prints before depth falls, so it lines up with the records it
            // closes.
            PrintRecord(reader, depth + (reader.Id() == IdBof ? 0 : 1));
            if (reader.Id() == IdBof)
                ++depth;
            else if (reader.Id() == IdEof && depth > 0)
                --depth;
        }
    } catch (const EBiffRecordError& e) {
        // A negative id marks an error raised before the id was known, so only the offset is
        // printed.
        if (e.RecordId() < 0)
            std::printf("error in the record header at offset %lld: %s\n", static_cast<long long>(e.Offset()),
                        e.what());
        else
            std::printf("error in record %04X at offset %lld: %s\n", static_cast<unsigned>(e.RecordId()),
                        static_cast<long long>(e.Offset()), e.what());
        return 1;
    }
    std::printf("%lld records\n", static_cast<long long>(records));
    return 0;
}

} // namespace

namespace {

// Returns 2 for wrong usage, 1 for a file that cannot be opened or read, and otherwise what Dump
// returns.
int Run(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: biffdump FILE\n");
        return 2;
    }
    try {
        TFileStream file(argv[1]);
        std::unique_ptr<TOle2File> ole = TOle2File::TryOpen(file);
        if (ole) {
            // "Book" is tried only when "Workbook" cannot be selected, so a file with both lists
            // "Workbook".
            if (!ole->SelectStream(u"Workbook", true) && !ole->SelectStream(u"Book", true)) {
                std::fprintf(stderr, "biffdump: no \"Workbook\" or \"Book\" stream\n");
                return 1;
            }
            TOle2ByteSource source(*ole);
            return Dump(source);
        }
        std::vector<uint8_t> bytes(static_cast<size_t>(file.Size()));
        // TryOpen has been given the same file and may have moved its position, so the read starts
        // again from 0.
        file.SetPosition(0);
        // An empty file skips the read and goes to Dump with no bytes; a short read counts as a
        // failure.
        if (!bytes.empty() && file.Read(bytes.data(), static_cast<int64_t>(bytes.size())) != file.Size()) {
            std::fprintf(stderr, "biffdump: cannot read %s\n", argv[1]);
            return 1;
        }
        TMemoryByteSource source(bytes);
        return Dump(source);
    } catch (const Exception& e) {
        std::fprintf(stderr, "biffdump: %s\n", e.what());
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Run catches only Exception, so anything else thrown passes out of it into GuardedMain.
    return vf::GuardedMain("biffdump", 1, [&] { return Run(argc, argv); });
}
