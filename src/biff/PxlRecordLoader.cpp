#include "biff/PxlRecordLoader.h"

#include "biff/BiffRecordError.h"
#include "model/BiffStrings.h"
#include "biff/KeptRecords.h"
#include "biff/RecordIds.h"
#include "biff/SettingsRecords.h"
#include "core/ByteReader.h"
#include "core/CodePages.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/SheetLimits.h"
#include "model/Biff8XFMap.h"
#include "model/BoundSheet.h"
#include "model/CellList.h"
#include "model/FontRecord.h"
#include "model/RkNumber.h"
#include "model/Sheet.h"
#include "model/Window.h"
#include "model/WorkbookGlobals.h"
#include "platform/Stream.h"
#include "core/ByteArray.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

namespace zv {

namespace {

using namespace biff;

struct TPxlRecord {
    uint8_t Id;
    uint16_t Biff8Id;
    uint8_t Length1;
    uint8_t Length2;
};

constexpr std::array<TPxlRecord, 24> PxlRecords = {{
    {0x01, 0x0201, 5, 5},   {0x03, 0x0203, 13, 13}, {0x04, 0x0204, 7, 7},   {0x05, 0x0205, 7, 7},
    {0x06, 0x0006, 16, 16}, {0x07, 0x0207, 2, 2},   {0x08, 0x0208, 8, 8},   {0x09, 0x0809, 4, 4},
    {0x0A, 0x000A, 0, 0},   {0x18, 0x0018, 5, 7},   {0x1D, 0x001D, 9, 9},   {0x1E, 0x041E, 1, 1},
    {0x25, 0x0225, 4, 4},   {0x2F, 0x002F, 14, 14}, {0x31, 0x0031, 15, 15}, {0x3D, 0x003D, 4, 4},
    {0x3E, 0x023E, 3, 5},   {0x41, 0x0041, 9, 9},   {0x42, 0x0042, 2, 2},   {0x55, 0x0055, 6, 6},
    {0x7D, 0x007D, 6, 9},   {0x85, 0x0085, 2, 2},   {0x8C, 0x008C, 4, 4},   {0xE0, 0x00E0, 22, 22},
}};

const TPxlRecord* FindKnownRecord(int32_t id)
{
    for (const TPxlRecord& r : PxlRecords)
        if (r.Id == id)
            return &r;
    return nullptr;
}

const TPxlRecord& FindRecord(int32_t id)
{
    if (const TPxlRecord* r = FindKnownRecord(id))
        return *r;
    RaiseXlsAdapterError(XlsErr::UnknownPocketExcelToken, {id});
}

// Records only a sheet holds: one after an EOF starts a sheet that lost its
// BOF.
bool IsPxlSheetRecord(int32_t id)
{
    switch (id) {
    case 0x01: case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x08:
    case 0x1D: case 0x25: case 0x3E: case 0x41: case 0x55: case 0x7D:
        return true;
    default:
        return false;
    }
}

// The sheet records that close globals which lost their EOF: the view
// records (window, pane, selection) end a sheet rather than start one, and
// are left where they are.
bool EndsPxlGlobals(int32_t id) { return IsPxlSheetRecord(id) && id != 0x1D && id != 0x3E && id != 0x41; }

// Records whose strings or tokens follow their body, with a length the body
// gives: a damaged length loses the stream's place.
bool HasPxlTail(int32_t id)
{
    switch (id) {
    case 0x04: case 0x06: case 0x07: case 0x18: case 0x1E: case 0x31: case 0x85:
        return true;
    default:
        return false;
    }
}

constexpr int32_t PxlWorksheetType = 0x10;
// A Pocket Excel sheet has 16,384 rows; its column numbers are bytes.
constexpr int32_t PxlLastRow = 16383;

// The errors of a record's content, as opposed to the stream's order or a
// password: tokens that do not read, a cell off the sheet.
bool IsContentError(XlsErr code)
{
    return code == XlsErr::ErrorReadingRecord || code == XlsErr::UnsupportedFormulaToken ||
           code == XlsErr::InvalidRow || code == XlsErr::InvalidColumn;
}

[[noreturn]] void RaiseNotPxl() { RaiseXlsAdapterError(XlsErr::InvalidPocketExcel); }

// A colour byte: bit 7 for automatic, else a palette entry from 8 on.
uint32_t PxlColor(uint8_t c) { return (c & 0x80) ? 64 : ((c + 8u) & 0x7F); }

std::vector<uint8_t> ReadAll(TStream& stream)
{
    const int64_t start = stream.Position();
    const int64_t size = stream.Size();
    std::vector<uint8_t> bytes(static_cast<size_t>(size > start ? size - start : 0));
    if (!bytes.empty())
        bytes.resize(static_cast<size_t>(stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()))));
    stream.SetPosition(start);
    return bytes;
}

} // namespace

int32_t PxlToBiff8RecordId(int32_t id) { return FindRecord(id).Biff8Id; }

int32_t PxlRecordLength(int32_t id, int32_t version)
{
    const TPxlRecord& r = FindRecord(id);
    return version >= 2 ? r.Length2 : r.Length1;
}

bool TPxlRecordLoader::CheckHeader(TStream& stream)
{
    const int64_t start = stream.Position();
    std::array<uint8_t, 5> head{};
    if (stream.Size() - start < 5)
        return false;
    const int64_t read = stream.Read(head.data(), static_cast<int64_t>(head.size()));
    stream.SetPosition(start);
    if (read < 5 || head[0] != 0x09)
        return false;
    const int32_t version = head[1] | (head[2] << 8);
    const int32_t type = head[3] | (head[4] << 8);
    return (version == 0x0009 || version == 0x010E || version == 0x010F) && type == 5;
}

std::unique_ptr<TPxlRecordLoader> TPxlRecordLoader::TryCreate(TStream& stream, TWorkbookGlobals& globals,
                                                              double columnWidthFactor)
{
    if (!CheckHeader(stream))
        return nullptr;
    return std::make_unique<TPxlRecordLoader>(ReadAll(stream), globals, columnWidthFactor);
}

TPxlRecordLoader::TPxlRecordLoader(std::vector<uint8_t> bytes, TWorkbookGlobals& globals, double columnWidthFactor)
    : bytes_(std::move(bytes)), globals_(globals), dispatcher_(*this, globals), columnWidthFactor_(columnWidthFactor)
{
    xfOffset_ = globals.CellXFs.Count();
    // Shared formulas of the older sheets wrap in their 16384 rows.
    dispatcher_.SetSharedFormulaGridKind(0);
}

