/*
 * Holds what a sheet needs for printing and turns it into usable values. TSetupRecord reads and
 * writes fields at fixed byte offsets of the SETUP body, and one option bit decides whether its
 * printer fields count; the setters of those fields first make them valid through
 * FillPrinterDefaults. TPageSetup joins that record with margins, header texts and the printer
 * driver's bytes. Paper size is looked up by code in a table, and the driver's bytes are consulted
 * only when that gives no width.
 */
#include "model/PageSetup.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "core/ByteArray.h"
#include "core/ByteReader.h"
#include "core/ZuraVezException.h"

namespace zv {

// --- Header and footer ---------------------------------------------------------

void THeaderAndFooter::SetDefaultHeader(std::u16string text)
{
    // Both switches go off, so a new header also stops the even and first-page footers from
    // applying. The texts themselves stay stored.
    DefaultHeader = std::move(text);
    DiffEvenPages = false;
    DiffFirstPage = false;
}

void THeaderAndFooter::SetDefaultFooter(std::u16string text)
{
    DefaultFooter = std::move(text);
    DiffEvenPages = false;
    DiffFirstPage = false;
}

namespace {

// The bound on at + 1 makes an empty text, or one ending in a lone "&", count as having no code
// there.
bool IsSectionCode(std::u16string_view text, size_t at)
{
    return at + 1 < text.size() && text[at] == u'&' && (text[at + 1] == u'L' || text[at + 1] == u'C' || text[at + 1] == u'R');
}

} // namespace

// Each section runs from just past its own code to the nearest other code after it. "&LA&RB" has
// codes at 0, none and 3, so left is "A", centre is empty and right is "B"; "Total" becomes
// "&CTotal" and is all centre.
THeaderFooterSections SplitHeaderFooter(std::u16string_view text)
{
    std::u16string full(text);
    if (!IsSectionCode(full, 0))
        full = u"&C" + full;
    const std::array<size_t, 3> at = {full.find(u"&L"), full.find(u"&C"), full.find(u"&R")};
    auto section = [&](size_t own) -> std::u16string {
        if (at[own] == std::u16string::npos)
            return {};
        const size_t start = at[own] + 2;
        size_t end = full.size();
        // A code standing before this section does not end it, so the sections may come in any
        // order.
        for (size_t other = 0; other < at.size(); ++other)
            if (other != own && at[other] != std::u16string::npos && at[other] >= start)
                end = std::min(end, at[other]);
        return full.substr(start, end - start);
    };
    return {section(0), section(1), section(2)};
}

// --- SETUP ------------------------------------------------------------------------

namespace {

constexpr std::array<uint8_t, TSetupRecord::DataSize> DefaultSetupBody = {
    0x00, 0x00, 0xFF, 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0x00, 0x04, 0x01, 0x00, 0x01, 0x01, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F, 0x01, 0x00};

// The range check comes before the cast, so a value too large for the field raises instead of
// losing its high bits. An allowed negative value wraps to its 16-bit pattern: -1 is stored as
// 65535.
uint16_t CheckedWord(int64_t value, int64_t low, int64_t high, const char16_t* property)
{
    if (value < low || value > high)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {value, property, low, high});
    return static_cast<uint16_t>(value);
}

uint16_t CheckedWord(int64_t value, const char16_t* property) { return CheckedWord(value, 0, 65535, property); }

} // namespace

TRecordPtr<TSetupRecord> TSetupRecord::Create(int32_t /*id*/, std::vector<uint8_t> data)
{
    // Bytes keep their offsets, so only the missing tail is filled in. A 16-byte body keeps its
    // paper, scale, options and resolutions and takes both margins and the copies from the default
    // body.
    if (data.size() < DataSize) {
        const size_t had = data.size();
        data.resize(DataSize);
        std::copy(DefaultSetupBody.begin() + static_cast<std::ptrdiff_t>(had), DefaultSetupBody.end(),
                  data.begin() + static_cast<std::ptrdiff_t>(had));
    }
    return TRecordPtr<TSetupRecord>(new TSetupRecord(std::move(data)));
}

