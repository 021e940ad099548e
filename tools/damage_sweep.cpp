// Damages a workbook one record, or one XML attribute, at a time and loads
// every damaged copy, to find damage that costs more of the workbook than the
// part it hits. Too slow for the test run: run it by hand after changing a
// reader (the sanitizer build finds crashes, the release build is quicker).
//
//   damage_sweep [--jobs N] [--timeout S] [--per-id N] [--fields N]
//                [--every N] [--start N] [--only X,Y] [--texts] [--save N PATH]
//                FILE...
//
// A binary workbook (a compound file's "Workbook" or "Book" stream, a bare
// BIFF2-4 stream, or a Pocket Excel stream) is walked record by record. For each record id, the first
// --per-id records of it (default 1) are damaged in turn: the body cut to 0
// bytes, to half and to one byte short; each of the first --fields 16-bit
// fields (default 4) set to 0xFFFF, 0x8000 and 0x7FFF (-1, the lowest
// negative and the highest positive as a signed word: counts, indexes,
// sizes and zooms far out of range); the record dropped; the
// record after it dropped. The sheet offsets of BOUNDSHEET and BUNDLESHEET
// move with the bytes, so that only the damaged record is damaged. The other
// root streams of a compound file are copied as they are (storages are left
// out, of the undamaged copy too).
//
// An Open XML package is walked part by part: each part is cut in the
// middle, and for each kind of part (sheet1.xml and sheet2.xml are one kind)
// the first element of each name in its first part has each attribute
// (--fields 2 or more: up to 4 * --fields of them) dropped and set to "-1",
// "NaN", "99999999999" and "abc"; and the text of the first leaf element of
// each name (for a cell's v: of each cell type, with and without a formula)
// set to the same and to nothing.
//
// A Pocket Excel record's body has a length its id fixes, so instead of
// cutting the body the stream is cut inside it (and inside the strings or
// tokens after it); a formula's first token is also set to 0xFF.
//
// --every N loads every Nth mutant only (their numbers stay the same), for a
// file too large to sweep whole; --start N begins at mutant N, so that
// another run sweeps the mutants the first left out.
// --only keeps the record ids (hex, as 0x0085) or element names given.
// --texts damages only the texts of an Open XML package's leaf elements.
// --save writes mutant N of the single FILE to PATH instead of sweeping.
//
// Each copy loads in a child process, so that a crash or a hang costs only its
// own line, and its wbdump is compared with the undamaged copy's. One line a
// mutant, tab-separated, on standard output:
//   file  number  where  damage  outcome  code  reports  lost  message
// outcome: ok (loads, nothing reported), reported (loads and the error event
// heard something), coded (raises an engine error: code is XlsErr N or ZvErr
// N), error (raises something else), dumpfail (loads, but its dump raises),
// crash (the child died: the signal or status), long (past --timeout).
// lost: lines of the undamaged copy's dump missing from the damaged one's.
// message: the coded error's, else the first report's. A count by outcome
// ends the run on standard error.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/ToolMain.h"
#include "app/WorkbookDump.h"
#include "biff/PxlRecordLoader.h"
#include "biff/RecordIds.h"
#include "containers/Ole2File.h"
#include "containers/ZipFileList.h"
#include "containers/ZippyReader.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"
#include "platform/ProcessLocale.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/XlsFile.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct TOptions {
    int Jobs = 2;
    int Timeout = 20;
    int PerId = 1;
    int Fields = 4;
    // Every Nth mutant only, for a large file; the numbers stay those of the whole list.
    int Every = 1;
    // The first mutant loaded: --every 3 --start 1 loads another third.
    long Start = 0;
    std::set<std::string> Only;
    // Open XML: only the texts of leaf elements are damaged.
    bool Texts = false;
    long SaveIndex = -1;
    std::string SavePath;
};

void PutU16(Bytes& b, unsigned x)
{
    b.push_back(static_cast<uint8_t>(x));
    b.push_back(static_cast<uint8_t>(x >> 8));
}
void PutU32(Bytes& b, uint32_t x)
{
    PutU16(b, x & 0xFFFF);
    PutU16(b, x >> 16);
}
void Append(Bytes& b, const Bytes& more) { b.insert(b.end(), more.begin(), more.end()); }
uint16_t U16At(const Bytes& b, size_t p) { return static_cast<uint16_t>(b[p] | b[p + 1] << 8); }
uint32_t U32At(const Bytes& b, size_t p) { return U16At(b, p) | static_cast<uint32_t>(U16At(b, p + 2)) << 16; }
void SetU32At(Bytes& b, size_t p, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        b[p + i] = static_cast<uint8_t>(x >> (8 * i));
}

// --- Containers ----------------------------------------------------------------

