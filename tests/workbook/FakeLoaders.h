/*
 * Replaces the registered loaders with small ones that log each request and fill the model from a
 * few record types. A TFakeLoaders object clears the shared log and registers the factory
 * functions. A factory notes its name, checks its input where it can decline, and returns a load
 * object that owns its loader. The binary loader then walks a byte buffer one header ahead of the
 * caller and dispatches each body to the workbook globals or to the sheet opened by BeginSection.
 * The Open XML loader ignores its input and builds one sheet.
 */
#pragma once
// Stand-ins for the format loaders, registered in place of the engine's own
// so that a test sees which loader the workbook object chose. Each binary
// stand-in reads the real record stream it is given and places the handful
// of records these tests use into the model, as a loader would.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "formulas/FormulaRecord.h"
#include "formulas/FunctionCache.h"
#include "biff/LabelRecords.h"
#include "containers/Ole2File.h"
#include "core/ZuraVezException.h"
#include "model/BoundSheet.h"
#include "model/CellList.h"
#include "model/CellRecords.h"
#include "model/RecordLoader.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Stream.h"
#include "workbook/LoaderRegistry.h"
#include "WorkbookFixtures.h"

namespace zv::test {

// What the stand-ins were asked, in order.
struct TLoaderLog {
    // Gets a name for each factory called, including those that decline; Loaded is set only once a
    // factory accepts. Comparing the two shows which loaders were tried before the chosen one.
    std::vector<std::string> Asked;
    std::string Loaded;
    // Stays -1 until a factory that records it runs: the BIFF2-4 one stores it when asked, the
    // accepting Pocket Excel one only when it accepts.
    int32_t CodePage = -1;
    std::u16string MainPart;

    // A static local of an inline function is one object for the whole program, so factories and
    // tests in different source files share this log.
    static TLoaderLog& Get()
    {
        static TLoaderLog log;
        return log;
    }
    void Clear() { *this = TLoaderLog(); }
};

// Header describes the record about to be loaded. The load methods therefore save its id and body
// first, then call ReadHeader to step on, and only then use what they saved; stepping first would
// lose the current body.
class TFakeBinLoader final : public TBinRecordLoader {
public:
    // rawBiff: a BIFF2-4 stream, read as one worksheet section; biff5: the
    // sheet names are 8-bit texts without an option byte.
    TFakeBinLoader(TWorkbookGlobals& globals, std::vector<uint8_t> data, bool rawBiff, bool biff5 = false)
        : globals_(globals), data_(std::move(data)), raw_(rawBiff), biff5_(biff5)
    {
    }

    // BIFF5 data also answers 1 here; only a raw BIFF2-4 stream answers 0.
    int32_t IsBiff8() const override { return raw_ ? 0 : 1; }
    bool HasGlobalsSection() const override { return !raw_; }
    bool Eof() const override { return at_ + 4 > data_.size(); }

    // Steps to the record at next_. The first call finds next_ at 0 and so reads the start of the
    // data. At the end Header becomes zero and next_ stays put, so further calls remain at the
    // end.
    void ReadHeader() override
    {
        at_ = next_;
        if (at_ + 4 > data_.size()) {
            Header.Id = 0;
            Header.Size = 0;
            return;
        }
        // Words are little-endian: the bytes 09 08 give the id 0x0809.
        Header.Id = static_cast<uint16_t>(data_[at_] | (data_[at_ + 1] << 8));
        Header.Size = static_cast<uint16_t>(data_[at_ + 2] | (data_[at_ + 3] << 8));
        // A body that runs past the data raises here, before next_ moves, so Body() can rely on
        // next_ lying within the buffer.
        if (at_ + 4 + Header.Size > data_.size())
            RaiseInvalidFileError();
        // The first record of a BIFF2-4 file is its worksheet BOF.
        if (raw_ && at_ == 0)
            Header.Id = TBOFRecord::RecordId;
        // A record at offset 0 with a 16-byte body puts the next header at 20.
        next_ = at_ + 4 + Header.Size;
    }