TRecordPtr<TSetupRecord> TSetupRecord::CreateDefault()
{
    return TRecordPtr<TSetupRecord>(new TSetupRecord(std::vector<uint8_t>(DefaultSetupBody.begin(), DefaultSetupBody.end())));
}

TRecordPtr<TBaseRecord> TSetupRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TSetupRecord(*this)); }

double TSetupRecord::GetDouble(int32_t offset) const
{
    // The low half of the IEEE 754 value stands first, the high half four bytes later; SetDouble
    // must split it in the same order.
    const uint64_t bits = static_cast<uint64_t>(GetCardinal(offset)) | (static_cast<uint64_t>(GetCardinal(offset + 4)) << 32);
    return std::bit_cast<double>(bits);
}

void TSetupRecord::SetDouble(int32_t offset, double value)
{
    const uint64_t bits = std::bit_cast<uint64_t>(value);
    SetCardinal(offset, static_cast<uint32_t>(bits));
    SetCardinal(offset + 4, static_cast<uint32_t>(bits >> 32));
}

// This getter may change the record. Filling the defaults clears the "no printer data" bit, so the
// bit is set again straight after. The requested orientation goes only into the returned word,
// which can therefore differ from the stored one, where the defaults set portrait.
int32_t TSetupRecord::GetPrintOptions(bool portraitWanted)
{
    if (HasNoPrinterData()) {
        FillPrinterDefaults();
        SetNoPrinterData();
    }
    int32_t options = GetOptions();
    if (HasNoPrinterData())
        options = portraitWanted ? options | OptPortrait : options & ~OptPortrait;
    return options;
}

// Code 0 has no entry in the paper table, which is what sends GetPaperDimensions on to the
// driver's settings.
int32_t TSetupRecord::GetPaperSize() const { return HasNoPrinterData() ? 0 : GetWord(0); }
int32_t TSetupRecord::GetPrintScale() const { return HasNoPrinterData() ? 100 : GetWord(2); }

// The word at offset 4 may hold a leftover number while the option bit is off, so the bit decides.
// The word is read as signed, because a first page may be negative.
std::optional<int32_t> TSetupRecord::GetPageStart() const
{
    if ((GetOptions() & OptUsePageStart) == 0)
        return std::nullopt;
    return GetSmallInt(4);
}

int32_t TSetupRecord::GetPrintXResolution() const { return HasNoPrinterData() ? 100 : GetWord(12); }
int32_t TSetupRecord::GetPrintYResolution() const { return HasNoPrinterData() ? 100 : GetWord(14); }
double TSetupRecord::GetHeaderMargin() const { return GetDouble(16); }
double TSetupRecord::GetFooterMargin() const { return GetDouble(24); }
int32_t TSetupRecord::GetPrintCopies() const { return HasNoPrinterData() ? 1 : GetWord(32); }

// Landscape has no bit of its own: it is read from both orientation bits being clear.
bool TSetupRecord::GetLandscape(bool whenUnknown) const
{
    // The printer's own orientation, as an application shows it, is portrait.
    return HasNoPrinterData() ? whenUnknown : (GetOptions() & (OptPortrait | OptDefaultOrientation)) == 0;
}

// The fields are written only while the bit says they are not valid, so calling this on a valid
// record leaves its values alone. The bit must be tested before it is cleared at the end.
void TSetupRecord::FillPrinterDefaults()
{
    if (HasNoPrinterData()) {
        SetWord(0, 1);
        SetWord(2, 100);
        SetOptions(GetOptions() | OptPortrait);
        SetWord(12, 600);
        SetWord(14, 600);
        SetWord(32, 1);
    }
    SetOptions(GetOptions() & ~OptNoPrinterData);
}

