/*
 * Plays a list of in-memory records into a workbook as if they came from a binary stream. One
 * record is kept read ahead: pending_ is the record whose Id and size stand in Header, next_ the
 * one ReadHeader takes after it. ReadHeader therefore has to run once before the first load, or
 * record 0 would be delivered twice. Loading takes the pending record, reads the next header, then
 * routes the record to the globals or to the sheet set by BeginSection, which must come before any
 * sheet record. The free functions build record bodies, and a small virtual reader names the
 * sheets to read.
 */
#pragma once
// A record loader over a list of records, with a small dispatcher of its
// own, so that the workbook model is driven exactly as a binary loader
// drives it: headers read ahead, records handed in stream order.
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "model/BoundSheet.h"
#include "model/CellRecords.h"
#include "model/RecordLoader.h"
#include "model/Sheet.h"
#include "model/Window.h"
#include "model/Workbook.h"

namespace zv::test {

// Body excludes the record header; ReadHeader derives the size from it in 16 bits, so a body has
// to stay below 65536 bytes.
struct TMockRecord {
    uint16_t Id;
    std::vector<uint8_t> Body;
};

inline TMockRecord BofRec(unsigned type)
{
    return {0x0809, Bytes().u16(0x0600).u16(type).u16(0x1FAA).u16(1997).u32(0).u8(6).u8(4).u16(0).v};
}
inline TMockRecord EofRec() { return {0x000A, {}}; }
// The mock seeks by record number: the stream position is the BOF's index.
inline TMockRecord BoundSheetRec(const std::string& name, uint32_t position = 0, unsigned options = 0)
{
    // The name's length takes a single byte, which limits names to 255 characters.
    return {0x0085, Bytes().u32(position).u16(options).u8(static_cast<unsigned>(name.size())).u8(0).chars8(name).v};
}
inline TMockRecord NumberRec(unsigned row, unsigned col, double value)
{
    Bytes b;
    b.u16(row).u16(col).u16(0);
    uint64_t bits;
    // The double's bits are copied into an integer so they can be written low half first: 1.0 is
    // 0x3FF0000000000000, giving the words 0 and 0x3FF00000.
    std::memcpy(&bits, &value, 8);
    b.u32(static_cast<uint32_t>(bits)).u32(static_cast<uint32_t>(bits >> 32));
    return {0x0203, b.v};
}
// The dispatcher has no sheet case for this record: on a sheet it ends up in OtherRecords and
// makes no cell, and in the globals it raises the invalid file error.
inline TMockRecord LabelRec(unsigned row, unsigned col, const std::string& text)
{
    return {0x0204, Bytes().u16(row).u16(col).u16(0).u16(static_cast<unsigned>(text.size())).u8(0).chars8(text).v};
}
inline TMockRecord Window1Rec(unsigned activeSheet)
{
    // The active sheet is the sixth word, at byte offset 10; the other words are fixed.
    return {0x003D, Bytes().u16(0).u16(0).u16(1000).u16(800).u16(0x38).u16(activeSheet).u16(0).u16(1).u16(600).v};
}
inline TMockRecord DefaultRowHeightRec(unsigned options, unsigned height)
{
    return {0x0225, Bytes().u16(options).u16(height).v};
}
inline TMockRecord WsBoolRec(unsigned word) { return {0x0081, Bytes().u16(word).v}; }
inline TMockRecord RowRec(unsigned row, unsigned height, unsigned options)
{
    // The row number comes first, where Dispatch reads it back; options is a single byte at offset
    // 12 of the 16-byte body.
    return {0x0208, Bytes().u16(row).u16(0).u16(0).u16(height).u16(0).u16(0).u8(options).u8(1).u16(0x0F).v};
}
inline TMockRecord RawRec(uint16_t id, std::vector<uint8_t> body = {}) { return {id, std::move(body)}; }
// XF as the mock lays it out: style flag, border, fill.
inline TMockRecord XFRec(bool isStyle, unsigned border, unsigned fill)
{
    // Dispatch takes these five bytes apart again by offset (0, 1-2, 3-4), so both places must
    // change together. A border of 0x0102 is stored as 02 01.
    return {0x00E0, Bytes().u8(isStyle ? 1 : 0).u16(border).u16(fill).v};
}

class TMockLoader final : public TBinRecordLoader {
public:
    // With fakeEofAtEnd, reading beyond the list yields EOF records without end; without it the
    // header Id becomes 0 and LoadRecord does nothing, which imitates a stream cut short. The
    // workbook is held by reference and must outlive the loader.
    TMockLoader(TWorkbook& workbook, std::vector<TMockRecord> records, bool fakeEofAtEnd = true)
        : workbook_(workbook), records_(std::move(records)), fakeEof_(fakeEofAtEnd)
    {
    }

