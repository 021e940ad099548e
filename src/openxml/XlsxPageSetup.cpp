// The print settings of a worksheet part: manual page breaks, print options,
// margins, the page setup with its printer-settings part, and the header and
// footer texts; and the sheet's and the workbook's protection. All are read
// into the records a binary file holds; a password stored as a salted hash,
// which no record holds, is kept beside them.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "containers/PackageReader.h"
#include "core/ZuraVezErrorInfo.h"

#include "model/PageSetup.h"
#include "model/ProtectionRecords.h"
#include "model/Sheet.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XmlChildren.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// The ids of the BIFF records PLS and CONTINUE, and 8224, the most bytes a BIFF8 record body may
// hold. Longer data has to be split.
constexpr int32_t PlsId = 0x004D;
constexpr int32_t ContinueId = 0x003C;
constexpr size_t MaxRecordBody = 8224;

// Bits 10-11 of the SETUP options: how cell errors print.
int32_t PrintErrorsBits(std::u16string_view errors)
{
    // The results are 0x0400, 0x0800 and 0x0C00, ready to be ORed into the options word. An absent
    // or unknown text gives 0, which prints errors as displayed.
    if (errors == u"blank")
        return 1 << 10;
    if (errors == u"dash")
        return 2 << 10;
    if (errors == u"NA")
        return 3 << 10;
    return 0;
}

// The printer-settings part as PLS and CONTINUE bodies of at most 8224
// bytes; the bytes already hold the reserved word that opens a PLS body.
TRecordPtr<TxBaseRecord> CreatePlsRecordFromBytes(const std::vector<uint8_t>& bytes)
{
    // For 20000 bytes the PLS body takes the first 8224, one CONTINUE takes the next 8224 and a
    // second the remaining 3552. When everything fits into the first body, the loop below does not
    // run.
    const size_t first = std::min(bytes.size(), MaxRecordBody);
    auto pls = MakeRecord<TxBaseRecord>(PlsId, std::vector<uint8_t>(bytes.begin(), bytes.begin() + first));
    TxBaseRecord* last = pls.get();
    for (size_t at = first; at < bytes.size(); at += MaxRecordBody) {
        const size_t end = std::min(bytes.size(), at + MaxRecordBody);
        auto next = MakeRecord<TContinueRecord>(ContinueId, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + end));
        // The plain pointer is taken before the move gives the record away. Each CONTINUE is
        // attached to the one before it and not to the PLS record, which makes a chain whose order
        // is the order of the bytes.
        TContinueRecord* raw = next.get();
        last->AddContinue(std::move(next));
        last = raw;
    }
    return pls;
}