// Paper and resolutions are reset in any case, while scale, orientation and copies keep their
// values if they were already valid.
void TSetupRecord::SetPrinterDriverDefaults()
{
    // Fields not valid before would show what they held once valid.
    FillPrinterDefaults();
    SetWord(0, 1);
    SetWord(12, 600);
    SetWord(14, 600);
}

// Filling must come before the write: on a record without valid printer data it would otherwise
// put paper 1 over the new size.
void TSetupRecord::SetPaperSize(int32_t size)
{
    FillPrinterDefaults();
    SetWord(0, static_cast<uint16_t>(size));
}

// The check runs before anything is touched, so a value out of range leaves even the validity bit
// as it was. The fill then comes before the write, or it would put the scale back to 100. The
// resolution and copies setters keep the same order.
void TSetupRecord::SetPrintScale(int64_t scale)
{
    const uint16_t word = CheckedWord(scale, u"PrintScale");
    FillPrinterDefaults();
    SetWord(2, word);
}

void TSetupRecord::SetPageStart(std::optional<int64_t> start)
{
    // Without a start only the option bit goes; the old number stays in its word, unread by
    // GetPageStart.
    if (!start) {
        SetOptions(GetOptions() & ~OptUsePageStart);
        return;
    }
    const uint16_t word = CheckedWord(*start, -32768, 32767, u"PageStart");
    SetOptions(GetOptions() | OptUsePageStart);
    SetWord(4, word);
}

// The page counts are not printer fields: their getters ignore the "no printer data" bit, so these
// setters leave it alone.
void TSetupRecord::SetPagesWide(int64_t pages) { SetWord(6, CheckedWord(pages, u"PrintNumberHorizontalPages")); }
void TSetupRecord::SetPagesTall(int64_t pages) { SetWord(8, CheckedWord(pages, u"PrintNumberVerticalPages")); }

void TSetupRecord::SetPrintXResolution(int64_t dpi)
{
    const uint16_t word = CheckedWord(dpi, u"PrintXResolution");
    FillPrinterDefaults();
    SetWord(12, word);
}

void TSetupRecord::SetPrintYResolution(int64_t dpi)
{
    const uint16_t word = CheckedWord(dpi, u"PrintYResolution");
    FillPrinterDefaults();
    SetWord(14, word);
}

void TSetupRecord::SetPrintCopies(int64_t copies)
{
    const uint16_t word = CheckedWord(copies, u"PrintCopies");
    FillPrinterDefaults();
    SetWord(32, word);
}

void TSetupRecord::SetLandscape(bool landscape)
{
    FillPrinterDefaults();
    SetOptions(landscape ? GetOptions() & ~OptPortrait : GetOptions() | OptPortrait);
}

// Margins count whether or not the printer data are valid, so no defaults are filled in. The value
// is stored unchecked.
void TSetupRecord::SetHeaderMargin(double inches) { SetDouble(16, inches); }
void TSetupRecord::SetFooterMargin(double inches) { SetDouble(24, inches); }

// --- Paper sizes ---------------------------------------------------------------------