TPxlRecordLoader::~TPxlRecordLoader() = default;

void TPxlRecordLoader::SetWorkbookLoader(TWorkbookLoader* workbookLoader)
{
    dispatcher_.SetWorkbookLoader(workbookLoader);
}

// --- Reading ------------------------------------------------------------------------

void TPxlRecordLoader::ReadHeader()
{
    const bool afterEof = pxlId_ == 0x0A;
    lostBof_ = false;
    if (pos_ >= bytes_.size()) {
        Header.Id = IdEof;
        Header.Size = 0;
        pxlId_ = 0x0A;
        return;
    }
    pxlId_ = bytes_[pos_++];
    // A byte of no record inside a section lost the stream's place: the
    // section ends there and the load goes on at the next sheet BOF. With
    // none after it nothing more can be read.
    if (!afterEof && version_ != 0 && !FindKnownRecord(pxlId_)) {
        const size_t resume = NextSheetBof(pos_);
        if (resume == std::string::npos)
            RaiseXlsAdapterError(XlsErr::UnknownPocketExcelToken, {pxlId_});
        ReportInvalidValue(u"The byte at offset " + IntToStr(static_cast<int64_t>(pos_) - 1) + u" reads as no record; " +
                               SectionEndsBefore(resume, bofsRead_ == 1) + u".",
                           dispatcher_.FileName());
        pos_ = resume;
        Header.Id = IdEof;
        Header.Size = 0;
        pxlId_ = 0x0A;
        return;
    }
    // A sheet record right after an EOF, with sheets still to come: the
    // sheet lost its BOF, and is read from this record.
    if (afterEof && version_ != 0 && IsPxlSheetRecord(pxlId_) && bofsRead_ - 1 < globals_.SheetCount()) {
        StandInForBof();
        return;
    }
    // Bytes after an EOF that read as no record: what follows them from the
    // next sheet BOF on still loads.
    if (afterEof && version_ != 0 && !FindKnownRecord(pxlId_)) {
        const size_t at = pos_ - 1;
        const size_t resume = NextSheetBof(pos_);
        ReportInvalidValue(u"The bytes at offset " + IntToStr(static_cast<int64_t>(at)) +
                               u", after an EOF, read as no record; " +
                               (resume == std::string::npos ? std::u16string(u"they were left out")
                                                            : u"the load goes on at the BOF at offset " +
                                                                  IntToStr(static_cast<int64_t>(resume))) +
                               u".",
                           dispatcher_.FileName());
        pos_ = resume == std::string::npos ? bytes_.size() : resume;
        ReadHeader();
        return;
    }
    // The version is known from the first BOF on; the BOF has one length.
    const int32_t length = PxlRecordLength(pxlId_, version_);
    Header.Id = static_cast<uint16_t>(PxlToBiff8RecordId(pxlId_));
    Header.Size = static_cast<uint16_t>(length);
}

TByteSpan TPxlRecordLoader::ReadBytes(size_t n)
{
    if (n > bytes_.size() - pos_)
        RaiseXlsAdapterError(XlsErr::EndOfStream, {static_cast<long long>(n - (bytes_.size() - pos_))});
    TByteSpan span(bytes_.data() + pos_, n);
    pos_ += n;
    return span;
}

TByteSpan TPxlRecordLoader::ReadBody()
{
    // The stand-in EOF at the end of the stream has no body.
    if (pxlId_ == 0x0A)
        return {};
    return ReadBytes(Header.Size);
}

std::u16string TPxlRecordLoader::ReadString(size_t n)
{
    if (version_ >= 2) {
        TByteReader r(ReadBytes(2 * n));
        return r.ReadUtf16(n);
    }
    // Version 1 text is ASCII: other bytes read as "?".
    std::u16string text;
    for (uint8_t b : ReadBytes(n))
        text += b < 0x80 ? static_cast<char16_t>(b) : u'?';
    return text;
}

void TPxlRecordLoader::StandInForBof()
{
    lostBof_ = true;
    Header.Id = IdBof;
    Header.Size = 0;
}

size_t TPxlRecordLoader::RecordEndAt(size_t at) const
{
    const TPxlRecord* r = at < bytes_.size() ? FindKnownRecord(bytes_[at]) : nullptr;
    if (!r)
        return std::string::npos;
    const size_t length = version_ >= 2 ? r->Length2 : r->Length1;
    if (length > bytes_.size() - at - 1)
        return std::string::npos;
    const size_t tail = PxlTailLength(r->Id, TByteSpan(bytes_.data() + at + 1, length), version_);
    if (tail > bytes_.size() - at - 1 - length)
        return std::string::npos;
    return at + 1 + length + tail;
}

bool TPxlRecordLoader::ReadsOnFrom(size_t at) const
{
    // Three records make a chance reading of bytes as records unlikely. One
    // with strings of its own ends the look: its length is checked when the
    // load gets there, as is a record the stream ends inside.
    for (int i = 0; i < 3 && at < bytes_.size(); ++i) {
        if (!FindKnownRecord(bytes_[at]))
            return false;
        if (HasPxlTail(bytes_[at]))
            return true;
        at = RecordEndAt(at);
        if (at == std::string::npos)
            return true;
    }
    return true;
}

size_t TPxlRecordLoader::NextSheetBof(size_t from, size_t to) const
{
    const std::array<uint8_t, 5> bof = {0x09, static_cast<uint8_t>(bofVersion_), static_cast<uint8_t>(bofVersion_ >> 8),
                                        PxlWorksheetType, 0x00};
    to = std::min(to, bytes_.size());
    if (from >= to)
        return std::string::npos;
    const auto last = bytes_.begin() + static_cast<std::ptrdiff_t>(to);
    const auto at = std::search(bytes_.begin() + static_cast<std::ptrdiff_t>(from), last, bof.begin(), bof.end());
    return at == last ? std::string::npos : static_cast<size_t>(at - bytes_.begin());
}

