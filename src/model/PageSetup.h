#pragma once
// What a sheet prints: the SETUP record with its printer fields, the header
// and footer texts, margins, centring and the printer driver's own settings.
#include <cstdint>
#include <memory>
#include <string>
#include <span>
#include <vector>

#include <optional>
#include "model/BaseRecord.h"

namespace zv {

// The texts printed above and below the pages, with the options that say
// which of them apply. Texts keep the "&" codes of the header language.
struct THeaderAndFooter {
    std::u16string DefaultHeader;  // every page, or the odd ones
    std::u16string DefaultFooter;
    std::u16string EvenHeader;
    std::u16string EvenFooter;
    std::u16string FirstHeader;
    std::u16string FirstFooter;
    bool DiffEvenPages = false;
    bool DiffFirstPage = false;
    bool ScaleWithDoc = false;
    bool AlignMargins = false;

    void Clear() { *this = THeaderAndFooter(); }
    // A new default text makes the even and first-page texts stop applying.
    void SetDefaultHeader(std::u16string text);
    void SetDefaultFooter(std::u16string text);

    friend bool operator==(const THeaderAndFooter&, const THeaderAndFooter&) = default;
};

// A header or footer text cut into its left, centre and right sections.
struct THeaderFooterSections {
    std::u16string Left;
    std::u16string Center;
    std::u16string Right;
};
// A text without a leading section code is a centre section; each section
// ends where the next code that follows it begins.
THeaderFooterSections SplitHeaderFooter(std::u16string_view text);

// SETUP (0x00A1), 34 bytes: paper, scale, first page number, fit-to-page
// counts, options, resolutions, header and footer margins, copies. While
// option 0x04 is set the printer fields are not valid and read as defaults.
class TSetupRecord final : public TxBaseRecord {
public:
    static constexpr int32_t RecordId = 0x00A1;
    static constexpr int32_t DataSize = 34;
    static constexpr int32_t OptOverThenDown = 0x0001;
    static constexpr int32_t OptPortrait = 0x0002;
    static constexpr int32_t OptNoPrinterData = 0x0004;
    static constexpr int32_t OptDefaultOrientation = 0x0040;
    static constexpr int32_t OptUsePageStart = 0x0080;

    // From a record read off a stream. A shorter body takes the missing
    // bytes from the default one; a longer one keeps its tail.
    static TRecordPtr<TSetupRecord> Create(int32_t id, std::vector<uint8_t> data);
    // Paper 0, scale 255, first page 1, fit 1 x 1, options 0x0104,
    // resolutions 256 and 257, margins 0.5, one copy.
    static TRecordPtr<TSetupRecord> CreateDefault();
    TRecordPtr<TBaseRecord> Clone() const override;

    bool HasNoPrinterData() const { return (GetOptions() & OptNoPrinterData) != 0; }
    int32_t GetOptions() const { return GetWord(10); }
    void SetOptions(int32_t options) { SetWord(10, static_cast<uint16_t>(options)); }
    void SetNoPrinterData() { SetOptions(GetOptions() | OptNoPrinterData); }
    // The option word; while the printer data are not valid the record takes
    // the defaults (still marked not valid) and the orientation is the one
    // asked for.
    int32_t GetPrintOptions(bool portraitWanted);

    int32_t GetPaperSize() const;
    int32_t GetPrintScale() const;
    std::optional<int32_t> GetPageStart() const;
    int32_t GetPagesWide() const { return GetWord(6); }
    int32_t GetPagesTall() const { return GetWord(8); }
    int32_t GetPrintXResolution() const;
    int32_t GetPrintYResolution() const;
    double GetHeaderMargin() const;
    double GetFooterMargin() const;
    int32_t GetPrintCopies() const;
    // The default when the printer data are not valid; the printer's default
    // orientation is portrait.
    bool GetLandscape(bool whenUnknown) const;