namespace {

// Width and Height are in inches unless Millimetres is set.
struct TPaperEntry {
    int32_t Code;
    const char16_t* Name;
    double Width;
    double Height;
    bool Millimetres;
};

// The codes have gaps, such as 48 and 49, so an entry's position is not its code and lookups must
// search by Code.
constexpr TPaperEntry PaperTable[] = {
    {1, u"Letter", 8.5, 11, false},          {2, u"Lettersmall", 8.5, 11, false},
    {3, u"Tabloid", 11, 17, false},          {4, u"Ledger", 17, 11, false},
    {5, u"Legal", 8.5, 14, false},           {6, u"Statement", 5.5, 8.5, false},
    {7, u"Executive", 7.25, 10.5, false},    {8, u"A3", 297, 420, true},
    {9, u"A4", 210, 297, true},              {10, u"A4small", 210, 297, true},
    {11, u"A5", 148, 210, true},             {12, u"B4_JIS", 257, 364, true},
    {13, u"B5_JIS", 182, 257, true},         {14, u"Folio", 8.5, 13, false},
    {15, u"Quarto", 215, 275, true},         {16, u"s10x14", 10, 14, false},
    {17, u"s11x17", 11, 17, false},          {18, u"Note", 8.5, 11, false},
    {19, u"Envelope9", 3.875, 8.875, false}, {20, u"Envelope10", 4.125, 9.5, false},
    {21, u"Envelope11", 4.5, 10.375, false}, {22, u"Envelope12", 4.75, 11, false},
    {23, u"Envelope14", 5, 11.5, false},     {24, u"C", 17, 22, false},
    {25, u"D", 22, 34, false},               {26, u"E", 34, 44, false},
    {27, u"EnvelopeDL", 110, 220, true},     {28, u"EnvelopeC5", 162, 229, true},
    {29, u"EnvelopeC3", 324, 458, true},     {30, u"EnvelopeC4", 229, 324, true},
    {31, u"EnvelopeC6", 114, 162, true},     {32, u"EnvelopeC6_C5", 114, 229, true},
    {33, u"B4_ISO", 250, 353, true},         {34, u"B5_ISO", 176, 250, true},
    {35, u"B6_ISO", 125, 176, true},         {36, u"EnvelopeItaly", 110, 230, true},
    {37, u"EnvelopeMonarch", 3.875, 7.5, false}, {38, u"s63_4Envelope", 3.625, 6.5, false},
    {39, u"USStandardFanfold", 14.875, 11, false}, {40, u"GermanStdFanfold", 8.5, 12, false},
    {41, u"GermanLegalFanfold", 8.5, 13, false}, {42, u"B4_ISO_2", 250, 353, true},
    {43, u"JapanesePostcard", 100, 148, true}, {44, u"s9x11", 9, 11, false},
    {45, u"s10x11", 10, 11, false},          {46, u"s15x11", 15, 11, false},
    {47, u"EnvelopeInvite", 220, 220, true}, {50, u"LetterExtra", 9.5, 12, false},
    {51, u"LegalExtra", 9.5, 15, false},     {52, u"TabloidExtra", 11.6875, 18, false},
    {53, u"A4Extra", 235, 322, true},        {54, u"LetterTransverse", 8.5, 11, false},
    {55, u"A4Transverse", 210, 297, true},   {56, u"LetterExtraTransv", 9.5, 12, false},
    {57, u"SuperA_A4", 227, 356, true},      {58, u"SuperB_A3", 305, 487, true},
    {59, u"LetterPlus", 8.5, 12.6875, false}, {60, u"A4Plus", 210, 330, true},
    {61, u"A5Transverse", 148, 210, true},   {62, u"B5_JIS_Transverse", 182, 257, true},
    {63, u"A3Extra", 322, 445, true},        {64, u"A5Extra", 174, 235, true},
    {65, u"B5_ISO_Extra", 201, 276, true},   {66, u"A2", 420, 594, true},
    {67, u"A3Transverse", 297, 420, true},   {68, u"A3ExtraTransverse", 322, 445, true},
    {69, u"DblJapanesePostcard", 200, 148, true}, {70, u"A6", 105, 148, true},
    {75, u"LetterRotated", 11, 8.5, false},  {76, u"A3Rotated", 420, 297, true},
    {77, u"A4Rotated", 297, 210, true},      {78, u"A5Rotated", 210, 148, true},
    {79, u"B4_JIS_Rotated", 364, 257, true}, {80, u"B5_JIS_Rotated", 257, 182, true},
    {81, u"JapanesePostcardRot", 148, 100, true}, {82, u"DblJapPostcardRot", 148, 200, true},
    {83, u"A6Rotated", 148, 105, true},      {88, u"B6_JIS", 128, 182, true},
    {89, u"B6_JIS_Rotated", 182, 128, true}, {90, u"s12x11", 12, 11, false},
};

// A4's 210 mm gives 210 * 100 / 25.4, about 826.8; Letter's 8.5 inches gives 850.
double HundredthsOfInch(double value, bool millimetres) { return millimetres ? value * 100 / 25.4 : value * 100; }

const TPaperEntry* FindPaper(int32_t code)
{
    for (const TPaperEntry& e : PaperTable)
        if (e.Code == code)
            return &e;
    return nullptr;
}

// Offsets in the printer driver's bytes: a 2-byte environment word before
// the DEVMODE structure.
constexpr size_t DmFields = 74;
// These offsets include the environment word, so each is 2 more than the field's place in the
// DEVMODE itself.
constexpr size_t DmPaperSize = 80;
constexpr size_t DmPaperLength = 82;
constexpr size_t DmPaperWidth = 84;
// Bits of the fields word at DmFields; a paper value is used only when its bit is set.
constexpr uint32_t DmPaperSizeFlag = 0x02;
constexpr uint32_t DmPaperLengthFlag = 0x04;
constexpr uint32_t DmPaperWidthFlag = 0x08;

} // namespace