    void LoadRecord(TRCX* /*rcx*/, bool isGlobals) override
    {
        const uint16_t id = static_cast<uint16_t>(Header.Id);
        std::vector<uint8_t> body = Body();
        ReadHeader();
        Dispatch(id, std::move(body), isGlobals);
    }

    // Keeps records unparsed. The caller's depth rises at a BOF and falls at an EOF, so the caller
    // can tell the end of a nested section from the end of its own.
    void LoadRawRecord(TMiscRecordList& list, int32_t& depth) override
    {
        const uint16_t id = static_cast<uint16_t>(Header.Id);
        std::vector<uint8_t> body = Body();
        ReadHeader();
        if (id == TEOFRecord::RecordId) {
            list.Add(MakeRecord<TEOFRecord>());
            --depth;
        } else if (id == TBOFRecord::RecordId) {
            list.Add(TBOFRecord::Create(id, std::move(body)));
            ++depth;
        } else {
            list.Add(MakeRecord<TxBaseRecord>(id, std::move(body)));
        }
    }

    void SkipRecord() override { ReadHeader(); }

    TRecordPtr<TBOFRecord> LoadBofRecord() override
    {
        const int32_t id = Header.Id;
        std::vector<uint8_t> body = Body();
        // Must be taken before ReadHeader, which moves at_ off the first record.
        const bool first = at_ == 0;
        ReadHeader();
        // A record that is not a BOF gives null, but the loader has already stepped past it.
        if (id != TBOFRecord::RecordId)
            return nullptr;
        if (raw_ && first)
            return TBOFRecord::CreateWorksheetBof();
        // The body is padded with zeros or cut to 16 bytes, and its first word becomes 0x0600, the
        // BIFF8 version. The section type in the second word is left as read.
        if (biff5_ && body.size() >= 4) {
            // BIFF5 BOFs are read as the BIFF8 BOF of the same section type.
            body.resize(16, 0);
            body[0] = 0x00;
            body[1] = 0x06;
        }
        return TBOFRecord::Create(id, std::move(body));
    }

    void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) override
    {
        // The stored position is an offset from the start of the data. It goes into next_ because
        // ReadHeader starts from there.
        next_ = globals.BoundSheets.GetItem(sheetIndex)->GetStreamPosition();
        ReadHeader();
    }

    // Sections can nest, as a chart inside a worksheet does: the enclosing sheet is pushed here
    // and comes back in EndSection. The outermost section pushes null, so after it ends no sheet
    // is current. The pointers do not own the sheets.
    void BeginSection(TSheet& sheet) override
    {
        stack_.push_back(sheet_);
        sheet_ = &sheet;
    }
    void EndSection() override
    {
        sheet_ = stack_.empty() ? nullptr : stack_.back();
        if (!stack_.empty())
            stack_.pop_back();
    }

private:
    std::vector<uint8_t> Body() const
    {
        // At the end of the data at_ equals next_, and the range below would start after its end.
        if (at_ + 4 > data_.size())
            return {};
        return std::vector<uint8_t>(data_.begin() + static_cast<std::ptrdiff_t>(at_ + 4),
                                    data_.begin() + static_cast<std::ptrdiff_t>(next_));
    }

    // Reads a little-endian word, or 0 when the body is too short to hold it.
    static int32_t WordAt(const std::vector<uint8_t>& body, size_t at)
    {
        return at + 2 <= body.size() ? body[at] | (body[at + 1] << 8) : 0;
    }

    // Cell records start with three words: row, column and format index. The row goes to the list
    // and the other two into the cell.
    template <typename R>
    static void AddCell(TSheet& s, const std::vector<uint8_t>& body, TRecordPtr<R> record)
    {
        s.Cells->AddCell(TCell::Create(WordAt(body, 2), WordAt(body, 4), std::move(record)), WordAt(body, 0));
    }