// A version 3 compound file holding the streams in regular sectors, each padded
// with zeros to at least 4096 bytes, so that none lives in the mini stream.
Bytes CompoundFile(const std::vector<std::pair<std::u16string, Bytes>>& streams)
{
    constexpr uint32_t Free = 0xFFFFFFFF, EndOfChain = 0xFFFFFFFE, FatMark = 0xFFFFFFFD, NoStream = 0xFFFFFFFF;
    constexpr size_t SectorSize = 512;
    std::vector<Bytes> bodies;
    for (const auto& s : streams) {
        Bytes body = s.second;
        body.resize(std::max<size_t>(4096, (body.size() + SectorSize - 1) / SectorSize * SectorSize), 0);
        bodies.push_back(std::move(body));
    }
    const size_t dirSectors = ((streams.size() + 1) * 128 + SectorSize - 1) / SectorSize;
    size_t dataSectors = dirSectors;
    for (const Bytes& body : bodies)
        dataSectors += body.size() / SectorSize;
    const size_t fatSectors = (dataSectors + SectorSize / 4 - 2) / (SectorSize / 4 - 1);
    std::vector<uint32_t> fat(fatSectors, FatMark);
    std::vector<uint32_t> starts;
    for (const Bytes& body : bodies) {
        starts.push_back(static_cast<uint32_t>(fat.size()));
        const size_t n = body.size() / SectorSize;
        for (size_t i = 0; i < n; ++i)
            fat.push_back(i + 1 < n ? static_cast<uint32_t>(fat.size() + 1) : EndOfChain);
    }
    const uint32_t dirStart = static_cast<uint32_t>(fat.size());
    for (size_t i = 0; i < dirSectors; ++i)
        fat.push_back(i + 1 < dirSectors ? static_cast<uint32_t>(fat.size() + 1) : EndOfChain);
    fat.resize(fatSectors * SectorSize / 4, Free);

    Bytes file;
    PutU32(file, 0xE011CFD0);
    PutU32(file, 0xE11AB1A1);
    file.resize(file.size() + 16, 0);
    for (unsigned x : {0x3Eu, 3u, 0xFFFEu, 9u, 6u})
        PutU16(file, x);
    file.resize(file.size() + 6, 0);
    for (uint32_t x : {0u, static_cast<uint32_t>(fatSectors), dirStart, 0u, 4096u, EndOfChain, 0u, EndOfChain, 0u})
        PutU32(file, x);
    for (size_t i = 0; i < fatSectors && i < 109; ++i)
        PutU32(file, static_cast<uint32_t>(i));
    while (file.size() < SectorSize)
        PutU32(file, Free);
    for (uint32_t e : fat)
        PutU32(file, e);
    for (const Bytes& body : bodies)
        Append(file, body);
    auto entry = [&file](const std::u16string& name, unsigned type, uint32_t right, uint32_t child, uint32_t start,
                         uint32_t size) {
        Bytes e;
        for (char16_t c : name.substr(0, 31))
            PutU16(e, c);
        e.resize(64, 0);
        PutU16(e, name.empty() ? 0 : static_cast<unsigned>(2 * (std::min<size_t>(name.size(), 31) + 1)));
        e.push_back(static_cast<uint8_t>(type));
        e.push_back(1);
        PutU32(e, NoStream);
        PutU32(e, right);
        PutU32(e, child);
        e.resize(e.size() + 36, 0);
        PutU32(e, start);
        PutU32(e, size);
        PutU32(e, 0);
        Append(file, e);
    };
    entry(u"Root Entry", 5, NoStream, streams.empty() ? NoStream : 1, EndOfChain, 0);
    for (size_t i = 0; i < streams.size(); ++i)
        entry(streams[i].first, 2, i + 1 < streams.size() ? static_cast<uint32_t>(i + 2) : NoStream, NoStream,
              starts[i], static_cast<uint32_t>(bodies[i].size()));
    while (file.size() % SectorSize)
        file.push_back(0);
    return file;
}

// A zip archive of stored entries.
Bytes ZipArchive(const std::vector<std::pair<std::string, Bytes>>& entries)
{
    Bytes out, central;
    for (const auto& [name, data] : entries) {
        const auto crc = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
        const auto offset = static_cast<uint32_t>(out.size());
        const auto size = static_cast<uint32_t>(data.size());
        const auto nameSize = static_cast<unsigned>(name.size());
        PutU32(out, 0x04034B50);
        for (unsigned x : {20u, 0x800u, 0u, 0u, 0x21u})
            PutU16(out, x);
        PutU32(out, crc);
        PutU32(out, size);
        PutU32(out, size);
        PutU16(out, nameSize);
        PutU16(out, 0);
        out.insert(out.end(), name.begin(), name.end());
        Append(out, data);
        PutU32(central, 0x02014B50);
        for (unsigned x : {20u, 20u, 0x800u, 0u, 0u, 0x21u})
            PutU16(central, x);
        PutU32(central, crc);
        PutU32(central, size);
        PutU32(central, size);
        for (unsigned x : {nameSize, 0u, 0u, 0u, 0u})
            PutU16(central, x);
        PutU32(central, 0);
        PutU32(central, offset);
        central.insert(central.end(), name.begin(), name.end());
    }
    const auto centralAt = static_cast<uint32_t>(out.size());
    Append(out, central);
    const auto count = static_cast<unsigned>(entries.size());
    PutU32(out, 0x06054B50);
    for (unsigned x : {0u, 0u, count, count})
        PutU16(out, x);
    PutU32(out, static_cast<uint32_t>(central.size()));
    PutU32(out, centralAt);
    PutU16(out, 0);
    return out;
}