bool TPxlRecordLoader::SkipToNextSheet(int32_t id, int64_t offset, bool pastEnd, bool isGlobals)
{
    const size_t bodyEnd = pos_ + std::min<size_t>(Header.Size, bytes_.size() - pos_);
    const size_t resume = NextSheetBof(bodyEnd);
    if (resume == std::string::npos)
        return false;
    ReportInvalidValue(u"The strings or tokens of the record " + HexId(id) + u" at offset " + IntToStr(offset) +
                           (pastEnd ? u" run past the end of the file" : u" run into bytes that read as no record") +
                           u"; it was dropped, " + SectionEndsBefore(resume, isGlobals) + u".",
                       dispatcher_.FileName());
    dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
    pos_ = resume;
    ReadHeader();
    return true;
}

std::u16string TPxlRecordLoader::SectionEndsBefore(size_t resume, bool isGlobals)
{
    const std::u16string at = IntToStr(static_cast<int64_t>(resume));
    if (!isGlobals)
        return u"the sheet ends there, and the load goes on at the BOF at offset " + at;
    // The sheets from there on are those the globals name from their first
    // sheet on; those beyond the names read take free names.
    int32_t found = 0;
    for (size_t bof = resume; bof != std::string::npos; bof = NextSheetBof(bof + 1))
        ++found;
    const int32_t named = globals_.SheetCount();
    for (int32_t i = named; i < found; ++i)
        dispatcher_.AddBoundSheet(TBoundSheetRecord::CreateFromName(
            0, globals_.BoundSheets.FirstFreeName(GetXlsMessage(XlsErr::DefaultSheetName)), 0));
    std::u16string said = u"the globals end there, and the sheets are read from the BOF at offset " + at;
    if (found > named)
        said += u"; " + IntToStr(found - named) + u" of them, named by no BOUNDSHEET read, take free names";
    return said;
}

namespace {

bool IsPxlViewRecord(int32_t id) { return id == 0x1D || id == 0x3E || id == 0x41; }

bool IsPxlCellRecord(int32_t id) { return id == 0x01 || id == 0x03 || id == 0x04 || id == 0x05 || id == 0x06; }

} // namespace

void TPxlRecordLoader::MapSections()
{
    sectionsMapped_ = true;
    if (version_ == 0 || pos_ == 0 || pos_ >= bytes_.size())
        return;
    struct TFound {
        size_t At;
        bool Bof;           // a sheet BOF of the file's version
        bool SheetRecords;  // it holds a record only a sheet has
        bool Closed;        // it reads whole up to its EOF
    };
    // A point where a section's records tell a new sheet: strong when
    // settings follow the view records or come twice (Pocket Excel writes a
    // sheet's settings, rows and cells, then its view), weak when the rows
    // of the cells or ROW records go back (it writes them in order).
    struct TSign {
        size_t At;
        bool Strong;
    };
    std::vector<TFound> found;
    std::vector<TSign> signs;
    bool clean = true;  // the stream read to its end without damage
    bool afterEof = true;
    bool inSheet = false;
    bool afterView = false, defWidth = false, defHeight = false;
    int32_t cellRow = -1, rowRow = -1;
    const auto beginSheet = [&] {
        inSheet = true;
        afterView = defWidth = defHeight = false;
        cellRow = rowRow = -1;
    };
    size_t at = pos_ - 1;
    while (at < bytes_.size()) {
        const uint8_t id = bytes_[at];
        const size_t end = RecordEndAt(at);
        if (!FindKnownRecord(id) || end == std::string::npos) {
            // The load reports the damage, and goes on at the next sheet BOF.
            clean = false;
            inSheet = afterEof = false;
            at = FindKnownRecord(id) ? std::string::npos : NextSheetBof(at + 1);
            if (at == std::string::npos)
                break;
            continue;
        }
        const bool sheetRecord = IsPxlSheetRecord(id);
        const int32_t row = sheetRecord && id != 0x55 && id != 0x25 ? TByteReader::Load16(bytes_.data() + at + 1) : -1;
        if (id == 0x09 || (afterEof && sheetRecord)) {
            found.push_back({at, id == 0x09 && NextSheetBof(at, at + 5) == at, sheetRecord, false});
            beginSheet();
        } else if (inSheet && sheetRecord) {
            const bool strong = (afterView && !IsPxlViewRecord(id)) || (id == 0x55 && defWidth) ||
                                (id == 0x25 && defHeight);
            const bool weak = (IsPxlCellRecord(id) && row < cellRow) || (id == 0x08 && row < rowRow);
            if (strong || weak) {
                signs.push_back({at, strong});
                beginSheet();
            }
            found.back().SheetRecords = true;
        }
        if (inSheet) {
            afterView = afterView || IsPxlViewRecord(id);
            defWidth = defWidth || id == 0x55;
            defHeight = defHeight || id == 0x25;
            if (IsPxlCellRecord(id))
                cellRow = row;
            else if (id == 0x08)
                rowRow = row;
        }
        afterEof = id == 0x0A;
        if (afterEof && inSheet)
            found.back().Closed = true;
        inSheet = inSheet && !afterEof;
        // Strings whose length lost the stream's place: the load goes on at
        // the next sheet BOF.
        const size_t bodyEnd = at + 1 + static_cast<size_t>(PxlRecordLength(id, version_));
        if (HasPxlTail(id) && (NextSheetBof(bodyEnd, end) != std::string::npos || !ReadsOnFrom(end))) {
            clean = false;
            inSheet = afterEof = false;
            at = NextSheetBof(bodyEnd);
            continue;
        }
        at = end;
    }

    const int32_t listed = globals_.SheetCount();
    auto count = static_cast<int32_t>(found.size());
    sections_.clear();
    for (const TFound& f : found)
        sections_.push_back(f.At);
    if (count < listed && !signs.empty()) {
        // Split only where the signs are no more than the sheets missing:
        // all of them, else the strong ones.
        const auto missing = static_cast<size_t>(listed - count);
        const auto strong = static_cast<size_t>(std::count_if(signs.begin(), signs.end(), [](const TSign& s) { return s.Strong; }));
        for (const TSign& s : signs)
            if (signs.size() <= missing || (s.Strong && strong <= missing))
                splits_.push_back(s.At);
        sections_.insert(sections_.end(), splits_.begin(), splits_.end());
        std::sort(sections_.begin(), sections_.end());
        count = static_cast<int32_t>(sections_.size());
    }
    if (count < listed && clean) {
        ReportInvalidValue(u"The sheet list names " + IntToStr(listed) + u" sheets, but the file holds sections for only " +
                               IntToStr(count) + u"; the sheets from \"" + globals_.GetSheetName(count) +
                               u"\" on are empty.",
                           dispatcher_.FileName());
        return;
    }
    // Sections past the list are sheets whose BOUNDSHEET was lost, when they
    // hold a sheet's records: after a BOF of a sheet, or from a sheet record
    // that reads whole to its EOF. Other bytes there are no sheet.
    firstUnlisted_ = listed;
    for (int32_t i = listed; i < count; ++i) {
        const TFound& f = found[static_cast<size_t>(i)];
        if (!f.SheetRecords || (!f.Bof && !f.Closed)) {
            sections_.resize(static_cast<size_t>(i));
            break;
        }
        const std::u16string name = globals_.BoundSheets.FirstFreeName(GetXlsMessage(XlsErr::DefaultSheetName));
        dispatcher_.AddBoundSheet(TBoundSheetRecord::CreateFromName(0, name, 0));
        ReportInvalidValue(std::u16string(f.Bof ? u"The sheet whose BOF stands" : u"The sheet that starts without its BOF") +
                               u" at offset " + IntToStr(static_cast<int64_t>(f.At)) +
                               u" is named by no BOUNDSHEET record; it was loaded as \"" + name + u"\".",
                           dispatcher_.FileName());
    }
}