// Makes a record with a two-byte body, low byte first: 0x1234 is stored as 34 12. Higher bits are
// dropped, so callers mask or limit the value themselves.
TRecordPtr<TxBaseRecord> WordRecord(int32_t id, int32_t value)
{
    return MakeRecord<TxBaseRecord>(id, std::vector<uint8_t>{static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

// FEATHDR of the sheet protection: frame header, feature kind 2, the
// allowed-operations bits.
TRecordPtr<TxBaseRecord> ProtectionHeader(uint32_t allowed)
{
    // The first two bytes repeat the record id 0x0867, low byte first. The allowed bits fill the
    // last four bytes, 19 to 22, also low byte first; bytes not set here stay zero.
    std::vector<uint8_t> body(23, 0);
    body[0] = 0x67;
    body[1] = 0x08;
    body[12] = 2;
    body[14] = 1;
    for (size_t i = 0; i < 4; ++i) {
        body[15 + i] = 0xFF;
        body[19 + i] = static_cast<uint8_t>(allowed >> (8 * i));
    }
    return MakeRecord<TxBaseRecord>(0x0867, std::move(body));
}

// A 16-bit password hash; one that is no hexadecimal number is reported
// and read as none: the lock stays, without its password.
int64_t ReadLegacyPasswordHash(TOpenXmlReader& reader, std::u16string_view name)
{
    // Only a failed conversion is handled; other exceptions go on to the caller. The 0 returned
    // for it is the same value an absent attribute gives, and the callers take it as no password.
    try {
        return reader.GetAttributeAsHex(name, 0);
    } catch (const EConvertError&) {
        reader.ReportInvalidAttribute(name, reader.GetAttribute(name), u"a hexadecimal number");
        return 0;
    }
}

} // namespace

// The attribute names are parameters because the workbook's protection spells them differently
// from the sheet's. The reader has to be still on the element's start tag. Absent attributes give
// empty texts and a count of 0.
TPasswordHash TXlsxRecordLoader::ReadPasswordHash(const char16_t* algorithm, const char16_t* hash,
                                                  const char16_t* salt, const char16_t* spinCount)
{
    TPasswordHash out;
    out.AlgorithmName = std::u16string(reader_.GetAttribute(algorithm));
    out.HashValue = std::u16string(reader_.GetAttribute(hash));
    out.SaltValue = std::u16string(reader_.GetAttribute(salt));
    // Read as 64 bits so that a count too large for the field is noticed: 4294967296 would
    // otherwise be cut to 0 without a word.
    int64_t spins = reader_.GetAttributeAsInt64(spinCount, 0);
    // A count no hash could have been made with reads as one that does not
    // convert: reported, and none.
    if (spins < 0 || spins > UINT32_MAX) {
        reader_.ReportInvalidAttribute(spinCount, reader_.GetAttribute(spinCount));
        spins = 0;
    }
    out.SpinCount = static_cast<uint32_t>(spins);
    return out;
}

// Takes all attributes first, then leaves the element, then builds the records, since the
// attributes are out of reach after SkipElement.
void TXlsxRecordLoader::ReadWorkbookProtection(TWorkbookGlobals& globals)
{
    enum : int32_t { IdProtect = 0x0012, IdPassword = 0x0013, IdWindowProtect = 0x0019, IdProt4Rev = 0x01AF,
                     IdProt4RevPass = 0x01BC };
    const bool windows = reader_.GetAttributeAsBool(u"lockWindows", false);
    const bool structure = reader_.GetAttributeAsBool(u"lockStructure", false);
    const bool revisions = reader_.GetAttributeAsBool(u"lockRevision", false);
    const int64_t password = ReadLegacyPasswordHash(reader_, u"workbookPassword");
    const int64_t revisionsPassword = ReadLegacyPasswordHash(reader_, u"revisionsPassword");
    // The 16-bit hash wins over the hash parameters of the newer scheme.
    TPasswordHash hash = password != 0 ? TPasswordHash()
                                       : ReadPasswordHash(u"workbookAlgorithmName", u"workbookHashValue",
                                                          u"workbookSaltValue", u"workbookSpinCount");
    reader_.SkipElement();
    TMiscRecordList& list = globals.WorkbookProtection;
    // The window and structure records are added even when nothing is locked, holding 0 in that
    // case. The password and revision records below appear only when there is something to store.
    list.Add(WordRecord(IdWindowProtect, windows ? 1 : 0));
    list.Add(WordRecord(IdProtect, structure ? 1 : 0));
    if ((password & 0xFFFF) != 0)
        list.Add(WordRecord(IdPassword, static_cast<int32_t>(password & 0xFFFF)));
    if (revisions)
        list.Add(WordRecord(IdProt4Rev, 1));
    // The revision password gets its record on its own terms, whether or not lockRevision is set.
    if ((revisionsPassword & 0xFFFF) != 0)
        list.Add(WordRecord(IdProt4RevPass, static_cast<int32_t>(revisionsPassword & 0xFFFF)));
    globals.WorkbookProtectionHash = std::move(hash);
}

// Stores a file sharing record in any case, built from the read-only flag, the 16-bit hash and the
// user name. Of the newer scheme only the presence of hashValue is looked at; its parameters are
// not kept here.
void TXlsxRecordLoader::ReadFileSharing(TWorkbookGlobals& globals)
{
    const bool readOnly = reader_.GetAttributeAsBool(u"readOnlyRecommended", false);
    const std::u16string user(reader_.GetAttribute(u"userName"));
    const std::u16string reservation(reader_.GetAttribute(u"reservationPassword"));
    const bool hashed = reader_.HasAttribute(u"hashValue");
    reader_.SkipElement();
    globals.FileEncryption.FileSharing =
        CreateFileSharingRecord(readOnly, ReservationHashFromText(reservation), user);
    // A reservation password (16-bit or hashed) reserves the file for writing.
    if (!reservation.empty() || hashed)
        globals.FileEncryption.WriteProt = TWriteProtRecord::CreateDefault();
}

// Reads attributes only and leaves the reader on the element, unlike its neighbours, which end
// behind theirs; moving on is left to the caller. When none of the six attributes is present, no
// record is made and globals.BookExt stays as it was.
void TXlsxRecordLoader::ReadBookExt(TWorkbookGlobals& globals)
{
    static constexpr std::u16string_view names[] = {u"hidePivotFieldList", u"filterPrivacy", u"promptedSolutions",
                                                    u"showInkAnnotation", u"publishItems", u"showPivotChartFilter"};
    if (std::none_of(std::begin(names), std::end(names), [&](std::u16string_view n) { return reader_.HasAttribute(n); }))
        return;
    TBookExtOptions o;
    o.HidePivotFieldList = reader_.GetAttributeAsBool(u"hidePivotFieldList", false);
    o.FilterPrivacy = reader_.GetAttributeAsBool(u"filterPrivacy", false);
    o.PromptedSolutions = reader_.GetAttributeAsBool(u"promptedSolutions", false);
    // The only one of the six options that is on when its attribute is absent.
    o.ShowInkAnnotation = reader_.GetAttributeAsBool(u"showInkAnnotation", true);
    o.PublishItems = reader_.GetAttributeAsBool(u"publishItems", false);
    o.ShowPivotChartFilter = reader_.GetAttributeAsBool(u"showPivotChartFilter", false);
    globals.BookExt = TBookExtRecord::CreateFromOptions(o);
}

// Splits the element over three places: the lock and password records go to sheet.Protection, the
// allowed operations go to sheet.FeatureRecords, and a salted hash goes to sheet.ProtectionHash.
void TXlsxRecordLoader::ReadSheetProtection(TSheet& sheet)
{
    enum : int32_t { IdProtect = 0x0012, IdPassword = 0x0013, IdObjProtect = 0x0063, IdScenProtect = 0x00DD };
    // A chart sheet names its contents lock "content".
    const bool contents = reader_.GetAttributeAsBool(u"sheet", false) || reader_.GetAttributeAsBool(u"content", false);
    const bool objects = reader_.GetAttributeAsBool(u"objects", false);
    const bool scenarios = reader_.GetAttributeAsBool(u"scenarios", false);
    // An attribute that is true locks the operation; the header keeps what
    // is allowed.
    const struct {
        // The order of this table is the order of the bits: entry i controls bit i + 2, so entries
        // must not be moved or inserted. Default is the lock state of an absent attribute;
        // selecting cells is the one thing allowed unless it is forbidden.
        const char16_t* Name;
        bool Default;
    } operations[] = {{u"formatCells", true},       {u"formatColumns", true},  {u"formatRows", true},
                      {u"insertColumns", true},     {u"insertRows", true},     {u"insertHyperlinks", true},
                      {u"deleteColumns", true},     {u"deleteRows", true},     {u"selectLockedCells", false},
                      {u"sort", true},              {u"autoFilter", true},     {u"pivotTables", true},
                      {u"selectUnlockedCells", false}};
    // Bits 0 and 1 stand for objects and scenarios, which are allowed when not locked. An element
    // with only sheet="1" gives 0x0003 plus bit 10 for selectLockedCells and bit 14 for
    // selectUnlockedCells, together 0x4403. Adding formatCells="0" sets bit 2 as well, which makes
    // 0x4407.
    uint32_t allowed = (objects ? 0 : 0x0001) | (scenarios ? 0 : 0x0002);
    for (size_t i = 0; i < std::size(operations); ++i)
        if (!reader_.GetAttributeAsBool(operations[i].Name, operations[i].Default))
            allowed |= 1u << (i + 2);
    const int64_t password = ReadLegacyPasswordHash(reader_, u"password");
    // The 16-bit hash wins over the hash parameters of the newer scheme.
    sheet.ProtectionHash = (password & 0xFFFFFFFF) != 0
                               ? TPasswordHash()
                               : ReadPasswordHash(u"algorithmName", u"hashValue", u"saltValue", u"spinCount");
    reader_.SkipElement();
    // Either list may be missing or already hold records from elsewhere. It is created only when
    // missing, and the records here are appended.
    if (!sheet.Protection)
        sheet.Protection = std::make_unique<TMiscRecordList>();
    if (!sheet.FeatureRecords)
        sheet.FeatureRecords = std::make_unique<TMiscRecordList>();
    TMiscRecordList& list = *sheet.Protection;
    // All three lock records are added, with 0 for what is not locked; the password record follows
    // only for a hash that is not 0.
    list.Add(WordRecord(IdProtect, contents ? 1 : 0));
    list.Add(WordRecord(IdObjProtect, objects ? 1 : 0));
    list.Add(WordRecord(IdScenProtect, scenarios ? 1 : 0));
    if ((password & 0xFFFFFFFF) != 0)
        list.Add(WordRecord(IdPassword, static_cast<int32_t>(password & 0xFFFF)));
    sheet.FeatureRecords->Add(ProtectionHeader(allowed));
}

// Reads each protectedRange child into the sheet's list and skips other children. An element
// without children adds nothing.
void TXlsxRecordLoader::ReadProtectedRanges(TSheet& sheet)
{
    const std::u16string raw(reader_.GetRawTagName());
    if (!EnterChildren(reader_))
        return;
    while (!reader_.AtEndTag(raw)) {
        if (reader_.GetLocalName() != u"protectedRange") {
            reader_.SkipElement();
            continue;
        }
        TProtectedRange range;
        range.Name = std::u16string(reader_.GetAttribute(u"name"));
        range.Ranges = reader_.GetAttributeAsRangeList(u"sqref", false);
        // A protected range protects cells: one without them is no range.
        if (range.Ranges.empty())
            RaiseZuraVezError(ZvErr::NullParameter, {std::u16string_view(u"aRanges")});
        // Only the low 16 bits count, and 0 means that the range has no password of this kind.
        const uint32_t password = static_cast<uint32_t>(ReadLegacyPasswordHash(reader_, u"password") & 0xFFFF);
        if (password != 0) {
            static constexpr char16_t digits[] = u"0123456789ABCDEF";
            std::u16string text;
            // Writes four digits from the highest down, leading zeros included: 0x00A5 gives 0, 0,
            // A, 5 for the shifts 12, 8, 4, 0, hence "00A5".
            for (int shift = 12; shift >= 0; shift -= 4)
                text += digits[(password >> shift) & 0xF];
            range.SetPasswordHash(std::move(text));
        }
        range.SecurityDescriptorText = std::u16string(reader_.GetAttribute(u"securityDescriptor"));
        // Unlike sheet and workbook protection, a range keeps the salted hash even beside a 16-bit
        // one. It has to be read before EnterChildren leaves the start tag.
        range.Hash = ReadPasswordHash(u"algorithmName", u"hashValue", u"saltValue", u"spinCount");
        // Newer files give the descriptor as a child element instead.
        const std::u16string rangeTag(reader_.GetRawTagName());
        if (EnterChildren(reader_))
            while (!reader_.AtEndTag(rangeTag)) {
                // The attribute wins over the child element, and of several children the first
                // with text counts. ReadValue consumes the element just as SkipElement does, so
                // either branch moves the loop on.
                if (reader_.GetLocalName() == u"securityDescriptor" && range.SecurityDescriptorText.empty())
                    range.SecurityDescriptorText = reader_.ReadValue();
                else
                    reader_.SkipElement();
            }
        sheet.ProtectedRanges.AddLoaded(std::move(range));
    }
}

// Keeps manual breaks only; an automatic one, without a true man attribute, is skipped. With rows
// set they become horizontal breaks, otherwise vertical ones.
void TXlsxRecordLoader::ReadBreaks(TSheet& sheet, bool rows)
{
    std::vector<TPageBreak> breaks;
    ForEachChild(reader_, [&] {
        // The test for SheetGlobals belongs to the collecting: without globals the list stays
        // empty, and the line below that dereferences them is not reached.
        if (reader_.GetLocalName() == u"brk" && reader_.GetAttributeAsBool(u"man", false) && sheet.SheetGlobals) {
            TPageBreak b;
            b.Key = reader_.GetAttributeAsInt(u"id", 0);
            b.First = reader_.GetAttributeAsInt(u"min", 0);
            b.Last = reader_.GetAttributeAsInt(u"max", 0);
            breaks.push_back(b);
        }
        reader_.SkipElement();
    });
    // The breaks are handed over in one call after the whole element has been read, and an empty
    // element leaves the existing ones untouched.
    if (!breaks.empty())
        (rows ? sheet.SheetGlobals->HPageBreaks : sheet.SheetGlobals->VPageBreaks).AddBreaks(breaks);
}

// Centring is stored in the page setup, which has to exist already. The heading and grid line
// options live in the sheet globals and are dropped for a sheet that has none.
void TXlsxRecordLoader::ReadPrintOptions(TSheet& sheet)
{
    sheet.PageSetup->HCenter = reader_.GetAttributeAsBool(u"horizontalCentered", false);
    sheet.PageSetup->VCenter = reader_.GetAttributeAsBool(u"verticalCentered", false);
    if (TSheetGlobals* options = sheet.SheetGlobals.get()) {
        options->PrintHeaders = reader_.GetAttributeAsBool(u"headings", false);
        options->PrintGridLines = reader_.GetAttributeAsBool(u"gridLines", false);
        // Defaults to true, unlike the other print options.
        options->GridSet = reader_.GetAttributeAsBool(u"gridLinesSet", true);
    }
    reader_.SkipElement();
}

// Worksheets and charts name the four page margins differently, so the names are passed in; header
// and footer are spelled the same in both. The four sides are fields of the page, while the header
// and footer margins go into its SETUP record. An absent margin reads as 0.
void TXlsxRecordLoader::ReadPageMargins(TPageSetup& page, const char16_t* left, const char16_t* right,
                                        const char16_t* top, const char16_t* bottom)
{
    page.LeftMargin = reader_.GetAttributeAsDouble(left, 0);
    page.RightMargin = reader_.GetAttributeAsDouble(right, 0);
    page.TopMargin = reader_.GetAttributeAsDouble(top, 0);
    page.BottomMargin = reader_.GetAttributeAsDouble(bottom, 0);
    page.Setup->SetHeaderMargin(reader_.GetAttributeAsDouble(u"header", 0));
    page.Setup->SetFooterMargin(reader_.GetAttributeAsDouble(u"footer", 0));
    reader_.SkipElement();
}

// Fills the SETUP record from the attributes, then follows the relationship id to the printer
// settings. The attributes are needed up to the end, so SkipElement comes last.
void TXlsxRecordLoader::ReadPageSetup(TPageSetup& page)
{
    TSetupRecord& setup = *page.Setup;
    // A value the record's word cannot hold is reported; the default stays.
    const auto word = [&](std::u16string_view name, int64_t fallback) {
        const int64_t value = reader_.GetAttributeAsInt64(name, fallback);
        if (value >= 0 && value <= 0xFFFF)
            return value;
        reader_.ReportInvalidAttribute(name, reader_.GetAttribute(name), u"a number from 0 to 65535");
        return fallback;
    };
    setup.SetPaperSize(reader_.GetAttributeAsInt(u"paperSize", 1));
    setup.SetPrintScale(word(u"scale", 100));
    // This number may be negative, so it does not go through word; the cast keeps the low 16 bits,
    // and 65535 becomes -1.
    setup.SetPageStart(static_cast<int16_t>(reader_.GetAttributeAsInt64(u"firstPageNumber", 1)));
    setup.SetPagesWide(word(u"fitToWidth", 1));
    setup.SetPagesTall(word(u"fitToHeight", 1));
    // Copied into strings of their own, because oneOf clears a value it does not know and the code
    // below tests them again.
    std::u16string orientation(reader_.GetAttribute(u"orientation"));
    std::u16string comments(reader_.GetAttribute(u"cellComments"));
    // A value of no kind known is reported and read as absent.
    const auto oneOf = [&](std::u16string& value, std::u16string_view name,
                           std::initializer_list<std::u16string_view> known, std::u16string_view kinds) {
        if (value.empty() || std::find(known.begin(), known.end(), value) != known.end())
            return;
        reader_.ReportInvalidAttribute(name, value, kinds);
        value.clear();
    };
    oneOf(orientation, u"orientation", {u"portrait", u"landscape", u"default"}, u"portrait, landscape or default");
    oneOf(comments, u"cellComments", {u"none", u"asDisplayed", u"atEnd"}, u"none, asDisplayed or atEnd");
    const bool usePrinterDefaults = reader_.GetAttributeAsBool(u"usePrinterDefaults", true);
    // Builds the SETUP options word bit by bit. Portrait with cellComments="atEnd" and
    // errors="dash" gives 0x0002 + 0x0020 + 0x0200 + 0x0800 = 0x0A22.
    int32_t options = 0;
    if (reader_.GetAttribute(u"pageOrder") == u"overThenDown")
        options |= 0x0001;
    // Landscape has no bit of its own: it is the case in which neither this bit nor 0x0040 is set.
    if (orientation == u"portrait")
        options |= 0x0002;
    if (!usePrinterDefaults)
        options |= 0x0004;
    if (reader_.GetAttributeAsBool(u"blackAndWhite", false))
        options |= 0x0008;
    if (reader_.GetAttributeAsBool(u"draft", false))
        options |= 0x0010;
    // This bit says that comments print at all; atEnd adds 0x0200 to it further down, while
    // asDisplayed leaves it alone.
    if (!comments.empty() && comments != u"none")
        options |= 0x0020;
    // No orientation is the printer's default.
    if (orientation == u"default" || orientation.empty())
        options |= 0x0040;
    if (reader_.GetAttributeAsBool(u"useFirstPageNumber", false))
        options |= 0x0080;
    if (comments == u"atEnd")
        options |= 0x0200;
    options |= PrintErrorsBits(reader_.GetAttribute(u"errors"));
    setup.SetOptions(options);
    for (const char16_t* name : {u"horizontalDpi", u"verticalDpi"}) {
        // Both "-4" and "4294967292" (0xFFFFFFFC) end up as 0xFFFC, the 16-bit form of -4. A value
        // such as 70000 matches neither range, fails the next test and leaves the record's own
        // resolution in place.
        int64_t dpi = reader_.GetAttributeAsInt64(name, 600);
        // A printer quality (-4 high .. -1 draft) may come written as an
        // unsigned 32-bit number; SETUP keeps it as its 16-bit word. What
        // no word holds is left out rather than failing the load.
        if ((dpi >= -0x8000 && dpi < 0) || (dpi >= 0xFFFF8000LL && dpi <= 0xFFFFFFFFLL))
            dpi &= 0xFFFF;
        if (dpi < 0 || dpi > 0xFFFF)
            continue;
        // The first letter is enough to tell the two names apart: h sets the horizontal
        // resolution, v the vertical one.
        if (name[0] == u'h')
            setup.SetPrintXResolution(dpi);
        else
            setup.SetPrintYResolution(dpi);
    }
    setup.SetPrintCopies(word(u"copies", 1));
    const std::u16string id(reader_.GetRelAttribute(u"id"));
    // The printer settings are no part of the cells: an id that names no
    // relationship is reported as a missing part.
    const TRelationship* rel = id.empty() ? nullptr : reader_.FindRelationship(id);
    if (!id.empty() && !rel)
        reader_.ReportMissingPart(reader_.CurrentPartName() + u"#" + id);
    if (rel) {
        std::vector<uint8_t> bytes;
        std::u16string contentType;
        // An external target is not read, so the bytes stay empty and no PLS record is made.
        if (!rel->External)
            reader_.ReadTargetBytes(2, 0, bytes, contentType, rel->Target, reader_.CurrentPartName());
        // The first two bytes are the reserved word that opens a PLS body. Without anything behind
        // them there are no settings to keep.
        if (bytes.size() > 2)
            page.Pls = CreatePlsRecordFromBytes(bytes);
    }
    if (!usePrinterDefaults)
        setup.SetNoPrinterData();
    reader_.SkipElement();
}

// Starts from a cleared record, so texts of an earlier read do not survive. The flags are taken
// before the children move the reader. Scaling with the document and aligning with the margins are
// on when absent.
void TXlsxRecordLoader::ReadHeaderFooter(TPageSetup& page)
{
    THeaderAndFooter& hf = page.HeaderFooter;
    hf.Clear();
    hf.DiffEvenPages = reader_.GetAttributeAsBool(u"differentOddEven", false);
    hf.DiffFirstPage = reader_.GetAttributeAsBool(u"differentFirst", false);
    hf.ScaleWithDoc = reader_.GetAttributeAsBool(u"scaleWithDoc", true);
    hf.AlignMargins = reader_.GetAttributeAsBool(u"alignWithMargins", true);
    ForEachNamedChild(reader_, [&](std::u16string_view name) {
        // The odd texts go to the Default fields, which serve all pages unless different even or
        // first pages are asked for. An unknown child gives a null pointer and is skipped; a
        // repeated one replaces the earlier text.
        std::u16string* text = name == u"oddHeader"     ? &hf.DefaultHeader
                               : name == u"oddFooter"   ? &hf.DefaultFooter
                               : name == u"evenHeader"  ? &hf.EvenHeader
                               : name == u"evenFooter"  ? &hf.EvenFooter
                               : name == u"firstHeader" ? &hf.FirstHeader
                               : name == u"firstFooter" ? &hf.FirstFooter
                                                        : nullptr;
        if (text)
            *text = reader_.ReadValue();
        else
            reader_.SkipElement();
    });
}

// Expects the reader on the printSettings element. It shares the worksheet's readers and differs
// only in the short margin names. Children that are absent leave the values a new TPageSetup
// starts with.
std::unique_ptr<TPageSetup> TXlsxRecordLoader::LoadChartPrintSettings()
{
    auto page = std::make_unique<TPageSetup>();
    ForEachNamedChild(reader_, [&](std::u16string_view name) {
        if (name == u"headerFooter")
            ReadHeaderFooter(*page);
        else if (name == u"pageSetup")
            ReadPageSetup(*page);
        else if (name == u"pageMargins")
            ReadPageMargins(*page, u"l", u"r", u"t", u"b");
        else
            reader_.SkipElement();
    });
    return page;
}

// The loader works on the caller's reader, which therefore has to outlive it.
std::unique_ptr<TXlsxRecordLoader> TXlsxRecordLoaderFactory::CreateLoader(TOpenXmlReader& reader,
                                                                          std::u16string fileName) const
{
    TXlsxLoadOptions options;
    options.FileName = std::move(fileName);
    options.ErrorActions = 0;
    return std::make_unique<TXlsxRecordLoader>(reader, std::move(options));
}

// The one shared factory, built on the first call; initialisation of a local static runs once even
// when several threads arrive together.
const TXlsxRecordLoaderFactory& XlsxRecordLoaderFactory()
{
    static const TXlsxRecordLoaderFactory factory;
    return factory;
}

// Null means that the XML is no printSettings element or could not be read; callers have to test
// for it. The text is encoded as UTF-8 because the reader takes a byte stream, and the stream is
// declared before the reader so that it is destroyed after it.
std::unique_ptr<TPageSetup> ReadXlsxChartPrintSettings(std::u16string_view xml)
{
    try {
        const std::string utf8 = Utf16ToUtf8(xml);
        TMemoryStream stream(std::vector<uint8_t>(utf8.begin(), utf8.end()));
        std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
        if (!reader->NextTag() || reader->GetLocalName() != u"printSettings")
            return nullptr;
        // The loader is a temporary that lasts until the end of this statement. The returned page
        // is owned by the caller and outlives loader, reader and stream.
        return XlsxRecordLoaderFactory().CreateLoader(*reader)->LoadChartPrintSettings();
    } catch (const Exception& e) {
        // The chart keeps its print settings as XML all the same.
        if (IsZuraVezTraceActive())
            ReportInvalidValue(u"A chart's print settings do not read: " + e.Message());
        return nullptr;
    }
}

} // namespace zv