    // Turns one body into model content. Outside the globals section sheet_ is dereferenced, so
    // BeginSection must have been called. Unlisted ids are kept as raw records rather than
    // dropped.
    void Dispatch(uint16_t id, std::vector<uint8_t> body, bool isGlobals)
    {
        if (isGlobals) {
            switch (id) {
            case 0x000A: globals_.SetEOF(MakeRecord<TEOFRecord>()); return;
            case 0x0085:
                // The name length is at byte 6 and the text follows directly in BIFF5. BIFF8
                // expects an option byte between them, so a 0 for 8-bit text goes in: 02 'A' 'b'
                // becomes 02 00 'A' 'b'.
                if (biff5_ && body.size() > 7)
                    body.insert(body.begin() + 7, 0);
                globals_.AddBoundSheet(TBoundSheetRecord::Create(id, std::move(body)));
                return;
            case 0x003D: globals_.AddWindow1(TWindow1Record::Create(id, std::move(body))); return;
            case 0x0022: globals_.Date1904 = WordAt(body, 0) != 0; return;
            default: globals_.AddOtherRecord(MakeRecord<TxBaseRecord>(id, std::move(body))); return;
            }
        }
        TSheet& s = *sheet_;
        // The older formats lay out most records differently; only these
        // are read from them.
        const bool biff8 = !raw_ && !biff5_;
        // For the older formats only the end of section, number cells and rows are interpreted;
        // everything else goes to OtherRecords untouched.
        if (!biff8 && id != 0x000A && id != 0x0203 && id != 0x0208) {
            s.OtherRecords->Add(MakeRecord<TxBaseRecord>(id, std::move(body)));
            return;
        }
        switch (id) {
        case 0x000A: s.SetEOF(MakeRecord<TEOFRecord>()); return;
        case 0x0203: {
            const int32_t row = WordAt(body, 0), col = WordAt(body, 2), xf = WordAt(body, 4);
            s.Cells->AddCell(TCell::Create(col, xf, TNumberRecord::CreateFromBody(body)), row);
            return;
        }
        case 0x027E: AddCell(s, body, TRKRecord::CreateFromBody(body)); return;
        case 0x0205: AddCell(s, body, TBoolErrRecord::CreateFromBody(body)); return;
        case 0x0006: {
            // Being static, this context and its function cache are shared by the formulas of
            // every book these loaders read.
            static const TFormulaReadContext context{std::make_shared<TFunctionCache>(), nullptr, false, u""};
            AddCell(s, body, TFormulaRecord::Create(body, context));
            return;
        }
        case 0x0204: {
            // The label factory takes a list of pieces; here the whole body is the only one.
            const TByteSpan pieces[] = {body};
            AddCell(s, body, TLabelRecord::Create(pieces));
            return;
        }
        case 0x0201:
            s.Cells->AddCell(TCell::CreateBlank(WordAt(body, 2), WordAt(body, 4)), WordAt(body, 0));
            return;
        case 0x0208: s.Cells->AddRow(WordAt(body, 0), TRowRecord::CreateFromBiff8(body)); return;
        case 0x0225: s.SheetGlobals->DefaultRowHeight = TDefaultRowHeightRecord::Create(id, std::move(body)); return;
        case 0x007D:
            s.ColInfo->AddColInfoRecord(WordAt(body, 0), WordAt(body, 2), WordAt(body, 4), WordAt(body, 6),
                                        WordAt(body, 8));
            return;
        case 0x0055: s.ColInfo->DefColChars = WordAt(body, 0); return;
        case 0x0099: s.ColInfo->StandardWidth = WordAt(body, 0); return;
        case 0x023E: s.Window->Window2 = TWindow2Record::Create(id, std::move(body)); return;
        case 0x00A0: s.Window->Scl = TSCLRecord::Create(id, std::move(body)); return;
        case 0x0081: s.SheetGlobals->WsBool = TWsBool::FromWord(static_cast<uint16_t>(WordAt(body, 0))); return;
        default: s.OtherRecords->Add(MakeRecord<TxBaseRecord>(id, std::move(body))); return;
        }
    }

    TWorkbookGlobals& globals_;
    std::vector<uint8_t> data_;
    bool raw_;
    bool biff5_;
    // Offset of the current record's header; next_ is the offset of the header after it. Both are
    // 0 until the first ReadHeader.
    size_t at_ = 0;
    size_t next_ = 0;
    TSheet* sheet_ = nullptr;
    std::vector<TSheet*> stack_;
};