bool TPxlRecordLoader::SplitsAt(size_t offset) const
{
    return std::binary_search(splits_.begin(), splits_.end(), offset);
}

void TPxlRecordLoader::SkipRecord() { RaiseXlsAdapterError(XlsErr::InvalidFile); }

void TPxlRecordLoader::LoadRawRecord(TMiscRecordList&, int32_t&) { RaiseXlsAdapterError(XlsErr::InvalidFile); }

TRecordPtr<TBaseRecord> TPxlRecordLoader::LoadChartRecord(TRCX*) { RaiseNotPxl(); }

size_t PxlTailLength(int32_t id, TByteSpan body, int32_t version)
{
    TByteReader r(body);
    const size_t unit = version >= 2 ? 2 : 1;
    switch (PxlToBiff8RecordId(id)) {
    case IdLabel: return unit * r.U16At(5);
    case IdFormula: return r.U16At(14);
    case IdString: return unit * (version >= 2 ? r.U16At(0) : r.U8At(0));
    case 0x0018: {
        const size_t lead = version >= 2 ? 2 : 0;
        return unit * r.U8At(lead) + r.U16At(lead + 1);
    }
    case IdFormat: return unit * r.U8At(0);
    case IdFont: return unit * r.U8At(14);
    case IdBoundSheet: return unit * r.U8At(1);
    default: return 0;
    }
}

void TPxlRecordLoader::SeekToSheet(int32_t sheetIndex, TWorkbookGlobals&)
{
    // The file keeps no sheet positions, and its sheets follow each other:
    // the wanted sheet's BOF is found by walking the records after the last
    // BOF read, the one of the sheet given up included. A sheet record after
    // an EOF starts a sheet that lost its BOF.
    if (sheetIndex >= 0 && static_cast<size_t>(sheetIndex) < sections_.size()) {
        const size_t start = sections_[static_cast<size_t>(sheetIndex)];
        pos_ = start;
        pxlId_ = bytes_[start] == 0x09 ? 0 : 0x0A;  // ReadHeader stands in for a lost BOF
        bofsRead_ = sheetIndex + 1;
        return;
    }
    int32_t next = bofsRead_ - 1;  // the sheet whose BOF comes next
    size_t at = afterLastBof_;
    bool afterEof = false;
    while (at < bytes_.size()) {
        const uint8_t id = bytes_[at];
        const bool lost = afterEof && IsPxlSheetRecord(id);
        if ((id == 0x09 || lost) && next++ == sheetIndex) {
            pos_ = at;
            pxlId_ = lost ? 0x0A : 0;  // ReadHeader stands in for the lost BOF
            bofsRead_ = sheetIndex + 1;  // the sheets passed over count as read
            return;
        }
        afterEof = id == 0x0A;
        at = RecordEndAt(at);
        if (at == std::string::npos)
            break;
    }
    RaiseXlsAdapterError(XlsErr::InvalidFile);
}

void TPxlRecordLoader::AfterLoad(TWorkbookGlobals& globals)
{
    // The load stops after the sheets the list names; a section after them
    // belongs to no sheet. A virtual read may stop anywhere.
    if (readVirtually_ || pos_ > bytes_.size() || pxlId_ == 0x0A)
        return;
    ReportInvalidValue(std::u16string(pxlId_ == 0x09 ? u"The file holds a sheet" : u"The file holds records") +
                           u" at offset " + IntToStr(static_cast<int64_t>(pos_) - 1) + u" past the " +
                           IntToStr(globals.SheetCount()) + u" its sheet list names; they were left out.",
                       dispatcher_.FileName());
}

namespace {

// The BIFF8 BOF of a Pocket Excel section of the type.
TRecordPtr<TBOFRecord> PxlBof(int32_t type)
{
    std::vector<uint8_t> bof(16, 0);
    SetUInt16At(bof, 0, 0x0600);
    SetUInt16At(bof, 2, static_cast<uint32_t>(type));
    SetUInt16At(bof, 4, 0x18D3);
    SetUInt16At(bof, 6, 0x07CD);
    SetUInt16At(bof, 12, 0x0306);
    return TBOFRecord::Create(IdBof, std::move(bof));
}

} // namespace