TPaperDimensions PaperDimensionsOf(int32_t paperSize)
{
    const TPaperEntry* e = FindPaper(paperSize);
    if (!e)
        return {u"Undefined", 0, 0};
    return {e->Name, HundredthsOfInch(e->Width, e->Millimetres), HundredthsOfInch(e->Height, e->Millimetres)};
}

// --- Page setup ------------------------------------------------------------------------

TPageSetup::TPageSetup() : Setup(TSetupRecord::CreateDefault()) { HeaderFooter.ScaleWithDoc = true; }

// The class cannot be copied, so each member is carried over by hand here; a member added to the
// class must be added here too, or clones would silently keep its default.
std::unique_ptr<TPageSetup> TPageSetup::Clone(TSheetInfo* info) const
{
    auto copy = std::make_unique<TPageSetup>();
    copy->HeaderFooter = HeaderFooter;
    copy->HCenter = HCenter;
    copy->VCenter = VCenter;
    copy->LeftMargin = LeftMargin;
    copy->RightMargin = RightMargin;
    copy->TopMargin = TopMargin;
    copy->BottomMargin = BottomMargin;
    copy->PrintSize = PrintSize;
    // When the source has no record, the copy keeps the default one its constructor made.
    if (Setup)
        copy->Setup = StaticRecordCast<TSetupRecord>(TBaseRecord::CopyTo(Setup.get(), info));
    if (Pls)
        copy->Pls = StaticRecordCast<TxBaseRecord>(TBaseRecord::CopyTo(Pls.get(), info));
    return copy;
}

// Only a PrintSize of -1 is replaced, so a chart's own choice survives.
void TPageSetup::EnsureRequired(bool isChart)
{
    if (!Setup)
        Setup = TSetupRecord::CreateDefault();
    if (isChart && PrintSize == -1)
        PrintSize = 3;
}

TPrintMargins TPageSetup::GetPrintMargins() const
{
    // Any negative margin counts as not set, not just MarginNotSet; a margin of 0 is a real value
    // and stays 0.
    auto or_ = [](double value, double fallback) { return value < 0 ? fallback : value; };
    TPrintMargins m;
    m.Left = or_(LeftMargin, DefaultSideMargin);
    m.Right = or_(RightMargin, DefaultSideMargin);
    m.Top = or_(TopMargin, DefaultTopBottomMargin);
    m.Bottom = or_(BottomMargin, DefaultTopBottomMargin);
    m.Header = Setup ? Setup->GetHeaderMargin() : 0.5;
    m.Footer = Setup ? Setup->GetFooterMargin() : 0.5;
    return m;
}