// The stand-in owns its loader.
class TFakeBinLoad final : public TBinLoad {
public:
    template <typename... Args>
    explicit TFakeBinLoad(Args&&... args) : loader_(std::forward<Args>(args)...) {}
    TBinRecordLoader& Loader() override { return loader_; }

private:
    TFakeBinLoader loader_;
};

// Reads from the current position to the end, not from the start, and leaves the stream at its
// end.
inline std::vector<uint8_t> ReadAll(TStream& stream)
{
    std::vector<uint8_t> data(static_cast<size_t>(stream.Size() - stream.Position()));
    if (!data.empty())
        stream.Read(data.data(), static_cast<int64_t>(data.size()));
    return data;
}

// Accepts without looking at the content, so the log shows the workbook object's choice alone. The
// selected stream is read whole, then the container's position is set back to 0. The name also
// picks the format: "biff5" turns on the BIFF5 handling of BOFs and sheet names.
inline std::unique_ptr<TBinLoad> FakeOle2Loader(const char* name, const TBinLoaderArgs& args)
{
    TLoaderLog::Get().Asked.push_back(name);
    TLoaderLog::Get().Loaded = name;
    std::vector<uint8_t> data = args.Ole2->ReadSelectedStream();
    args.Ole2->SetPosition(0);
    return std::make_unique<TFakeBinLoad>(args.Globals, std::move(data), false, std::string(name) == "biff5");
}

inline std::unique_ptr<TBinLoad> FakeBiff8(const TBinLoaderArgs& args) { return FakeOle2Loader("biff8", args); }
inline std::unique_ptr<TBinLoad> FakeBiff5(const TBinLoaderArgs& args) { return FakeOle2Loader("biff5", args); }

// Accepts what the BIFF2-4 loader accepts: a first record that is a
// worksheet BOF of BIFF2, 3 or 4 (or the 0x0809 that some writers use).
inline std::unique_ptr<TBinLoad> FakeBiff2_4(const TBinLoaderArgs& args)
{
    // Logged before the checks, so a refusal still shows in Asked.
    TLoaderLog::Get().Asked.push_back("biff2-4");
    TLoaderLog::Get().CodePage = args.CodePage;
    std::vector<uint8_t> data = ReadAll(*args.Stream);
    // Eight bytes cover the 4-byte header, the version word and the section type word.
    if (data.size() < 8)
        return nullptr;
    // The bytes 09 00 04 00 00 00 10 00 give id 0x0009, size 4 and type 0x10, and are accepted.
    // The version word at bytes 4 and 5 is not looked at.
    const int32_t id = data[0] | (data[1] << 8), size = data[2] | (data[3] << 8), type = data[6] | (data[7] << 8);
    if ((id != 0x0009 && id != 0x0209 && id != 0x0409 && id != 0x0809) || (size != 4 && size != 6) || type != 0x10)
        return nullptr;
    TLoaderLog::Get().Loaded = "biff2-4";
    return std::make_unique<TFakeBinLoad>(args.Globals, std::move(data), true);
}

// Declines everything, as the Pocket Excel loader declines what is not one.
inline std::unique_ptr<TBinLoad> FakePxl(const TBinLoaderArgs&)
{
    TLoaderLog::Get().Asked.push_back("pxl");
    return nullptr;
}

// Accepts what the Pocket Excel loader accepts (its header) and reads, in
// place of the file's records, a workbook of two sheets "P1" and "P2" with
// the second active.
inline std::vector<uint8_t> PocketStandInRecords() { return SimpleBook({"P1", "P2"}, 1).Build(); }

// The five header bytes are one byte and two little-endian words: 09 0F 01 05 00 gives kind 0x010F
// and five 5, which is accepted. The rest of the stream is not read. The constructor of
// TFakeLoaders does not register this factory, so a test that wants it must do so itself.
inline std::unique_ptr<TBinLoad> FakePxlAccepting(const TBinLoaderArgs& args)
{
    TLoaderLog::Get().Asked.push_back("pxl");
    std::vector<uint8_t> head(5);
    if (args.Stream->Read(head.data(), 5) != 5)
        return nullptr;
    const int32_t kind = head[1] | (head[2] << 8), five = head[3] | (head[4] << 8);
    if (head[0] != 0x09 || (kind != 0x0009 && kind != 0x010E && kind != 0x010F) || five != 5)
        return nullptr;
    TLoaderLog::Get().Loaded = "pxl";
    TLoaderLog::Get().CodePage = args.CodePage;
    return std::make_unique<TFakeBinLoad>(args.Globals, PocketStandInRecords(), false);
}