TRecordPtr<TBOFRecord> TPxlRecordLoader::LoadBofRecord()
{
    const auto offset = static_cast<int64_t>(pos_) - 1;
    if (lostBof_) {
        lostBof_ = false;
        if (!lostBofReported_ && bofsRead_ - 1 < firstUnlisted_)
            ReportInvalidValue(u"The sheet \"" + globals_.GetSheetName(bofsRead_ - 1) + u"\" starts at offset " +
                                   IntToStr(offset) + u" without its BOF; it was read from its first record.",
                               dispatcher_.FileName());
        lostBofReported_ = false;
        ++bofsRead_;
        frozen_ = false;
        afterLastBof_ = pos_ - 1;
        Header.Id = static_cast<uint16_t>(PxlToBiff8RecordId(pxlId_));
        Header.Size = static_cast<uint16_t>(PxlRecordLength(pxlId_, version_));
        return PxlBof(PxlWorksheetType);
    }
    return InRecordContext(Header.Id, offset, [&](int32_t id) -> TRecordPtr<TBOFRecord> {
        if (id == IdBof && version_ != 0 && Header.Size > bytes_.size() - pos_) {
            // The file ends inside a sheet's BOF: the sheet is there, empty.
            ReportInvalidValue(u"The file ends inside the BOF at offset " + IntToStr(offset) +
                                   u"; the sheet and those after it are empty.",
                               dispatcher_.FileName());
            ++bofsRead_;
            pos_ = bytes_.size();
            ReadHeader();
            return PxlBof(PxlWorksheetType);
        }
        TByteSpan body = ReadBody();
        dispatcher_.SetLastRecordId(id);
        if (id != IdBof) {
            // Its strings and tokens too, so that the next header is one.
            ReadBytes(PxlTailLength(pxlId_, body, version_));
            ReadHeader();
            return nullptr;
        }
        ++bofsRead_;
        frozen_ = false;
        readVirtually_ = readVirtually_ || VirtualReader != nullptr;
        TByteReader r(body);
        const int32_t fileVersion = r.U16At(0);
        int32_t type = r.U16At(2);
        if (version_ == 0) {
            if (fileVersion == 0x0009)
                version_ = 1;
            else if (fileVersion == 0x010E || fileVersion == 0x010F)
                version_ = 2;
            else
                RaiseNotPxl();
            bofVersion_ = static_cast<uint16_t>(fileVersion);
        } else if (type != PxlWorksheetType) {
            // Past the globals every section is a worksheet.
            ReportInvalidValue(u"The BOF at offset " + IntToStr(offset) + u" gives the section the type " +
                                   HexId(type) + u"; it was read as a worksheet.",
                               dispatcher_.FileName());
            type = PxlWorksheetType;
        }
        afterLastBof_ = pos_;
        ReadHeader();
        return PxlBof(type);
    });
}

size_t TPxlRecordLoader::RecordEnd() const
{
    if (Header.Size > bytes_.size() - pos_)
        return std::string::npos;
    const size_t tail = PxlTailLength(pxlId_, TByteSpan(bytes_.data() + pos_, Header.Size), version_);
    if (tail > bytes_.size() - pos_ - Header.Size)
        return std::string::npos;
    return pos_ + Header.Size + tail;
}

void TPxlRecordLoader::LoadRecord(TRCX* rcx, bool isGlobals)
{
    const auto offset = static_cast<int64_t>(pos_) - 1;
    InRecordContext(Header.Id, offset, [&](int32_t id) {
        TRCX local;
        TRCX& r = rcx ? *rcx : local;
        if (!isGlobals && static_cast<size_t>(offset) != afterLastBof_ && bofsRead_ < globals_.SheetCount() + 1 &&
            SplitsAt(static_cast<size_t>(offset))) {
            // The records of the next sheet: this one lost its EOF, and the
            // next its BOF.
            const int32_t sheet = bofsRead_ - 2;
            ReportInvalidValue(u"The sheet \"" + globals_.GetSheetName(sheet) +
                                   u"\" ends without its EOF, and the sheet \"" + globals_.GetSheetName(sheet + 1) +
                                   u"\" starts without its BOF, at the record " + HexId(id) + u" at offset " +
                                   IntToStr(offset) + u"; the sheets were split there.",
                               dispatcher_.FileName());
            dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
            StandInForBof();
            lostBofReported_ = true;
            return;
        }
        const size_t end = RecordEnd();
        if (end == std::string::npos && SkipToNextSheet(id, offset, true, isGlobals))
            return;
        if (end == std::string::npos) {
            // The file was cut inside the record: what came before stays,
            // and the section ends there.
            ReportInvalidValue(u"The file ends inside the record " + HexId(id) + u" at offset " + IntToStr(offset) +
                                   u"; it and the records after it are missing.",
                               dispatcher_.FileName());
            pos_ = bytes_.size();
            ReadHeader();
            dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
            return;
        }
        if (id == IdBof) {
            // The section lost its EOF: it ends here, and the BOF starts
            // the next one.
            ReportInvalidValue(u"The section before the BOF at offset " + IntToStr(offset) +
                                   u" ends without its EOF; it was closed there.",
                               dispatcher_.FileName());
            dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
            return;
        }
        if (isGlobals && version_ != 0 && EndsPxlGlobals(pxlId_) && globals_.SheetCount() > 0) {
            ReportInvalidValue(u"The globals end without their EOF, and the first sheet starts without its BOF, at "
                               u"the record " +
                                   HexId(id) + u" at offset " + IntToStr(offset) + u"; the sheet was read from there.",
                               dispatcher_.FileName());
            dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
            StandInForBof();
            lostBofReported_ = true;
            return;
        }
        // Strings that hold a sheet's BOF, or after which no record reads,
        // have a length that lost the stream's place.
        const size_t bodyEnd = pos_ + Header.Size;
        if (HasPxlTail(pxlId_) && (NextSheetBof(bodyEnd, end) != std::string::npos || !ReadsOnFrom(end))) {
            if (SkipToNextSheet(id, offset, false, isGlobals))
                return;
            if (!isGlobals) {
                ReportInvalidValue(u"The strings or tokens of the record " + HexId(id) + u" at offset " +
                                       IntToStr(offset) +
                                       u" run into bytes that read as no record; it was dropped, and the sheet ends "
                                       u"there.",
                                   dispatcher_.FileName());
                pos_ = bytes_.size();
                ReadHeader();
                dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
                return;
            }
        }
        // A formula's text result goes with the formula that was dropped.
        const bool ofDropped = droppedFormula_ && id == IdString;
        droppedFormula_ = false;
        if (ofDropped) {
            pos_ = end;
            ReadHeader();
            return;
        }
        TByteSpan body = ReadBody();
        r.Row = body.size() >= 3 ? TByteReader::Load16(body.data()) : 0;
        r.Col = 0;
        r.XF = 0;
        // Found before reading it: a damaged file may put every cell
        // there, and each raising an error costs more than its reading.
        if (StandsPastLastRow(id, body)) {
            DropPastLastRow(id, offset, body);
            pos_ = end;
            ReadHeader();
            dispatcher_.SetLastRecordId(0);
            return;
        }
        try {
            Dispatch(id, body, r, isGlobals);
        } catch (const EZuraVezXlsAdapterException& e) {
            if (!DropsDamagedRecord(id, offset, body, e))
                throw;
            pos_ = end;
            ReadHeader();
            dispatcher_.SetLastRecordId(0);
            return;
        }
        ReadHeader();
        dispatcher_.SetLastRecordId(id);
    });
    if (isGlobals && !sectionsMapped_ && globals_.GetEOF())
        MapSections();
}