// The four page margins are stored as given, so a negative one makes GetPrintMargins return its
// default again. Header and footer margins live in SETUP, which is created here if missing.
void TPageSetup::SetPrintMargins(const TPrintMargins& margins)
{
    LeftMargin = margins.Left;
    RightMargin = margins.Right;
    TopMargin = margins.Top;
    BottomMargin = margins.Bottom;
    if (!Setup)
        Setup = TSetupRecord::CreateDefault();
    Setup->SetHeaderMargin(margins.Header);
    Setup->SetFooterMargin(margins.Footer);
}

// A long driver block is spread over several record bodies, so the pieces are joined in order
// before anything reads at an offset in them.
TPrinterDriverSettings TPageSetup::GetPrinterDriverSettings() const
{
    std::vector<uint8_t> bytes;
    if (!Pls)
        return {};
    for (std::span<const uint8_t> piece : Pls->GetPieces())
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return TPrinterDriverSettings::CreateFrom(bytes);
}

void TPageSetup::ClearPrinterDriverSettings()
{
    // Without driver settings SETUP stays untouched, so printer fields that were set directly
    // remain valid.
    if (!Pls)
        return;
    Pls = nullptr;
    if (!Setup)
        Setup = TSetupRecord::CreateDefault();
    Setup->SetOptions(Setup->GetOptions() | TSetupRecord::OptNoPrinterData);
}

void TPageSetup::SetPrinterDriverSettings(const TPrinterDriverSettings& settings)
{
    if (settings.IsEmpty()) {
        Pls = nullptr;
        return;
    }
    Pls = MakeRecord<TxBaseRecord>(PlsId, settings.GetData());
    if (!Setup)
        Setup = TSetupRecord::CreateDefault();
    Setup->SetOptions(Setup->GetOptions() & ~TSetupRecord::OptNoPrinterData);
}

// The paper code wins whenever the table gives it a width. Otherwise the driver's paper code
// supplies a first size, and the driver's explicit width and length then replace it one by one.
TPaperDimensions TPageSetup::GetPaperDimensions() const
{
    TPaperDimensions result = PaperDimensionsOf(Setup ? Setup->GetPaperSize() : 0);
    if (result.Width > 0)
        return result;
    const TPrinterDriverSettings settings = GetPrinterDriverSettings();
    const std::vector<uint8_t>& dm = settings.GetData();
    // The length test also keeps the reads below in bounds, the last of them being the two bytes
    // at 84. A first word other than 0 means the bytes are not a Windows DEVMODE.
    if (dm.size() <= 86 || TByteReader::Load16(dm.data()) != 0)
        return {};
    const uint32_t fields = TByteReader::Load32(dm.data() + DmFields);
    // Drops the "Undefined" name left by the failed lookup.
    result = {};
    if (fields & DmPaperSizeFlag) {
        // The code is looked up first so that an unknown one leaves the result empty instead of
        // naming it "Undefined".
        if (FindPaper(TByteReader::Load16(dm.data() + DmPaperSize)))
            result = PaperDimensionsOf(TByteReader::Load16(dm.data() + DmPaperSize));
    }
    auto tenthsOfMm = [&](size_t at) {
        // The driver counts in tenths of a millimetre: 2100 is 210 mm, about 826.8 hundredths of
        // an inch. The cast keeps the sign, so a negative size fails the final test instead of
        // reading as a huge one.
        return HundredthsOfInch(static_cast<int16_t>(TByteReader::Load16(dm.data() + at)) / 10.0, true);
    };
    if (fields & DmPaperWidthFlag) {
        result.PaperName = GetMiscResourceText(ZvMessage(0));
        result.Width = tenthsOfMm(DmPaperWidth);
    }
    if (fields & DmPaperLengthFlag) {
        result.PaperName = GetMiscResourceText(ZvMessage(0));
        result.Height = tenthsOfMm(DmPaperLength);
    }
    // A width without a length, or the reverse, gives no usable paper unless the driver's code
    // supplied the other side.
    if (result.Width <= 0 || result.Height <= 0)
        return {};
    return result;
}

} // namespace zv
