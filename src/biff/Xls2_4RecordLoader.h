#pragma once
// The loader of BIFF2, BIFF3 and BIFF4 worksheets: a lone worksheet stored as
// a plain record stream, without a workbook-globals section. Its fonts,
// formats and XFs stand inside the sheet; each old record is rewritten into
// the BIFF5 or BIFF8 form that the BIFF5/7 loader and the record classes
// read, so the two loaders share their conversions.
#include <cstdint>
#include <memory>
#include <vector>

#include "biff/BiffByteSource.h"
#include "biff/Xls95RecordLoader.h"

namespace zv {

class TStream;

namespace detail {

// The stream's bytes and their source, built ahead of the loader they feed.
struct TBiff2_4Bytes {
    explicit TBiff2_4Bytes(std::vector<uint8_t> bytes) : Bytes(std::move(bytes)), Source(Bytes) {}
    std::vector<uint8_t> Bytes;
    TMemoryByteSource Source;
};

} // namespace detail

class TXls2_4RecordLoader final : private detail::TBiff2_4Bytes, public TXls95RecordLoader {
public:
    // Whether the stream, from its position, starts with the BOF of a BIFF2,
    // 3 or 4 worksheet (or a worksheet BOF 0x0809 of 4 or 6 bytes); the
    // position is put back. version gets 2, 3, 4, or the BOF's version word.
    static bool CheckHeader(TStream& stream, int32_t& version);

    // A loader over the stream's bytes from its position, or nullptr when
    // CheckHeader declines them; the stream's position is kept.
    static std::unique_ptr<TXls2_4RecordLoader> TryCreate(TStream& stream, TWorkbookGlobals& globals,
                                                          int32_t codePage = 0);

    // The stream's bytes from its position, which CheckHeader accepted.
    TXls2_4RecordLoader(std::vector<uint8_t> stream, int32_t version, TWorkbookGlobals& globals,
                        int32_t codePage = 0);
    ~TXls2_4RecordLoader() override;

    bool HasGlobalsSection() const override { return false; }
    // The first record, whatever its id, is the worksheet's BOF.
    void ReadHeader() override;
    TRecordPtr<TBOFRecord> LoadBofRecord() override;
    // The stream has no sheet offsets: XlsErr 0.
    void SeekToSheet(int32_t sheetIndex, TWorkbookGlobals& globals) override;
    // Completes the globals the file could not hold and registers the
    // extern sheets.
    void AfterLoad(TWorkbookGlobals& globals) override;

    int32_t Version() const { return version_; }

protected:
    void Dispatch(int32_t id, TRCX& rcx, bool isGlobals) override;
    std::u16string KeepPlaceOf(int32_t id) override;

private:
    bool DispatchOwn(int32_t id, TRCX& rcx);
    void ReadBiff2CellAddress(TRCX& rcx) const;
    // A BIFF2 NUMBER or BOOLERR body with its 7-byte header cut to 6.
    std::vector<uint8_t> ShrinkBiff2CellHeader(TByteSpan body) const;
    // The model XF of a BIFF2 cell's XF, or the sheet's first XF when the
    // sheet has XF records and none of that number.
    int32_t KnownBiff2XF(int32_t xf) const;
    void AddXF(std::vector<uint8_t> biff5);
    void LoadXFBiff2(TByteSpan body);
    void LoadFont(TByteSpan body, bool biff2);
    void LoadFontColor(TByteSpan body);
    void LoadFormat(TByteSpan body, size_t textAt);
    void LoadFormula(int32_t id, TRCX& rcx);
    void LoadArray(int32_t id);
    void LoadNameBiff2(TByteSpan body);
    void LoadNameBiff3(TByteSpan body);
    void AddName(int32_t options, const std::u16string& shortcut, const std::u16string& name, const TBytes& tokens,
                 int32_t sheet);
    void LoadColumnDefault(TByteSpan body);

    int32_t version_;
    bool firstRead_ = false;
    int32_t lastIxfe_ = 0;
    int32_t formatCounter_ = 0;
    // BIFF index of the font a FONTCOLOR would colour; -1 for none.
    int32_t pendingFont_ = -1;
    bool firstBiff2XF_ = true;
    TExternSheetInFileList inFile_;
};

} // namespace zv