bool TPxlRecordLoader::DropsDamagedRecord(int32_t id, int64_t offset, TByteSpan body,
                                           const EZuraVezXlsAdapterException& e)
{
    // A text result whose formula was lost goes alone.
    if (id == IdString && e.ErrorCode() == XlsErr::InvalidFile) {
        ReportInvalidValue(u"The record " + HexId(id) + u" at offset " + IntToStr(offset) +
                               u" follows no formula it can belong to; it was dropped.",
                           dispatcher_.FileName());
        return true;
    }
    // A password fails the load as the format says.
    if (!IsContentError(e.ErrorCode()))
        return false;
    if (e.ErrorCode() == XlsErr::InvalidRow && (id == IdRow || IsPxlCellRecord(pxlId_))) {
        DropPastLastRow(id, offset, body);
        return true;
    }
    if (id == IdFormula)
        droppedFormula_ = true;
    // Fonts and cell formats are named by their position: a default one
    // keeps the place of one that does not read.
    std::u16string kept = u"it was dropped";
    if (id == IdFont) {
        globals_.Fonts.Add(TFontRecord::CreateFromFontFlag(TZvFont::CreateDefault(), false));
        kept = u"a default one takes its place";
    } else if (id == IdXF) {
        const std::vector<uint8_t> zeros(20, 0);
        dispatcher_.AddXF(TXFRecord::CreateFromBiff8(zeros, nullptr, globals_.Patterns, globals_.Borders));
        kept = u"a default one takes its place";
    }
    ReportInvalidValue(u"The record " + HexId(id) + u" at offset " + IntToStr(offset) + u" does not read (" +
                           e.Message() + u"); " + kept + u".",
                       dispatcher_.FileName());
    return true;
}

bool TPxlRecordLoader::StandsPastLastRow(int32_t id, TByteSpan body) const
{
    return (id == IdRow || IsPxlCellRecord(pxlId_)) && body.size() >= 2 && TByteReader::Load16(body.data()) > PxlLastRow;
}

void TPxlRecordLoader::DropPastLastRow(int32_t id, int64_t offset, TByteSpan body)
{
    if (id == IdFormula)
        droppedFormula_ = true;
    // Cells and ROW records give their row in the body's first word. A
    // damaged file puts many records there: the first one is said.
    const int32_t row = TByteReader(body).U16At(0);
    if (!pastLastRowReported_)
        ReportInvalidValue(u"The record " + HexId(id) + u" at offset " + IntToStr(offset) + u" stands on row " +
                               IntToStr(row + 1) + u", past the " + IntToStr(PxlLastRow + 1) +
                               u" rows of a Pocket Excel sheet; it was dropped, as are any later such records "
                               u"of the sheet.",
                           dispatcher_.FileName());
    pastLastRowReported_ = true;
}

void TPxlRecordLoader::ReadCellAddress(TByteSpan body, TRCX& rcx) const
{
    TByteReader r(body);
    rcx.Row = r.U16At(0);
    if (rcx.Row > PxlLastRow)
        RaiseXlsAdapterError(XlsErr::InvalidRow, {IntToStr(rcx.Row)});
    rcx.Col = r.U8At(2);
    rcx.XF = r.U16At(3) + xfOffset_;
}

TBytes TPxlRecordLoader::ConvertTokens(size_t count)
{
    const TByteSpan tokens = ReadBytes(count);
    TBiff5ConvertOptions options;
    options.Version = 5;
    options.ConvertStrings = version_;
    options.ExternSheets = &externSheets_;
    TBiff5FormulaConverter converter;
    converter.Convert(tokens, 0, tokens.size(), options);
    if (converter.Ptgs().size() > 0xFFFF)
        RaiseXlsAdapterError(XlsErr::ErrorReadingRecord);
    TBytes out(2 + converter.GetResultLength());
    out[0] = static_cast<uint8_t>(converter.Ptgs().size());
    out[1] = static_cast<uint8_t>(converter.Ptgs().size() >> 8);
    converter.CopyResult(out, 2);
    return out;
}

// --- The record switch ------------------------------------------------------------------

void TPxlRecordLoader::KeepSettings(int32_t id, std::vector<uint8_t> body, bool isGlobals)
{
    TSheet* sheet = isGlobals ? nullptr : dispatcher_.CurrentSheet();
    TRecordPtr<TxBaseRecord> record;
    const TByteSpan span(body.data(), body.size());
    if (PlaceSettingsRecord(TSettingsRecord{id, span, isGlobals, sheet, &globals_, HasGlobalsSection(),
                                            [id, &body] { return MakeRecord<TxBaseRecord>(id, body); }}))
        return;
    if (sheet)
        dispatcher_.AddSheetRecord(MakeRecord<TxBaseRecord>(id, std::move(body)));
    else
        dispatcher_.AddGlobalsRecord(MakeRecord<TxBaseRecord>(id, std::move(body)));
}