    // How many records were read (a loop that never ends shows here).
    int32_t Reads = 0;
    // Counts only calls that pass a loader; a null call just clears WorkbookLoaderHeld.
    int32_t WorkbookLoaderHandOvers = 0;
    bool WorkbookLoaderHeld = false;
    std::u16string Password;
    // Until this is set, OpeningPassword answers null whatever Password holds.
    bool HasPassword = false;
    bool Globals = true;

    int32_t IsBiff8() const override { return 1; }
    bool HasGlobalsSection() const override { return Globals; }
    // Tests the record waiting, not next_, so it turns true once the last record has been taken
    // and the read-ahead has found nothing. An empty list is at its end from the start.
    bool Eof() const override { return pending_ >= records_.size(); }
    const std::u16string* OpeningPassword() const override { return HasPassword ? &Password : nullptr; }

    void ReadHeader() override
    {
        pending_ = next_++;
        if (pending_ < records_.size()) {
            Header.Id = records_[pending_].Id;
            Header.Size = static_cast<uint16_t>(records_[pending_].Body.size());
        } else {
            // Past the end: a fake EOF, or nothing at all.
            pending_ = records_.size();
            // Both positions are pinned to the end, so repeated calls there do not drift: with 3
            // records, pending_ and next_ stay at 3.
            next_ = pending_;
            Header.Id = fakeEof_ ? 0x000A : 0;
            Header.Size = 0;
        }
    }

    void LoadRecord(TRCX* rcx, bool isGlobals) override
    {
        // Fake EOFs never run out, so a caller that fails to stop would hang the test; the limit
        // turns that into an exception.
        if (++Reads > 100000)
            throw std::runtime_error("the loop does not end");
        if (pending_ < records_.size()) {
            TMockRecord r = records_[pending_];
            // The next header is read before the dispatch, so that Header already describes the
            // following record while the model handles this one. The record was copied out first
            // because this call moves pending_.
            ReadHeader();
            Dispatch(r, rcx, isGlobals);
        } else if (fakeEof_) {
            Dispatch(EofRec(), rcx, isGlobals);
        }
        // Without a fake EOF a read at the end gives nothing.
    }

    // Adds the record to the caller's list without going through Dispatch, so neither the globals
    // nor the current sheet changes. depth follows nesting: from 1, the records BOF, EOF, EOF take
    // it to 2, 1 and 0. At the end without a fake EOF, Id 0 leaves both list and depth alone.
    void LoadRawRecord(TMiscRecordList& list, int32_t& depth) override
    {
        if (++Reads > 100000)
            throw std::runtime_error("the loop does not end");
        TMockRecord r = pending_ < records_.size() ? records_[pending_] : (fakeEof_ ? EofRec() : TMockRecord{0, {}});
        if (pending_ < records_.size())
            ReadHeader();
        if (r.Id == 0x000A) {
            list.Add(MakeRecord<TEOFRecord>());
            --depth;
        } else if (r.Id == 0x0809) {
            list.Add(TBOFRecord::Create(r.Id, r.Body));
            ++depth;
        } else if (r.Id != 0) {
            list.Add(MakeRecord<TxBaseRecord>(r.Id, r.Body));
        }
    }

    void SkipRecord() override
    {
        if (pending_ < records_.size())
            ReadHeader();
    }

    TRecordPtr<TBOFRecord> LoadBofRecord() override
    {
        ++Reads;
        if (pending_ >= records_.size())
            return nullptr;
        TMockRecord r = records_[pending_];
        ReadHeader();
        // The record has been consumed by now even if it is not a BOF, in which case the caller
        // gets null and the stream stands one record further on.
        return r.Id == 0x0809 ? TBOFRecord::Create(r.Id, r.Body) : nullptr;
    }