    // Paper 1, scale 100, portrait, 600 x 600 dpi and one copy when the
    // printer data were not valid; then they are.
    void FillPrinterDefaults();
    void SetPrinterDriverDefaults();
    // The low 16 bits, unchecked.
    void SetPaperSize(int32_t size);
    // Outside 0..65535 (first page: -32768..32767): XlsErr 31 naming the
    // property; nothing changes then.
    void SetPrintScale(int64_t scale);
    void SetPageStart(std::optional<int64_t> start);
    void SetPagesWide(int64_t pages);
    void SetPagesTall(int64_t pages);
    void SetPrintXResolution(int64_t dpi);
    void SetPrintYResolution(int64_t dpi);
    void SetPrintCopies(int64_t copies);
    void SetLandscape(bool landscape);
    void SetHeaderMargin(double inches);
    void SetFooterMargin(double inches);

private:
    explicit TSetupRecord(std::vector<uint8_t> data) : TxBaseRecord(RecordId, std::move(data)) {}
    TSetupRecord(const TSetupRecord&) = default;
    ~TSetupRecord() override = default;
    double GetDouble(int32_t offset) const;
    void SetDouble(int32_t offset, double value);
};

// Page margins in inches; header and footer margins come from SETUP.
struct TPrintMargins {
    double Left = 0;
    double Top = 0;
    double Right = 0;
    double Bottom = 0;
    double Header = 0;
    double Footer = 0;
};

// Paper name and size in hundredths of an inch.
struct TPaperDimensions {
    std::u16string PaperName;
    double Width = 0;
    double Height = 0;
};
// The Windows paper-size code: "Undefined" with 0 x 0 for a code without an
// entry.
TPaperDimensions PaperDimensionsOf(int32_t paperSize);

// The printer driver's settings of a sheet as the binary file stores them
// (PLS): a 2-byte environment word (0 for Windows), then a DEVMODE. A value
// with a private copy of the bytes; empty when the sheet has none.
class TPrinterDriverSettings {
public:
    static TPrinterDriverSettings CreateFrom(std::span<const uint8_t> bytes)
    {
        TPrinterDriverSettings s;
        s.data_.assign(bytes.begin(), bytes.end());
        return s;
    }
    void Clear() { data_.clear(); }
    const std::vector<uint8_t>& GetData() const { return data_; }
    bool IsEmpty() const { return data_.empty(); }
    bool IsSet() const { return !data_.empty(); }
    friend bool operator==(const TPrinterDriverSettings&, const TPrinterDriverSettings&) = default;

private:
    std::vector<uint8_t> data_;
};

// The page setup of one sheet.
class TPageSetup {
public:
    static constexpr double MarginNotSet = -1.0;
    static constexpr double DefaultSideMargin = 0.7480314960629921;   // 1.9 cm
    static constexpr double DefaultTopBottomMargin = 0.984251968503937;  // 2.5 cm
    static constexpr int32_t PlsId = 0x004D;

    TPageSetup();
    TPageSetup(const TPageSetup&) = delete;
    TPageSetup& operator=(const TPageSetup&) = delete;

    // Own copies of everything, records copied through the copy context.
    std::unique_ptr<TPageSetup> Clone(TSheetInfo* info) const;
    // A chart sheet without PRINTSIZE prints to fill the page.
    void EnsureRequired(bool isChart);

    // Margins not set read as their defaults.
    TPrintMargins GetPrintMargins() const;
    void SetPrintMargins(const TPrintMargins& margins);
    // The printer driver's bytes (the PLS body and its CONTINUE bodies,
    // joined); empty without them.
    TPrinterDriverSettings GetPrinterDriverSettings() const;
    // Empty settings remove them; others replace them and make the printer
    // fields of SETUP valid.
    void SetPrinterDriverSettings(const TPrinterDriverSettings& settings);
    // Settings present: they go, and SETUP marks its printer fields not
    // valid (they were the driver's).
    void ClearPrinterDriverSettings();
    // Paper from the paper code, else from the printer driver's settings;
    // cleared when neither gives a size.
    TPaperDimensions GetPaperDimensions() const;

    TRecordPtr<TSetupRecord> Setup;
    THeaderAndFooter HeaderFooter;
    bool HCenter = false;
    bool VCenter = false;
    double LeftMargin = MarginNotSet;
    double RightMargin = MarginNotSet;
    double TopMargin = MarginNotSet;
    double BottomMargin = MarginNotSet;
    // PLS with its CONTINUE chain; nil without printer driver settings.
    TRecordPtr<TxBaseRecord> Pls;
    // -1: no PRINTSIZE.
    int32_t PrintSize = -1;
};

} // namespace zv