void TPxlRecordLoader::Dispatch(int32_t id, TByteSpan body, TRCX& rcx, bool isGlobals)
{
    TByteReader r(body);
    const bool inCells = !isGlobals && dispatcher_.CurrentCells();
    switch (id) {
    case IdEof:
        dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
        return;
    case IdBlank:
        ReadCellAddress(body, rcx);
        if (inCells)
            dispatcher_.AddBlank(rcx);
        return;
    case IdNumber: {
        ReadCellAddress(body, rcx);
        const uint64_t bits = r.U64At(5);
        double value;
        std::memcpy(&value, &bits, sizeof value);
        if (!inCells)
            return;
        uint32_t rk;
        if (EncodeRk(value, rk)) {
            dispatcher_.AddCompactNumber(rcx, rk);
        } else {
            std::vector<uint8_t> number(14, 0);
            std::memcpy(number.data() + 6, &value, sizeof value);
            dispatcher_.AddCell(rcx, TNumberRecord::CreateFromBody(TByteSpan(number.data(), number.size())));
        }
        return;
    }
    case IdLabel: {
        ReadCellAddress(body, rcx);
        const std::u16string text = ReadString(r.U16At(5));
        if (inCells)
            dispatcher_.AddLabel(rcx, text);
        return;
    }
    case IdBoolErr: {
        ReadCellAddress(body, rcx);
        std::vector<uint8_t> cell(8, 0);
        cell[6] = r.U8At(5);
        cell[7] = r.U8At(6);
        if (inCells)
            dispatcher_.AddCell(rcx, TBoolErrRecord::CreateFromBody(TByteSpan(cell.data(), cell.size())));
        return;
    }
    case IdFormula:
        LoadFormula(body, rcx);
        return;
    case IdString: {
        const std::u16string text = ReadString(version_ >= 2 ? r.U16At(0) : r.U8At(0));
        dispatcher_.AddStringResult(text);
        return;
    }
    case IdRow: {
        if (r.U16At(0) > PxlLastRow)
            RaiseXlsAdapterError(XlsErr::InvalidRow, {IntToStr(r.U16At(0))});
        std::vector<uint8_t> row(16, 0);
        SetUInt16At(row, 0, r.U16At(0));
        const uint16_t height = r.U16At(2);
        // Version 1 heights are pixels; 15 twips make one. The word's two
        // top bits are flags, as the row record reads it.
        const uint32_t twips = version_ >= 2 ? (height & 0x3FFFu) : height * 15u;
        if (twips > static_cast<uint32_t>(MaxRowHeight) && inCells && !tallRowReported_) {
            // A damaged file gives many rows such a height: the first one is said.
            tallRowReported_ = true;
            ReportInvalidValue(u"The ROW record at offset " + IntToStr(static_cast<int64_t>(pos_ - body.size() - 1)) +
                                   u" gives row " + IntToStr(r.U16At(0) + 1) + u" a height of " + IntToStr(twips) +
                                   u" twips, past the largest, " + IntToStr(MaxRowHeight) + u"; it reads " +
                                   IntToStr(MaxRowHeight) + u", as do any later such rows of the sheet.",
                               dispatcher_.FileName());
        }
        SetUInt16At(row, 6, version_ >= 2 ? height : std::min(twips, static_cast<uint32_t>(MaxRowHeight)));
        row[12] = static_cast<uint8_t>(0xC0 | ((r.U8At(4) & 1) ? 0x60 : 0));
        SetUInt16At(row, 14, static_cast<uint32_t>(r.U16At(6) + xfOffset_) & 0xFFFF);
        if (inCells)
            dispatcher_.AddRow(rcx, TRowRecord::CreateFromBiff8(row));
        return;
    }
    case 0x0018:
        LoadName(body);
        return;
    case 0x001D: {
        std::vector<uint8_t> selection(15, 0);
        selection[0] = 3;
        SetUInt16At(selection, 1, r.U16At(6));
        SetUInt16At(selection, 3, r.U8At(8));
        SetUInt16At(selection, 7, 1);
        SetUInt16At(selection, 9, r.U16At(0));
        SetUInt16At(selection, 11, r.U16At(3));
        selection[13] = r.U8At(2);
        selection[14] = r.U8At(5);
        KeepSettings(id, std::move(selection), isGlobals);
        return;
    }
    case IdFormat: {
        const std::u16string text = ReadString(r.U8At(0));
        globals_.Formats.SetFormat(TFormatRecord::Create(text, u"", false, formatCounter_));
        ++formatCounter_;
        return;
    }
    case 0x0225: {
        std::vector<uint8_t> height(4, 0);
        height[0] = (r.U8At(0) & 1) ? 2 : 0;
        SetUInt16At(height, 2, r.U16At(2));
        KeepSettings(id, std::move(height), isGlobals);
        return;
    }
    case IdFilePass:
        RaiseXlsAdapterError(XlsErr::PasswordProtected, {std::u16string()});
    case IdFont:
        LoadFont(body);
        return;
    case IdWindow1: {
        std::vector<uint8_t> window(18, 0);
        SetUInt16At(window, 10, r.U16At(2));
        window[8] = 0x38;
        SetUInt16At(window, 16, 600);
        dispatcher_.AddWindow1(TWindow1Record::Create(IdWindow1, std::move(window)), isGlobals);
        return;
    }
    case 0x023E: {
        std::vector<uint8_t> window(18, 0);
        SetUInt16At(window, 2, r.U16At(0));
        SetUInt16At(window, 4, r.U8At(2));
        window[0] = 0xB6;
        frozen_ = version_ >= 2 && (r.U8At(3) & 0x08);
        if (frozen_)
            window[0] |= 0x08;
        if (version_ >= 2 && (r.U8At(4) & 1))
            window[1] |= 0x01;
        window[6] = 64;
        if (!isGlobals)
            KeepSettings(id, std::move(window), isGlobals);
        return;
    }
    case 0x0041: {
        // Frozen panes split at a row and column count, which must lie on
        // the sheet.
        if (frozen_ && (r.U16At(0) > MaxColumn() || r.U16At(2) > MaxRow())) {
            ReportInvalidValue(u"The frozen panes of the PANE record split the sheet at column " +
                                   IntToStr(r.U16At(0)) + u" and row " + IntToStr(r.U16At(2)) +
                                   u", off the sheet; the sheet keeps no panes.",
                               dispatcher_.FileName());
            return;
        }
        std::vector<uint8_t> pane(body.begin(), body.end());
        pane.resize(10, 0);
        if (!isGlobals)
            KeepSettings(id, std::move(pane), isGlobals);
        return;
    }
    case 0x0042:
    case 0x008C:
        KeepSettings(id, std::vector<uint8_t>(body.begin(), body.end()), isGlobals);
        return;
    case 0x0055: {
        std::vector<uint8_t> width(2, 0);
        width[0] = r.U8At(3);
        if (!isGlobals)
            KeepSettings(id, std::move(width), isGlobals);
        return;
    }
    case 0x007D:
        LoadColInfo(body, isGlobals);
        return;
    case IdBoundSheet: {
        const std::u16string name = ReadString(r.U8At(1));
        if (isGlobals)
            dispatcher_.AddBoundSheet(TBoundSheetRecord::CreateFromName(0, name, 0));
        return;
    }
    case IdXF:
        LoadXF(body);
        return;
    default:
        RaiseNotPxl();
    }
}