Bytes ReadWhole(zv::TStream& s)
{
    Bytes out(static_cast<size_t>(s.Size()));
    s.Seek(0, zv::TSeekOrigin::Begin);
    size_t got = 0;
    while (got < out.size()) {
        const int64_t n = s.Read(out.data() + got, static_cast<int64_t>(out.size() - got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    out.resize(got);
    return out;
}

// --- Mutants ---------------------------------------------------------------------

struct TMutant {
    std::string Where, Damage;
    std::function<Bytes()> Build;
};

// A binary workbook: the record stream and what holds it.
struct TBiffBook {
    std::vector<std::pair<std::u16string, Bytes>> Streams;  // empty: a bare stream
    size_t Main = 0;                                        // the record stream among them
    Bytes Bare;

    Bytes Wrap(Bytes stream) const
    {
        if (Streams.empty())
            return stream;
        auto copy = Streams;
        copy[Main].second = std::move(stream);
        return CompoundFile(copy);
    }
    const Bytes& Stream() const { return Streams.empty() ? Bare : Streams[Main].second; }
};

struct TRecordAt {
    size_t Offset;
    uint16_t Id;
    size_t Length;
};

std::vector<TRecordAt> WalkRecords(const Bytes& s, size_t& end)
{
    std::vector<TRecordAt> records;
    size_t p = 0;
    while (p + 4 <= s.size()) {
        const size_t len = U16At(s, p + 2);
        if (p + 4 + len > s.size())
            break;
        records.push_back({p, U16At(s, p), len});
        p += 4 + len;
    }
    end = p;
    return records;
}

// The stream with record `target` changed: its body replaced (nullptr: the
// record left out). Sheet offsets follow the bytes that moved.
Bytes Rebuild(const Bytes& s, const std::vector<TRecordAt>& records, size_t end, size_t target, const Bytes* body)
{
    Bytes out;
    out.reserve(s.size());
    std::unordered_map<size_t, size_t> moved;
    std::vector<size_t> sheetRecords;
    for (size_t i = 0; i < records.size(); ++i) {
        const TRecordAt& r = records[i];
        moved[r.Offset] = out.size();
        if (i == target && body == nullptr)
            continue;
        const Bytes own(s.begin() + static_cast<long>(r.Offset + 4),
                        s.begin() + static_cast<long>(r.Offset + 4 + r.Length));
        const Bytes& b = i == target ? *body : own;
        if (i != target && (r.Id == 0x0085 || r.Id == 0x008F) && b.size() >= 4)
            sheetRecords.push_back(out.size() + 4);
        PutU16(out, r.Id);
        PutU16(out, static_cast<unsigned>(b.size()));
        Append(out, b);
    }
    moved[end] = out.size();
    out.insert(out.end(), s.begin() + static_cast<long>(end), s.end());
    for (size_t at : sheetRecords) {
        const auto it = moved.find(U32At(out, at));
        if (it != moved.end())
            SetU32At(out, at, static_cast<uint32_t>(it->second));
    }
    return out;
}

std::string Hex(unsigned id)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%04X", id);
    return buf;
}

std::vector<TMutant> BiffMutants(std::shared_ptr<const TBiffBook> book, const TOptions& opt)
{
    std::vector<TMutant> out;
    size_t end = 0;
    auto records = std::make_shared<std::vector<TRecordAt>>(WalkRecords(book->Stream(), end));
    std::map<uint16_t, int> seen;
    for (size_t i = 0; i < records->size(); ++i) {
        const TRecordAt r = (*records)[i];
        if (r.Id == 0 || ++seen[r.Id] > opt.PerId)
            continue;
        if (!opt.Only.empty() && !opt.Only.count(Hex(r.Id)))
            continue;
        const std::string where = "rec " + Hex(r.Id) + " " + zv::Utf16ToUtf8(zv::biff::RecordName(r.Id)) + " #" +
                                  std::to_string(seen[r.Id]) + " @" + std::to_string(r.Offset);
        const auto body = [book, r] {
            const Bytes& s = book->Stream();
            return Bytes(s.begin() + static_cast<long>(r.Offset + 4),
                         s.begin() + static_cast<long>(r.Offset + 4 + r.Length));
        };
        const auto replaced = [book, records, end, i](Bytes b) {
            return book->Wrap(Rebuild(book->Stream(), *records, end, i, &b));
        };
        std::set<size_t> cuts;
        if (r.Length > 0)
            cuts.insert(0);
        if (r.Length >= 2)
            cuts.insert(r.Length / 2);
        if (r.Length >= 2)
            cuts.insert(r.Length - 1);
        for (size_t cut : cuts)
            out.push_back({where, "cut to " + std::to_string(cut) + " of " + std::to_string(r.Length),
                           [=] {
                               Bytes b = body();
                               b.resize(cut);
                               return replaced(b);
                           }});
        for (int f = 0; f < opt.Fields; ++f) {
            const size_t at = 2 * static_cast<size_t>(f);
            if (at + 2 > r.Length)
                break;
            for (unsigned value : {0xFFFFu, 0x8000u, 0x7FFFu})
                out.push_back({where, "u16 at " + std::to_string(at) + " = " + Hex(value), [=] {
                                   Bytes b = body();
                                   b[at] = static_cast<uint8_t>(value);
                                   b[at + 1] = static_cast<uint8_t>(value >> 8);
                                   return replaced(b);
                               }});
        }
        out.push_back({where, "dropped",
                       [book, records, end, i] { return book->Wrap(Rebuild(book->Stream(), *records, end, i, nullptr)); }});
        if (i + 1 < records->size())
            out.push_back({where, "next dropped (" + Hex((*records)[i + 1].Id) + ")", [book, records, end, i] {
                               return book->Wrap(Rebuild(book->Stream(), *records, end, i + 1, nullptr));
                           }});
    }
    return out;
}

// --- Pocket Excel ------------------------------------------------------------------

// A record of a Pocket Excel stream: its one-byte id, the fixed body after it
// and the strings and tokens after the body.
struct TPxlRecordAt {
    size_t Offset;
    uint8_t Id;
    size_t Length, Tail;
    size_t End() const { return Offset + 1 + Length + Tail; }
};

std::vector<TPxlRecordAt> WalkPxlRecords(const Bytes& s)
{
    std::vector<TPxlRecordAt> records;
    const int version = s.size() >= 3 && U16At(s, 1) != 0x0009 ? 2 : 1;
    size_t p = 0;
    while (p < s.size()) {
        try {
            const auto length = static_cast<size_t>(zv::PxlRecordLength(s[p], version));
            if (length > s.size() - p - 1)
                break;
            const size_t tail = zv::PxlTailLength(s[p], zv::TByteSpan(s.data() + p + 1, length), version);
            if (tail > s.size() - p - 1 - length)
                break;
            records.push_back({p, s[p], length, tail});
            p += 1 + length + tail;
        } catch (const std::exception&) {
            break;
        }
    }
    return records;
}

// The stream with the bytes of [from, to) replaced.
Bytes Spliced(const Bytes& s, size_t from, size_t to, const Bytes& with)
{
    Bytes out(s.begin(), s.begin() + static_cast<long>(from));
    Append(out, with);
    out.insert(out.end(), s.begin() + static_cast<long>(to), s.end());
    return out;
}

// Each record's body has fixed lengths, so a cut body cannot be told from the
// next record: the stream is cut inside the record instead (in its body, and
// in its strings or tokens when it has any). The 16-bit fields are the
// body's, and a record with tokens has its first token set to 0xFF.
std::vector<TMutant> PxlMutants(std::shared_ptr<const Bytes> stream, const TOptions& opt)
{
    std::vector<TMutant> out;
    auto records = std::make_shared<std::vector<TPxlRecordAt>>(WalkPxlRecords(*stream));
    std::map<uint8_t, int> seen;
    for (size_t i = 0; i < records->size(); ++i) {
        const TPxlRecordAt r = (*records)[i];
        if (++seen[r.Id] > opt.PerId)
            continue;
        const unsigned biffId = static_cast<unsigned>(zv::PxlToBiff8RecordId(r.Id));
        if (!opt.Only.empty() && !opt.Only.count(Hex(r.Id)) && !opt.Only.count(Hex(biffId)))
            continue;
        const std::string where = "rec " + Hex(r.Id) + " " + zv::Utf16ToUtf8(zv::biff::RecordName(biffId)) + " #" +
                                  std::to_string(seen[r.Id]) + " @" + std::to_string(r.Offset);
        std::set<size_t> cuts;
        if (r.Length > 0)
            cuts.insert(r.Offset + 1 + r.Length / 2);
        if (r.Tail > 0)
            cuts.insert(r.Offset + 1 + r.Length + r.Tail / 2);
        for (size_t cut : cuts)
            out.push_back({where, "stream cut at " + std::to_string(cut), [stream, cut] {
                               return Bytes(stream->begin(), stream->begin() + static_cast<long>(cut));
                           }});
        for (int f = 0; f < opt.Fields; ++f) {
            const size_t at = 2 * static_cast<size_t>(f);
            if (at + 2 > r.Length)
                break;
            for (unsigned value : {0xFFFFu, 0x8000u})
                out.push_back({where, "u16 at " + std::to_string(at) + " = " + Hex(value), [stream, r, at, value] {
                                   Bytes b = *stream;
                                   b[r.Offset + 1 + at] = static_cast<uint8_t>(value);
                                   b[r.Offset + 2 + at] = static_cast<uint8_t>(value >> 8);
                                   return b;
                               }});
        }
        if (biffId == 0x0006 && r.Tail > 0)
            out.push_back({where, "token 0 = 0xFF", [stream, r] {
                               Bytes b = *stream;
                               b[r.Offset + 1 + r.Length] = 0xFF;
                               return b;
                           }});
        if (i > 0)
            out.push_back({where, "dropped", [stream, r] { return Spliced(*stream, r.Offset, r.End(), {}); }});
        if (i + 1 < records->size())
            out.push_back({where, "next dropped (" + Hex((*records)[i + 1].Id) + ")", [stream, records, i] {
                               const TPxlRecordAt& n = (*records)[i + 1];
                               return Spliced(*stream, n.Offset, n.End(), {});
                           }});
    }
    return out;
}

// --- Open XML ------------------------------------------------------------------

using TParts = std::vector<std::pair<std::string, Bytes>>;

bool IsXmlPart(const std::string& name)
{
    for (const char* ext : {".xml", ".rels", ".vml"})
        if (name.size() > std::strlen(ext) && name.compare(name.size() - std::strlen(ext), std::string::npos, ext) == 0)
            return true;
    return false;
}

// sheet1.xml and sheet12.xml are one kind of part.
std::string PartKind(const std::string& name)
{
    std::string kind;
    for (char c : name)
        if (c < '0' || c > '9')
            kind += c;
        else if (kind.empty() || kind.back() != '#')
            kind += '#';
    return kind;
}

struct TAttribute {
    std::string Name;
    size_t Begin, End;            // the whole attribute, from its name to its closing quote
    size_t ValueBegin, ValueEnd;  // its value
};

struct TElement {
    std::string Name;
    std::vector<TAttribute> Attributes;
};

// The start tags of an XML text, each with its attributes' positions.
std::vector<TElement> StartTags(const std::string& x)
{
    std::vector<TElement> tags;
    size_t p = 0;
    while ((p = x.find('<', p)) != std::string::npos) {
        ++p;
        if (p >= x.size() || x[p] == '/' || x[p] == '?' || x[p] == '!')
            continue;
        TElement e;
        size_t q = p;
        while (q < x.size() && !std::strchr(" \t\r\n/>", x[q]))
            ++q;
        e.Name = x.substr(p, q - p);
        for (;;) {
            while (q < x.size() && std::strchr(" \t\r\n", x[q]))
                ++q;
            if (q >= x.size() || x[q] == '/' || x[q] == '>')
                break;
            const size_t nameBegin = q;
            while (q < x.size() && !std::strchr(" \t\r\n=/>", x[q]))
                ++q;
            const std::string name = x.substr(nameBegin, q - nameBegin);
            while (q < x.size() && std::strchr(" \t\r\n", x[q]))
                ++q;
            if (q >= x.size() || x[q] != '=' || name.empty())
                break;
            ++q;
            while (q < x.size() && std::strchr(" \t\r\n", x[q]))
                ++q;
            if (q >= x.size() || (x[q] != '"' && x[q] != '\''))
                break;
            const size_t close = x.find(x[q], q + 1);
            if (close == std::string::npos)
                break;
            if (name != "xmlns" && name.compare(0, 6, "xmlns:") != 0)
                e.Attributes.push_back({name, nameBegin, close + 1, q + 1, close});
            q = close + 1;
        }
        tags.push_back(std::move(e));
        p = q;
    }
    return tags;
}

// The texts of an XML text's leaf elements (no child element, no markup in
// the text), the first of each kind: an element name, and for a cell's v its
// cell type and whether the cell has a formula ("v t=b f").
struct TLeafText {
    std::string Kind;
    size_t Begin, End;
};

std::vector<TLeafText> LeafTexts(const std::string& x)
{
    std::vector<TLeafText> out;
    std::set<std::string> done;
    size_t p = 0;
    while ((p = x.find('<', p)) != std::string::npos) {
        ++p;
        if (p >= x.size() || std::strchr("/?!", x[p]))
            continue;
        size_t q = p;
        while (q < x.size() && !std::strchr(" \t\r\n/>", x[q]))
            ++q;
        const std::string name = x.substr(p, q - p);
        const size_t close = x.find('>', q);
        if (close == std::string::npos)
            break;
        if (x[close - 1] == '/')
            continue;
        const size_t next = x.find('<', close + 1);
        if (next == std::string::npos || x.compare(next, name.size() + 3, "</" + name + ">") != 0 ||
            next == close + 1)
            continue;
        std::string kind = name;
        const size_t colon = name.find(':');
        if ((colon == std::string::npos ? name : name.substr(colon + 1)) == "v") {
            // The cell around it: its t and whether a formula comes first.
            const size_t cell = x.rfind("<c ", p);
            if (cell != std::string::npos) {
                const size_t cellEnd = x.find('>', cell);
                const std::string tag = x.substr(cell, cellEnd - cell);
                const size_t t = tag.find(" t=\"");
                kind += t == std::string::npos ? " t=" : " t=" + tag.substr(t + 4, tag.find('"', t + 4) - t - 4);
                if (x.find("<f", cellEnd) < p)
                    kind += " f";
            }
        }
        if (done.insert(kind).second)
            out.push_back({kind, close + 1, next});
        p = next;
    }
    return out;
}

std::vector<TMutant> XlsxMutants(std::shared_ptr<const TParts> parts, const TOptions& opt)
{
    std::vector<TMutant> out;
    const auto with = [parts](size_t index, Bytes part) {
        TParts copy = *parts;
        copy[index].second = std::move(part);
        return ZipArchive(copy);
    };
    std::set<std::string> kindsDone;
    for (size_t i = 0; i < parts->size(); ++i) {
        const std::string& name = (*parts)[i].first;
        const Bytes& data = (*parts)[i].second;
        if (opt.Only.empty() && !opt.Texts && !data.empty())
            out.push_back({"part " + name, "cut to " + std::to_string(data.size() / 2) + " of " +
                                               std::to_string(data.size()),
                           [with, parts, i] {
                               Bytes b = (*parts)[i].second;
                               b.resize(b.size() / 2);
                               return with(i, b);
                           }});
        if (!IsXmlPart(name) || !kindsDone.insert(PartKind(name)).second)
            continue;
        const std::string text(data.begin(), data.end());
        std::set<std::string> elementsDone;
        for (const TElement& e : StartTags(text)) {
            if (!elementsDone.insert(e.Name).second)
                continue;
            const size_t colon = e.Name.find(':');
            const std::string local = colon == std::string::npos ? e.Name : e.Name.substr(colon + 1);
            if (opt.Texts || (!opt.Only.empty() && !opt.Only.count(local) && !opt.Only.count(e.Name)))
                continue;
            const size_t count = std::min<size_t>(e.Attributes.size(), 4 * static_cast<size_t>(std::max(1, opt.Fields)));
            for (size_t a = 0; a < count; ++a) {
                const TAttribute at = e.Attributes[a];
                const std::string where = "elem " + PartKind(name) + " " + e.Name + "@" + at.Name;
                out.push_back({where, "dropped", [with, text, i, at] {
                                   std::string t = text;
                                   t.erase(at.Begin, at.End - at.Begin);
                                   return with(i, Bytes(t.begin(), t.end()));
                               }});
                for (const char* value : {"-1", "NaN", "99999999999", "abc"})
                    out.push_back({where, std::string("= ") + value, [with, text, i, at, value] {
                                       std::string t = text;
                                       t.replace(at.ValueBegin, at.ValueEnd - at.ValueBegin, value);
                                       return with(i, Bytes(t.begin(), t.end()));
                                   }});
            }
        }
        // The text of each kind of leaf element, a cell's value above all.
        for (const TLeafText& leaf : LeafTexts(text)) {
            const std::string element = leaf.Kind.substr(0, leaf.Kind.find(' '));
            const size_t colon = element.find(':');
            const std::string local = colon == std::string::npos ? element : element.substr(colon + 1);
            if (!opt.Only.empty() && !opt.Only.count(local) && !opt.Only.count(element))
                continue;
            const std::string where = "text " + PartKind(name) + " " + leaf.Kind;
            for (const char* value : {"-1", "NaN", "99999999999", "abc", ""})
                out.push_back({where, std::string("= ") + value, [with, text, i, leaf, value] {
                                   std::string t = text;
                                   t.replace(leaf.Begin, leaf.End - leaf.Begin, value);
                                   return with(i, Bytes(t.begin(), t.end()));
                               }});
        }
    }
    return out;
}

// --- Loading -------------------------------------------------------------------

struct TOutcome {
    std::string Kind = "ok", Code, Message;
    int Reports = 0;
    long Lost = 0;
    std::string Dump;
};

std::string Clean(std::string s)
{
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    if (s.size() > 160)
        s = s.substr(0, 160) + "...";
    return s;
}

TOutcome Load(const Bytes& file, bool dump)
{
    TOutcome o;
    zv::ZuraVezTrace::SetOnError([&o](const zv::TZuraVezErrorInfo& info) {
        if (o.Reports++ == 0)
            o.Message = zv::Utf16ToUtf8(info.Message);
    });
    zv::TXlsFile workbook;
    try {
        zv::TMemoryStream stream(file);
        workbook.OpenFromStream(stream);
    } catch (const zv::EZuraVezXlsAdapterException& e) {
        o.Kind = "coded";
        o.Code = "XlsErr " + std::to_string(static_cast<int>(e.ErrorCode()));
        o.Message = zv::Utf16ToUtf8(e.Message());
    } catch (const zv::EZuraVezCoreException& e) {
        o.Kind = "coded";
        o.Code = "ZvErr " + std::to_string(static_cast<int>(e.ErrorCode()));
        o.Message = zv::Utf16ToUtf8(e.Message());
    } catch (const std::bad_alloc&) {
        o.Kind = "error";
        o.Message = "out of memory";
    } catch (const std::exception& e) {
        o.Kind = "error";
        o.Message = e.what();
    }
    if (o.Kind == "ok" && dump) {
        try {
            o.Dump = vf::DumpWorkbook(workbook, {});
        } catch (const std::exception& e) {
            o.Kind = "dumpfail";
            o.Message = e.what();
        }
    }
    if (o.Kind == "ok" && o.Reports > 0)
        o.Kind = "reported";
    zv::ZuraVezTrace::SetOnError({});
    return o;
}

std::unordered_map<std::string, long> Lines(const std::string& dump)
{
    std::unordered_map<std::string, long> lines;
    size_t p = 0;
    while (p < dump.size()) {
        size_t e = dump.find('\n', p);
        if (e == std::string::npos)
            e = dump.size();
        ++lines[dump.substr(p, e - p)];
        p = e + 1;
    }
    return lines;
}

long LostLines(const std::unordered_map<std::string, long>& base, const std::string& dump)
{
    std::unordered_map<std::string, long> left = base;
    size_t p = 0;
    while (p < dump.size()) {
        size_t e = dump.find('\n', p);
        if (e == std::string::npos)
            e = dump.size();
        const auto it = left.find(dump.substr(p, e - p));
        if (it != left.end() && it->second > 0)
            --it->second;
        p = e + 1;
    }
    long lost = 0;
    for (const auto& [line, n] : left)
        lost += n;
    return lost;
}

struct TRunning {
    pid_t Pid;
    int Pipe;
    size_t Index;
};

// Loads every mutant in a child process, --jobs at a time, and prints a line each.
void Sweep(const std::string& file, const std::vector<TMutant>& mutants, const Bytes& undamaged, const TOptions& opt,
           std::map<std::string, long>& counts)
{
    const TOutcome base = Load(undamaged, true);
    if (base.Kind != "ok" && base.Kind != "reported") {
        std::fprintf(stderr, "%s: the undamaged copy does not load: %s %s\n", file.c_str(), base.Code.c_str(),
                     base.Message.c_str());
        return;
    }
    std::fprintf(stderr, "%s: the undamaged copy: %s, %d reports%s%s\n", file.c_str(), base.Kind.c_str(), base.Reports,
                 base.Reports > 0 ? ": " : "", Clean(base.Message).c_str());
    const auto baseLines = Lines(base.Dump);
    std::vector<TRunning> running;
    size_t next = static_cast<size_t>(std::max(0L, opt.Start));
    std::fflush(stdout);
    std::fflush(stderr);
    while (next < mutants.size() || !running.empty()) {
        while (next < mutants.size() && running.size() < static_cast<size_t>(std::max(1, opt.Jobs))) {
            int fds[2];
            if (pipe(fds) != 0) {
                std::perror("pipe");
                return;
            }
            const pid_t pid = fork();
            if (pid == 0) {
                close(fds[0]);
                alarm(static_cast<unsigned>(opt.Timeout));
                TOutcome o = Load(mutants[next].Build(), true);
                if (o.Kind == "ok" || o.Kind == "reported")
                    o.Lost = LostLines(baseLines, o.Dump);
                const std::string line = o.Kind + "\t" + o.Code + "\t" + std::to_string(o.Reports) + "\t" +
                                         std::to_string(o.Lost) + "\t" + Clean(o.Message);
                if (write(fds[1], line.data(), line.size()) < 0)
                    _exit(2);
                _exit(0);
            }
            close(fds[1]);
            if (pid < 0) {
                close(fds[0]);
                std::perror("fork");
                return;
            }
            running.push_back({pid, fds[0], next});
            next += static_cast<size_t>(std::max(1, opt.Every));
        }
        int status = 0;
        const pid_t done = waitpid(-1, &status, 0);
        if (done < 0)
            break;
        const auto it = std::find_if(running.begin(), running.end(), [done](const TRunning& r) { return r.Pid == done; });
        if (it == running.end())
            continue;
        std::string result;
        char buf[4096];
        ssize_t n;
        while ((n = read(it->Pipe, buf, sizeof buf)) > 0)
            result.append(buf, static_cast<size_t>(n));
        close(it->Pipe);
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            result = "long\t\t\t\t";
        else if (WIFSIGNALED(status))
            result = "crash\tsignal " + std::to_string(WTERMSIG(status)) + "\t\t\t";
        else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || result.empty())
            result = "crash\tstatus " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + "\t\t\t";
        const TMutant& m = mutants[it->Index];
        ++counts[result.substr(0, result.find('\t'))];
        std::printf("%s\t%zu\t%s\t%s\t%s\n", file.c_str(), it->Index, m.Where.c_str(), m.Damage.c_str(),
                    result.c_str());
        std::fflush(stdout);
        running.erase(it);
    }
}

// The mutants of a workbook file and its undamaged copy; false when it is
// neither a compound file, a zip package nor a record stream.
bool Mutate(const std::string& path, const TOptions& opt, std::vector<TMutant>& mutants, Bytes& undamaged)
{
    zv::TFileStream file(path);
    const Bytes raw = ReadWhole(file);
    zv::TMemoryStream source(raw);
    if (auto ole = zv::TOle2File::TryOpen(source)) {
        auto book = std::make_shared<TBiffBook>();
        bool found = false;
        for (const zv::TOle2StreamInfo& s : ole->ListStreams()) {
            if (s.Path.find(u'/') != std::u16string::npos)
                continue;
            ole->SelectStream(s.SelectPath);
            Bytes data = ole->ReadSelectedStream();
            const bool main = s.Path == u"Workbook" || s.Path == u"Book";
            if (main && (!found || s.Path == u"Workbook")) {
                book->Main = book->Streams.size();
                found = true;
            }
            book->Streams.emplace_back(s.Path, std::move(data));
        }
        if (!found)
            return false;
        undamaged = book->Wrap(book->Stream());
        mutants = BiffMutants(book, opt);
        return true;
    }
    source.Seek(0, zv::TSeekOrigin::Begin);
    zv::TZippyReader zip(false);
    if (zip.TryOpen(&source, false)) {
        auto parts = std::make_shared<TParts>();
        const zv::TZipFileList& list = zip.FileList();
        for (int i = 0; i < list.Count(); ++i) {
            const zv::TZipFileInfo& info = list.Items(i);
            if (!info.Name.empty() && info.Name.back() == u'/')
                continue;
            auto entry = zip.OpenEntryInfo(info);
            parts->emplace_back(zv::Utf16ToUtf8(info.Name), ReadWhole(*entry));
        }
        undamaged = ZipArchive(*parts);
        mutants = XlsxMutants(parts, opt);
        return true;
    }
    source.Seek(0, zv::TSeekOrigin::Begin);
    if (zv::TPxlRecordLoader::CheckHeader(source)) {
        auto stream = std::make_shared<const Bytes>(raw);
        undamaged = raw;
        mutants = PxlMutants(stream, opt);
        return true;
    }
    if (raw.size() >= 4 && (U16At(raw, 0) & 0xFF) == 0x09) {  // a BOF of BIFF2 to BIFF4
        auto book = std::make_shared<TBiffBook>();
        book->Bare = raw;
        undamaged = raw;
        mutants = BiffMutants(book, opt);
        return true;
    }
    return false;
}

void Usage()
{
    std::fputs("usage: damage_sweep [--jobs N] [--timeout S] [--per-id N] [--fields N] [--every N] "
               "[--start N] [--only X,Y] [--texts] [--save N PATH] FILE...\n",
               stderr);
}

int Run(int argc, char** argv)
{
    zv::InstallProcessFormatSettings();
    TOptions opt;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--jobs" && hasValue)
            opt.Jobs = std::atoi(argv[++i]);
        else if (a == "--timeout" && hasValue)
            opt.Timeout = std::max(1, std::atoi(argv[++i]));
        else if (a == "--per-id" && hasValue)
            opt.PerId = std::max(1, std::atoi(argv[++i]));
        else if (a == "--every" && hasValue)
            opt.Every = std::max(1, std::atoi(argv[++i]));
        else if (a == "--start" && hasValue)
            opt.Start = std::max(0L, std::atol(argv[++i]));
        else if (a == "--texts")
            opt.Texts = true;
        else if (a == "--fields" && hasValue)
            opt.Fields = std::max(0, std::atoi(argv[++i]));
        else if (a == "--only" && hasValue) {
            std::string list = argv[++i];
            size_t p = 0;
            while (p <= list.size()) {
                size_t e = list.find(',', p);
                if (e == std::string::npos)
                    e = list.size();
                std::string item = list.substr(p, e - p);
                if (item.size() > 2 && item[0] == '0' && (item[1] == 'x' || item[1] == 'X'))
                    item = Hex(static_cast<unsigned>(std::strtoul(item.c_str(), nullptr, 16)));
                opt.Only.insert(item);
                p = e + 1;
            }
        } else if (a == "--save" && i + 2 < argc) {
            opt.SaveIndex = std::atol(argv[++i]);
            opt.SavePath = argv[++i];
        } else if (!a.empty() && a[0] != '-')
            files.push_back(a);
        else {
            Usage();
            return 2;
        }
    }
    if (files.empty() || (opt.SaveIndex >= 0 && files.size() != 1)) {
        Usage();
        return 2;
    }
    std::map<std::string, long> counts;
    for (const std::string& f : files) {
        std::vector<TMutant> mutants;
        Bytes undamaged;
        if (!Mutate(f, opt, mutants, undamaged)) {
            std::fprintf(stderr, "%s: no workbook\n", f.c_str());
            continue;
        }
        if (opt.SaveIndex >= 0) {
            if (static_cast<size_t>(opt.SaveIndex) >= mutants.size()) {
                std::fprintf(stderr, "%s: %zu mutants\n", f.c_str(), mutants.size());
                return 2;
            }
            const Bytes b = mutants[static_cast<size_t>(opt.SaveIndex)].Build();
            FILE* out = std::fopen(opt.SavePath.c_str(), "wb");
            if (!out || std::fwrite(b.data(), 1, b.size(), out) != b.size() || std::fclose(out) != 0) {
                std::perror(opt.SavePath.c_str());
                return 3;
            }
            return 0;
        }
        std::fprintf(stderr, "%s: %zu mutants, every %d swept\n", f.c_str(), mutants.size(), std::max(1, opt.Every));
        Sweep(f, mutants, undamaged, opt, counts);
    }
    for (const auto& [kind, n] : counts)
        std::fprintf(stderr, "%s\t%ld\n", kind.c_str(), n);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    return vf::GuardedMain("damage_sweep", 3, [&] { return Run(argc, argv); });
}