    void SetWorkbookLoader(TWorkbookLoader* loader) override
    {
        WorkbookLoaderHeld = loader != nullptr;
        if (loader)
            ++WorkbookLoaderHandOvers;
    }
    void BeginSection(TSheet& sheet) override
    {
        // The outer sheet is saved so that sections can nest. The first call saves null, which the
        // matching EndSection restores.
        stack_.push_back(current_);
        current_ = &sheet;
    }
    void EndSection() override
    {
        current_ = stack_.empty() ? nullptr : stack_.back();
        if (!stack_.empty())
            stack_.pop_back();
    }
    void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) override
    {
        uint32_t position = globals.BoundSheets.GetItem(sheetIndex)->GetStreamPosition();
        // Seeking only goes forward. next_ is already one past the pending record, so with record
        // 4 pending, position 5 is accepted and position 4 raises the error.
        if (position < next_)
            RaiseInvalidFileError();
        // Only next_ moves; Header and pending_ keep describing the old record until ReadHeader is
        // called.
        next_ = position;
    }

private:
    void Dispatch(const TMockRecord& r, TRCX* rcx, bool isGlobals)
    {
        TWorkbookGlobals& g = *workbook_.Globals;
        if (isGlobals) {
            switch (r.Id) {
            case 0x000A:
                g.SetEOF(MakeRecord<TEOFRecord>());
                return;
            case 0x0085:
                g.AddBoundSheet(TBoundSheetRecord::Create(r.Id, r.Body));
                return;
            case 0x003D:
                g.AddWindow1(TWindow1Record::Create(r.Id, r.Body));
                return;
            case 0x0031:
                // The body is not looked at: each font record adds the same font, so a test can
                // only tell fonts apart by their number and position.
                g.Fonts.AddFontRecord(TFontRecord::CreateFromFont(TZvFont::Create(
                    u"Mock", 240, TExcelColor(), TFontStyleSet(), TUnderlineKind::None, 0, 0, TFontSchemeKind::None)));
                return;
            case 0x00E0: {
                auto xf = TXFRecord::CreateFromValues(r.Body[0] != 0, 0, 0, r.Body[1] | (r.Body[2] << 8),
                                                      r.Body[3] | (r.Body[4] << 8), 0);
                // When a map exists it takes both kinds of XF; otherwise the style flag picks the
                // list.
                if (g.XFMap)
                    g.XFMap->AddXF(std::move(xf));
                else
                    (xf->IsStyle ? g.StyleXFs : g.CellXFs).Add(std::move(xf));
                return;
            }
            case 0x00E1:
                g.InInterfaceBlock = true;
                return;
            case 0x00E2:
                g.InInterfaceBlock = false;
                return;
            default:
                if (r.Id == 0x0203 || r.Id == 0x0204)
                    RaiseInvalidFileError();  // a cell in the globals
                g.AddOtherRecord(MakeRecord<TxBaseRecord>(r.Id, r.Body));
                return;
            }
        }
        TSheet& s = *current_;
        switch (r.Id) {
        case 0x000A:
            s.SetEOF(MakeRecord<TEOFRecord>());
            return;
        case 0x0203: {
            auto number = TNumberRecord::CreateFromBody(r.Body);
            // The row and column are also reported back through rcx, so a caller must pass a valid
            // one whenever a sheet may hold number records.
            rcx->Row = r.Body[0] | (r.Body[1] << 8);
            rcx->Col = r.Body[2] | (r.Body[3] << 8);
            s.Cells->AddCell(TCell::Create(rcx->Col, 0, std::move(number)), rcx->Row);
            return;
        }
        case 0x0208:
            s.Cells->AddRow(r.Body[0] | (r.Body[1] << 8), TRowRecord::CreateFromBiff8(r.Body));
            return;
        case 0x0225:
            s.SheetGlobals->DefaultRowHeight = TDefaultRowHeightRecord::Create(r.Id, r.Body);
            return;
        case 0x0081:
            s.SheetGlobals->WsBool = TWsBool::FromWord(static_cast<uint16_t>(r.Body[0] | (r.Body[1] << 8)));
            return;
        case 0x0061:
            s.SetIntlMacro(true);
            return;
        default:
            s.OtherRecords->Add(MakeRecord<TxBaseRecord>(r.Id, r.Body));
            return;
        }
    }

    TWorkbook& workbook_;
    std::vector<TMockRecord> records_;
    bool fakeEof_;
    size_t next_ = 0;
    size_t pending_ = 0;
    TSheet* current_ = nullptr;
    // Holds the enclosing sheets of nested sections, without owning them.
    std::vector<TSheet*> stack_;
};

// A virtual reader that reads the sheets named in order, then stops.
class TMockVirtualReader final : public IVirtualReader {
public:
    explicit TMockVirtualReader(std::vector<std::u16string> names) : names_(std::move(names)) {}

    bool StopAll() const override { return false; }
    // Asking does not move on, so repeated calls give the same name until SheetReached. As StopAll
    // and StopRequested stay false, the empty name is the only sign that the reader is done.
    std::u16string NextSheetName() const override { return next_ < names_.size() ? names_[next_] : u""; }
    bool StopRequested() const override { return false; }
    void ClearStopRequest() override {}
    void ResetSheet() override { ++Resets; }
    void StartReading() override { ++Starts; }
    // Advances by one whichever sheet index is passed, so it has to be called once per name.
    void SheetReached(int32_t) override { ++next_; }

    int32_t Resets = 0;
    int32_t Starts = 0;

private:
    std::vector<std::u16string> names_;
    size_t next_ = 0;
};

} // namespace zv::test