void TPxlRecordLoader::LoadFormula(TByteSpan body, TRCX& rcx)
{
    ReadCellAddress(body, rcx);
    TByteReader r(body);
    std::vector<uint8_t> formula(20, 0);
    SetUInt16At(formula, 0, r.U16At(0));
    formula[2] = r.U8At(2);
    SetUInt16At(formula, 4, static_cast<uint32_t>(rcx.XF) & 0xFFFF);
    const TByteSpan result = r.Data().subspan(5, 8);
    std::copy(result.begin(), result.end(), formula.begin() + 6);
    formula[14] = static_cast<uint8_t>(r.U8At(13) & 0x5B);
    const TBytes tokens = ConvertTokens(r.U16At(14));
    formula.insert(formula.end(), tokens.begin(), tokens.end());
    if (!dispatcher_.CurrentCells())
        return;
    dispatcher_.AddFormula(rcx, TByteSpan(formula.data(), formula.size()));
}

void TPxlRecordLoader::LoadName(TByteSpan body)
{
    TByteReader r(body);
    const size_t lead = version_ >= 2 ? 2 : 0;
    const bool hidden = version_ >= 2 && (r.U8At(0) & 1);
    const size_t length = r.U8At(lead);
    const size_t tokenCount = r.U16At(lead + 1);
    const uint16_t sheet = r.U16At(lead + 3);
    const std::u16string name = ReadString(length);
    const bool wide = version_ >= 2 && IsWideString(name);
    std::vector<uint8_t> out(15, 0);
    out[0] = hidden ? 1 : 0;
    out[3] = static_cast<uint8_t>(length);
    if (sheet != 0xFFFF) {
        SetUInt16At(out, 6, sheet);
        SetUInt16At(out, 8, sheet);
    }
    out[14] = wide ? 1 : 0;
    for (char16_t c : name) {
        out.push_back(static_cast<uint8_t>(c));
        if (wide)
            out.push_back(static_cast<uint8_t>(c >> 8));
    }
    // Formulas name the names by position: one whose tokens do not read
    // keeps its place without a formula.
    TBytes tokens(2, 0);
    try {
        tokens = ConvertTokens(tokenCount);
    } catch (const EZuraVezXlsAdapterException& e) {
        if (!IsContentError(e.ErrorCode()))
            throw;
        ReportInvalidValue(u"The formula of the name \"" + name + u"\" does not read (" + e.Message() +
                               u"); the name keeps its place without it.",
                           dispatcher_.FileName());
    }
    out[4] = tokens[0];
    out[5] = tokens[1];
    out.insert(out.end(), tokens.begin() + 2, tokens.end());
    dispatcher_.AddGlobalsRecord(MakeRecord<TxBaseRecord>(0x0018, std::move(out)));
}

void TPxlRecordLoader::LoadFont(TByteSpan body)
{
    TByteReader r(body);
    std::vector<uint8_t> font(body.begin(), body.begin() + 14);
    SetUInt16At(font, 4, PxlColor(r.U8At(4)));
    const std::u16string name = ReadString(r.U8At(14));
    font.push_back(static_cast<uint8_t>(name.size()));
    font.push_back(1);
    for (char16_t c : name) {
        font.push_back(static_cast<uint8_t>(c));
        font.push_back(static_cast<uint8_t>(c >> 8));
    }
    globals_.Fonts.Add(TFontRecord::Create(IdFont, nullptr, TByteSpan(font.data(), font.size())));
}

void TPxlRecordLoader::LoadColInfo(TByteSpan body, bool isGlobals)
{
    TByteReader r(body);
    std::vector<uint8_t> col(12, 0);
    if (version_ >= 2) {
        std::copy_n(body.begin(), 6, col.begin());
        SetUInt16At(col, 6, static_cast<uint32_t>(r.U16At(6) + xfOffset_) & 0xFFFF);
        col[8] = static_cast<uint8_t>(r.U8At(8) & 1);
    } else {
        const uint16_t column = r.U16At(0);
        SetUInt16At(col, 0, column);
        SetUInt16At(col, 2, column);
        const double width = std::round((r.U16At(2) & 0x3FFF) * columnWidthFactor_ + 0.00001);
        SetUInt16At(col, 4, static_cast<uint32_t>(std::clamp(width, 0.0, 65535.0)));
        SetUInt16At(col, 6, static_cast<uint32_t>(r.U16At(4) + xfOffset_) & 0xFFFF);
        col[8] = static_cast<uint8_t>((r.U8At(3) >> 6) & 1);
    }
    if (!isGlobals)
        KeepSettings(0x007D, std::move(col), isGlobals);
}

void TPxlRecordLoader::LoadXF(TByteSpan body)
{
    TByteReader r(body);
    const size_t d = version_ >= 2 ? 0 : 2;
    std::vector<uint8_t> xf(20, 0);
    SetUInt16At(xf, 0, r.U16At(0));
    SetUInt16At(xf, 2, r.U16At(2 + d));
    xf[4] = 1;
    xf[9] = 0xFC;
    const uint8_t align = r.U8At(10 + d);
    const int32_t vertical = std::max(0, (align >> 4) - 1);
    xf[6] = static_cast<uint8_t>((align & 0x0F) | ((vertical & 3) << 4));
    const uint8_t fill = r.U8At(14);
    if (fill == 0xFF) {
        SetUInt16At(xf, 18, 64 | (65 << 7));
    } else {
        xf[17] = 4;
        SetUInt16At(xf, 18, PxlColor(fill) | (65 << 7));
    }
    uint32_t left = 64, right = 64, top = 64, bottom = 64;
    if (version_ >= 2) {
        left = PxlColor(r.U8At(17));
        right = PxlColor(r.U8At(19));
        top = PxlColor(r.U8At(16));
        bottom = PxlColor(r.U8At(18));
    }
    SetUInt16At(xf, 12, left | (right << 7));
    SetUInt16At(xf, 14, top | (bottom << 7));
    const uint8_t lines = r.U8At(11 + d);
    xf[10] = static_cast<uint8_t>(((lines & 0x02) ? 0x01 : 0) | ((lines & 0x08) ? 0x10 : 0));
    xf[11] = static_cast<uint8_t>(((lines & 0x01) ? 0x01 : 0) | ((lines & 0x04) ? 0x10 : 0));
    ++XFCount;
    dispatcher_.AddXF(
        TXFRecord::CreateFromBiff8(TByteSpan(xf.data(), xf.size()), nullptr, globals_.Patterns, globals_.Borders));
}

} // namespace zv