// An Open XML stand-in: a workbook of one sheet.
class TFakeXlsxParts final : public IXlsxPartLoader {
public:
    TFakeXlsxParts() = default;

    void ReadTheme(TWorkbook&) override {}
    // Declares the one sheet by name; its content object is added separately in ReadSheet. One
    // call to each keeps the sheet names and the sheet list the same length.
    void ReadWorkbookPart(TWorkbook& workbook, bool& macroEnabled) override
    {
        macroEnabled = false;
        workbook.Globals->AddBoundSheet(TBoundSheetRecord::CreateFromName(0, u"Part", 0));
    }
    void ReadDocumentProperties(TWorkbook&) override {}
    void ReadCustomParts(TWorkbook&) override {}
    int32_t ExternalLinkCount() const override { return 0; }
    void ReadExternalLink(TWorkbook&, int32_t) override {}
    void ReadDefinedNames(TWorkbook&) override {}
    void ReadStyles(TWorkbook&) override {}
    void ReadConnections(TWorkbook&) override {}
    void ReadXmlMaps(TWorkbook&) override {}
    void ReadSharedStrings(TWorkbook&) override {}
    void ReadSheet(TWorkbook& workbook, int32_t, const std::u16string&) override
    {
        workbook.Sheets->Add(std::make_unique<TWorkSheet>(workbook.Globals.get(), false, false, NewSheetGuid()));
    }
    void ReadVbaProject(TWorkbook&) override {}
};

// Owns the part loader, so the reference from PartLoader is valid only while this object lives.
// The strict flag is handed back just as the factory received it.
class TFakeXlsxLoad final : public TOpenXmlLoad {
public:
    explicit TFakeXlsxLoad(bool strict) : strict_(strict) {}
    IXlsxPartLoader& PartLoader() override { return parts_; }
    bool IsStrict() const override { return strict_; }

private:
    TFakeXlsxParts parts_;
    bool strict_;
};

inline std::unique_ptr<TOpenXmlLoad> FakeXlsx(const TOpenXmlArgs& args)
{
    TLoaderLog::Get().Asked.push_back("xlsx");
    TLoaderLog::Get().Loaded = "xlsx";
    TLoaderLog::Get().MainPart = args.MainPart;
    return std::make_unique<TFakeXlsxLoad>(args.Strict);
}

// Registers the stand-ins for the test's life and puts the engine's own
// loaders back afterwards.
class TFakeLoaders {
public:
    // By default Pocket Excel has no loader at all; withPxl registers the one that is asked and
    // declines. Passing false for withXlsx likewise leaves Open XML without a loader.
    explicit TFakeLoaders(bool withPxl = false, bool withXlsx = true)
    {
        TLoaderLog::Get().Clear();
        RegisterBinLoader(TBinaryFormat::Biff8, FakeBiff8);
        RegisterBinLoader(TBinaryFormat::Biff5, FakeBiff5);
        RegisterBinLoader(TBinaryFormat::Biff2_4, FakeBiff2_4);
        RegisterBinLoader(TBinaryFormat::PocketExcel, withPxl ? FakePxl : nullptr);
        RegisterOpenXmlLoader(withXlsx ? FakeXlsx : nullptr);
    }
    ~TFakeLoaders() { RestoreStandardLoaders(); }
    // A copy's destructor would restore the standard loaders while the first object's test was
    // still running.
    TFakeLoaders(const TFakeLoaders&) = delete;
    TFakeLoaders& operator=(const TFakeLoaders&) = delete;

    // The log outlives this object and keeps its entries until the next TFakeLoaders clears it.
    static const TLoaderLog& Log() { return TLoaderLog::Get(); }
};

} // namespace zv::test
