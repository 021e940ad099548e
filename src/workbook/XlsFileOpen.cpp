// The opening road: a file or stream recognised by its content (binary
// workbook, Open XML package, encrypted package, Pocket Excel) and handed to
// the loader the registry gives its format; a new file from the template.
#include "workbook/XlsFile.h"

#include <algorithm>
#include <unordered_set>
#include "formulas/FormulaBook.h"
#include "formulas/FunctionCache.h"
#include "formulas/UserDefinedFunctions.h"

#include "drawingmodel/theme/ThemeRecord.h"

#include "biff/RecordIds.h"
#include "containers/Ole2File.h"
#include "containers/PackageReader.h"
#include "containers/XmlException.h"
#include "core/DateSerial.h"
#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/StringComparer.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "core/ExcelMetrics.h"
#include "model/BoundSheet.h"
#include "model/CellList.h"
#include "model/FileProps.h"
#include "model/RecordLoader.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "platform/Exception.h"
#include "platform/Stream.h"
#include "platform/Utf.h"
#include "workbook/CellEntryValue.h"
#include "workbook/DocumentPropertySets.h"
#include "workbook/EmptyFiles.h"
#include "workbook/FormatDetection.h"
#include "workbook/TableHeaderText.h"
#include "workbook/TextOpenOptions.h"
#include "workbook/VirtualReader.h"
#include "workbook/XlsCharts.h"
#include "workbook/XlsDrawings.h"
#include "workbook/XlsEmbeddedObjects.h"
#include "workbook/XlsRowColSize.h"

namespace zv {

namespace {

// Puts a stream back where an attempt found it, unless the attempt commits.
class TPositionGuard {
public:
    explicit TPositionGuard(TStream& stream) : stream_(stream), start_(stream.Position()) {}
    ~TPositionGuard()
    {
        if (!committed_)
            stream_.SetPosition(start_);
    }
    TPositionGuard(const TPositionGuard&) = delete;
    TPositionGuard& operator=(const TPositionGuard&) = delete;
    void Commit() { committed_ = true; }

private:
    TStream& stream_;
    int64_t start_;
    bool committed_ = false;
};

// The globals keep their XF map only while a binary load runs.
class TXFMapScope {
public:
    explicit TXFMapScope(TWorkbookGlobals& globals) : globals_(globals) { globals_.CreateXFMap(); }
    ~TXFMapScope() { globals_.FreeXFMap(); }
    TXFMapScope(const TXFMapScope&) = delete;
    TXFMapScope& operator=(const TXFMapScope&) = delete;

private:
    TWorkbookGlobals& globals_;
};

// A pivot cache's records lie in a stream of the "_SX_DB_CUR" storage named
// by its SXIDSTM number in four hex digits. A stream the file lacks leaves
// the pivot tables that draw on it without their data: the load says so and
// keeps their records as read. (Only the BIFF8 loader keeps pivot records:
// a BIFF5 workbook's pivot tables, whose caches lie in "_SX_DB", do not
// load at all.)
void ReportMissingPivotCacheStreams(TOle2File& ole2, const TWorkbookGlobals& globals, std::u16string_view fileName)
{
    std::vector<uint16_t> numbers;
    for (int32_t i = 0; i < globals.PivotCacheRecords.Count(); ++i) {
        const auto* record = dynamic_cast<const TxBaseRecord*>(globals.PivotCacheRecords.GetItem(i));
        if (record && record->GetId() == biff::IdSxIdStm && record->GetDataSize() >= 2)
            numbers.push_back(record->GetWord(0));
    }
    if (numbers.empty())
        return;
    std::vector<TOle2StreamInfo> streams;
    try {
        streams = ole2.ListStreams();
    } catch (const Exception&) {
        return;  // the container's copy reports a directory that does not read
    }
    // The file's stream paths, found by their text ignoring case: a walk of
    // them per cache cost the count of streams for each.
    std::unordered_set<std::u16string, TIgnoreCaseHash, TIgnoreCaseEqual> paths;
    for (const TOle2StreamInfo& s : streams)
        paths.insert(s.Path);
    static constexpr char16_t Digits[] = u"0123456789ABCDEF";
    for (uint16_t number : numbers) {
        std::u16string path = u"_SX_DB_CUR/";
        for (int shift = 12; shift >= 0; shift -= 4)
            path += Digits[(number >> shift) & 0xF];
        if (!paths.contains(path))
            ReportInvalidValue(u"The pivot cache stream \"" + path +
                                   u"\" that an SXIDSTM record names is missing; the pivot tables drawing on it are "
                                   u"kept without their data.",
                               std::u16string(fileName));
    }
}

} // namespace

void TXlsFile::ClearModel()
{
    activeSheet_ = nullptr;
    activeSheetIndex_ = 0;
    PrepareModelForLoad();
    macroBytes_.clear();
    keptContainer_.clear();
    fileProps_->Clear();
    ClearPropertyCaches();
    drawings_->Clear();
}

void TXlsFile::ActivateLoadedSheet()
{
    const int32_t count = std::min(GetSheetCount(), workbook_->Sheets->Count());
    if (count < 1) {
        ClearModel();
        RaiseInvalidFileError();
    }
    int32_t stored = workbook_->ActiveSheet();
    if (stored < 0 || stored >= count) {
        stored = 0;
        workbook_->SetActiveSheet(0);
    }
    CacheActiveSheet(stored + 1);
}

void TXlsFile::NewFile(int32_t sheetCount, int32_t templateVersion)
{
    CheckRange(sheetCount, 1, MaxSheetCount, TParameterKind::SheetCount);
    fileName_.clear();
    std::unique_ptr<TStream> empty = OpenTemplateWorkbook(templateVersion);
    const std::unique_ptr<TOle2File> ole2 = ProbeCompoundFile(*empty);
    if (!TryLoadXls(*empty, ole2.get(), false, u""))
        // Only a missing BIFF8 loader declines the template.
        RaiseXlsAdapterError(XlsErr::UnsupportedFormat);
    // Whatever the template, a new workbook keeps the one empty container.
    keptContainer_ = EmptyWorkbookContainer();
    // A new workbook keeps neither the template's printer nor its filter
    // privacy.
    SetPrinterDriverSettings({});
    if (workbook_->Globals->BookExt) {
        TBookExtOptions options = GetBookExtOptions();
        options.FilterPrivacy = false;
        SetBookExtOptions(options);
    }
    if (sheetCount > 1)
        InsertAndCopySheets(0, 2, sheetCount - 1);
}

void TXlsFile::OpenFile(std::u16string_view fileName, int32_t format)
{
    fileName_.clear();
    TFileStream stream(Utf16ToUtf8(fileName));
    Load(stream, format, fileName);
    fileName_ = fileName;
}

void TXlsFile::OpenStream(TStream& stream, int32_t format)
{
    // A file stream names its file: the workbook keeps the name, and the lone
    // sheet of a BIFF2-4 file is called after it. So does a file's stream
    // that carries text options.
    const auto* file = dynamic_cast<const TFileStream*>(&stream);
    const std::u16string fileName = file ? Utf8ToUtf16(file->Path()) : TextStreamFileName(stream);
    Load(stream, format, fileName);
    fileName_ = fileName;
}

void TXlsFile::Load(TStream& stream, int32_t format, std::u16string_view fileName)
{
    fileName_.clear();
    switch (format) {
    case FileFormatAutomatic: {
        CheckStreamReadable(stream);
        // Probed once: the binary and the encrypted-package attempts share it.
        const std::unique_ptr<TOle2File> ole2 = ProbeCompoundFile(stream);
        if (!TryLoadXls(stream, ole2.get(), true, fileName) && !TryLoadXlsx(stream, ole2.get(), true, fileName) &&
            !TryLoadPxl(stream))
            RaiseXlsAdapterError(XlsErr::UnsupportedFormat);
        break;
    }
    case FileFormatXls: {
        CheckStreamReadable(stream);
        // Neither a compound file with a workbook stream nor a BIFF2-4 file.
        const std::unique_ptr<TOle2File> ole2 = ProbeCompoundFile(stream);
        if (!TryLoadXls(stream, ole2.get(), false, fileName))
            RaiseXlsAdapterError(XlsErr::NotXls2OrUp);
        break;
    }
    case FileFormatText:
        LoadDelimitedText(*this, stream, TextOptionsOf(stream));
        break;
    case FileFormatPocketExcel:
        CheckStreamReadable(stream);
        if (!TryLoadPxl(stream))
            RaiseXlsAdapterError(XlsErr::InvalidPocketExcel);
        break;
    case FileFormatXlsx:
    case FileFormatXlsm: {
        CheckStreamReadable(stream);
        // A zip archive is no compound file: only an encrypted package is probed.
        const std::unique_ptr<TOle2File> ole2 = HasZipSignature(stream) ? nullptr : ProbeCompoundFile(stream);
        if (!TryLoadXlsx(stream, ole2.get(), false, fileName))
            RaiseXlsAdapterError(XlsErr::UnsupportedFormat);
        break;
    }
    default:
        RaiseXlsAdapterError(XlsErr::UnsupportedFormat);
    }
    // Packages, BIFF2-4 and Pocket Excel files bring no compound file of
    // their own: they keep the template's. A "Book" stream keeps its file's,
    // with the property streams the file holds.
    if (keptContainer_.empty())
        keptContainer_ = EmptyWorkbookContainer();
    FinishLoading(GetStoredRecalcFlag());
    recalculating_ = false;
    if (recalcMode_ == 2)
        ForgetFormulaResults();
    EndReading();
}

TBinLoadOptions TXlsFile::BinLoadOptions() const
{
    TBinLoadOptions options;
    options.RecoveryMode = RecoveryMode != 0;
    options.RaiseOnInvalidName = (ErrorActions & ErrorActionInvalidNameRaises) != 0;
    options.FileName = GetFileName();
    return options;
}

void TXlsFile::LoadBinary(TBinLoaderFactory factory, const TBinLoaderArgs& args, bool loneSheet,
                          std::u16string_view fileName, bool& declined)
{
    std::unique_ptr<TBinLoad> load;
    {
        TWorkbookGlobals& globals = *workbook_->Globals;
        TXFMapScope xfMap(globals);
        load = factory(args);
        declined = !load;
        if (declined)
            return;
        if (loneSheet)
            globals.AddBoundSheet(TBoundSheetRecord::CreateFromName(0, SheetNameFromFileName(fileName), 0));
        const std::unique_ptr<TVirtualReader> reader = CreateVirtualReader(*workbook_);
        load->Loader().VirtualReader = reader.get();
        load->Loader().LoaderOption = BinaryLoaderOption;
        load->Loader().SetLoadOptions(BinLoadOptions());
        workbook_->LoadFromStream(load->Loader(), nullptr);
        load->Loader().VirtualReader = nullptr;
        load->Loader().AfterLoad(globals);
        if (reader)
            // The strings were the load's own: the cells that held them went
            // to the events.
            globals.SST.Pack();
    }
    ActivateLoadedSheet();
    keptFileFormat_ = FileFormatXls;
    load->Loader().EndLoad();
    FitOldNoteBoxes();
}

bool TXlsFile::TryLoadXls(TStream& stream, TOle2File* ole2, bool tryOnly, std::u16string_view fileName)
{
    TPositionGuard position(stream);
    TBinaryFormat format = TBinaryFormat::Biff2_4;
    bool workbookStream = false;
    if (ole2) {
        const TWorkbookStreamKind kind = SelectWorkbookStream(*ole2, tryOnly);
        workbookStream = kind == TWorkbookStreamKind::Workbook;
        if (kind == TWorkbookStreamKind::None)
            return false;
        format = kind == TWorkbookStreamKind::Workbook || IsBiff8Book(*ole2) ? TBinaryFormat::Biff8
                                                                               : TBinaryFormat::Biff5;
    }
    const TBinLoaderFactory factory = FindBinLoader(format);
    if (!factory)
        return false;

    ClearModel();
    TWorkbookGlobals& globals = *workbook_->Globals;
    TBinLoaderArgs args{*this, globals, globals.SST, ole2, ole2 ? nullptr : &stream, 0};
    bool declined = false;
    keptContainer_.clear();
    LoadBinary(factory, args, format == TBinaryFormat::Biff2_4, fileName, declined);
    if (declined)
        return false;
    if (ole2) {
        // The rest of the compound file, kept for a save and for the
        // document properties; the workbook is loaded whatever becomes of
        // the copy. A stream that does not read is left out of it (and
        // reported); a directory that does not read loses the whole copy.
        try {
            keptContainer_ = ole2->CopyWithStreamCleared(workbookStream ? u"Workbook" : u"Book");
        } catch (const Exception& e) {
            keptContainer_.clear();
            ReportInvalidValue(u"The compound file's directory does not read (" + e.Message() +
                                   u"): its other streams, the document properties among them, are not kept.",
                               std::u16string(fileName));
        }
        // A directory tree that links past the directory hides the streams
        // beyond the damage from a walk; one that links an entry twice is
        // walked past it, each entry once.
        if (!keptContainer_.empty()) {
            try {
                ole2->ListStreams();
                if (ole2->LinksAnEntryTwice())
                    ReportInvalidValue(u"The compound file's directory tree is damaged: it links an entry twice; "
                                       u"each entry was read once.",
                                       std::u16string(fileName));
            } catch (const Exception& e) {
                ReportInvalidValue(u"The compound file's directory tree is damaged (" + e.Message() +
                                       u"): streams it links past the damage may be missing.",
                                   std::u16string(fileName));
            }
        }
        ReportMissingPivotCacheStreams(*ole2, globals, fileName);
    }
    position.Commit();
    return true;
}

bool TXlsFile::TryLoadXlsx(TStream& stream, TOle2File* ole2, bool tryOnly, std::u16string_view fileName)
{
    TPositionGuard position(stream);
    // The decrypted package reads the compound file, which outlives it.
    std::unique_ptr<TStream> decrypted;
    TStream* package = &stream;
    if (!HasZipSignature(stream)) {
        if (ole2 && IsEncryptedPackage(*ole2)) {
            const TPackageDecrypter decrypt = FindPackageDecrypter();
            if (!decrypt)
                return false;
            decrypted = decrypt(*this, *ole2);
            package = decrypted.get();
        } else if (tryOnly) {
            return false;
        }
    }

    TOpenXmlArgs args{*this, *package, {}, false, std::u16string(fileName), nullptr};
    {
        // A zip archive that names no main document is a damaged package,
        // not another format: it is not declined.
        const int64_t start = package->Position();
        args.Reader = std::make_unique<TPackageReader>(*package);
        args.MainPart = FindWorkbookPart(*args.Reader, args.Strict);
        if (args.MainPart.empty())
            RaiseInvalidFileError();
        package->SetPosition(start);
    }
    if (IsBinaryMainDocument(args.MainPart))
        throw EZuraVezXlsAdapterException(
            u"The file is a binary Excel workbook (.xlsb), a format ZuraVez does not read.", XlsErr::UnsupportedFormat);
    const TOpenXmlLoaderFactory factory = FindOpenXmlLoader();
    if (!factory)
        return false;
    std::unique_ptr<TOpenXmlLoad> load = factory(args);
    if (!load)
        return false;

    ClearModel();
    bool macroEnabled = false;
    const std::unique_ptr<TVirtualReader> reader = CreateVirtualReader(*workbook_);
    load->SetVirtualReader(reader.get());
    try {
        workbook_->LoadFromXlsx(load->PartLoader(), nullptr, macroEnabled);
    } catch (const EConvertError& e) {
        load->SetVirtualReader(nullptr);
        // A number or date in a part that is no number is a damaged file.
        throw EZuraVezXlsAdapterException(GetXlsMessage(XlsErr::InvalidFile) + u" (" + e.Message() + u")",
                                          XlsErr::InvalidFile);
    } catch (const EZuraVezXmlException& e) {
        load->SetVirtualReader(nullptr);
        // A part cut short is a damaged file as any other.
        if (e.ErrorCode() != XmlErr::EndOfXmlFile)
            throw;
        throw EZuraVezXlsAdapterException(GetXlsMessage(XlsErr::InvalidFile) + u" (" + e.Message() + u")",
                                          XlsErr::InvalidFile);
    }
    load->SetVirtualReader(nullptr);
    if (reader)
        workbook_->Globals->SST.Pack();
    load->Finish();
    strictOpenXml_ = load->IsStrict();
    ActivateLoadedSheet();
    keptFileFormat_ = macroEnabled ? FileFormatXlsm : FileFormatXlsx;
    position.Commit();
    return true;
}

bool TXlsFile::TryLoadPxl(TStream& stream)
{
    TPositionGuard position(stream);
    const TBinLoaderFactory factory = FindBinLoader(TBinaryFormat::PocketExcel);
    if (!factory)
        return false;
    // The file is read into a workbook of its own, which replaces the model
    // only when the loader accepts it; a declined file leaves the empty
    // workbook of NewFile in place.
    NewFile(1, 0);
    auto loaded = std::make_unique<TWorkbook>(this, fileProps_.get());
    TWorkbookGlobals& globals = *loaded->Globals;
    std::unique_ptr<TBinLoad> load;
    {
        TXFMapScope xfMap(globals);
        TBinLoaderArgs args{*this, globals, globals.SST, nullptr, &stream, 1252};
        load = factory(args);
        if (!load)
            return false;
        const std::unique_ptr<TVirtualReader> reader = CreateVirtualReader(*loaded);
        load->Loader().VirtualReader = reader.get();
        load->Loader().LoaderOption = BinaryLoaderOption;
        load->Loader().SetLoadOptions(BinLoadOptions());
        loaded->LoadFromStream(load->Loader(), nullptr);
        load->Loader().VirtualReader = nullptr;
        load->Loader().AfterLoad(globals);
        if (reader)
            globals.SST.Pack();
    }
    activeSheet_ = nullptr;
    activeSheetIndex_ = 0;
    workbook_ = std::move(loaded);
    ActivateLoadedSheet();
    keptFileFormat_ = FileFormatPocketExcel;
    load->Loader().EndLoad();
    position.Commit();
    return true;
}

} // namespace zv
