#include "biff/XlsRecordLoader.h"

#include <utility>
#include <vector>

#include "biff/BiffByteSource.h"
#include "biff/BiffLimits.h"
#include "biff/BiffRecordError.h"
#include "biff/CustomViewRecords.h"
#include "biff/KeptRecords.h"
#include "biff/LabelRecords.h"
#include "biff/LinkRecords.h"
#include "biff/MiscRecords.h"
#include "biff/SheetDataRecords.h"
#include "biff/TableRecords.h"
#include "biff/NoteRecords.h"
#include "biff/RecordIds.h"
#include "biff/SettingsRecords.h"
#include "biff/ThemeRecords.h"
#include "containers/crypto/EncryptionData.h"
#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/SheetLimits.h"
#include "core/ZuraVezErrorInfo.h"
#include "drawing/sheetdrawing/DrawingGroup.h"
#include "drawingmodel/chart/ChartRecords.h"
#include "drawing/sheetdrawing/HeaderFooterPictures.h"
#include "model/Biff8XFMap.h"
#include "model/CellList.h"
#include "model/DXFRecord.h"
#include "model/ExcelString.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "platform/Exception.h"
#include "platform/Utf.h"
#include "formulas/FormulaSideRecords.h"
#include "formulas/FormulaWorkbookReferences.h"

namespace zv {

using namespace biff;

namespace {

// The first subrecord of every BIFF8 OBJ (ftCmo) and its fixed length.
constexpr uint16_t ObjCommonSubrecordId = 0x0015;
constexpr uint16_t ObjCommonSubrecordLength = 0x0012;
constexpr uint16_t ObjTypeChart = 0x0005;

// A BIFF5 OBJ starts with its object count, which may well be 0x0015 too:
// only the subrecord's id and length together make a BIFF8 OBJ.
bool HasBiff8ObjLayout(TByteSpan body)
{
    TByteReader r(body);
    return body.size() >= 4 && r.U16At(0) == ObjCommonSubrecordId && r.U16At(2) == ObjCommonSubrecordLength;
}

// A record's body and its CONTINUE bodies as one run of bytes.
std::vector<uint8_t> JoinPieces(std::span<const TByteSpan> pieces)
{
    std::vector<uint8_t> bytes;
    for (TByteSpan piece : pieces)
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

// The record reader's decoder over the engine a FILEPASS record chose; the
// reader always hands whole bodies.
class TEngineDecoder final : public IBiffDecoder {
public:
    explicit TEngineDecoder(TEncryptionEngine& engine) : engine_(engine) {}
    void Decode(uint8_t* data, size_t count, int64_t streamOffset) override
    {
        engine_.Decode(data, count, static_cast<int32_t>(count), streamOffset);
    }

private:
    TEncryptionEngine& engine_;
};

} // namespace

TXlsRecordLoader::TXlsRecordLoader(IBiffByteSource& source, TWorkbookGlobals& globals)
    : TBiffLoaderBase(source, globals)
{
    dispatcher_.SetReferencesComplete();
}

TXlsRecordLoader::TXlsRecordLoader(TOle2File& file, TWorkbookGlobals& globals)
    : TBiffLoaderBase(std::make_unique<TOle2ByteSource>(file), globals)
{
    dispatcher_.SetReferencesComplete();
}

TXlsRecordLoader::~TXlsRecordLoader()
{
    // The reader must not decode with an engine that is going away.
    reader_.SetDecoder(nullptr);
}

void TXlsRecordLoader::SetDecryption(std::u16string password, TBiffDecoderFactory factory)
{
    password_ = std::move(password);
    decoderFactory_ = std::move(factory);
}

void TXlsRecordLoader::SetDecryption(TProtection* protection)
{
    encryption_ = std::make_unique<TEncryptionData>(protection);
    SetDecryption(encryption_->Password, [this](const TxBaseRecord& filePass, std::u16string& password) {
        encryption_->Password = password;
        encryption_->OpenFilePass(filePass.GetData());
        password = encryption_->Password;
        return std::make_unique<TEngineDecoder>(*encryption_->Engine);
    });
}

const std::u16string* TXlsRecordLoader::OpeningPassword() const { return opened_ ? &password_ : nullptr; }

// --- Reading ---------------------------------------------------------------

template <class T, class... Extra>
TRecordPtr<T> TXlsRecordLoader::CreateChained(Extra&&... extra) const
{
    TRecordPtr<TContinueRecord> chain = reader_.CopyChain();
    // Record destructors are not public, so the test is on new, not on
    // std::is_constructible.
    if constexpr (requires {
                      new T(std::declval<int32_t>(), std::declval<std::vector<uint8_t>>(),
                            std::declval<TRecordPtr<TContinueRecord>&>(), std::declval<Extra>()...);
                  })
        return MakeRecord<T>(reader_.Id(), reader_.CopyBody(), chain, std::forward<Extra>(extra)...);
    else
        return MakeRecord<T>(reader_.CopyBody(), chain, std::forward<Extra>(extra)...);
}

TRecordPtr<TxBaseRecord> TXlsRecordLoader::CreateUnknownRecord() const
{
    TRecordPtr<TContinueRecord> chain = reader_.CopyChain();
    return CreateMiscRecord(reader_.Id(), reader_.CopyBody(), chain);
}

// --- The loader interface ------------------------------------------------------

void TXlsRecordLoader::LoadRecord(TRCX* rcx, bool isGlobals)
{
    InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) {
        TRCX local;
        TRCX& r = rcx ? *rcx : local;
        const int64_t offset = reader_.NextOffset();
        if (SectionEndsWithoutEof()) {
            if (!isGlobals && dispatcher_.CurrentSheet())
                RegisterSheetTables(*dispatcher_.CurrentSheet());
            dispatcher_.AddEof(MakeRecord<TEOFRecord>(), isGlobals);
            return;
        }
        const auto endsInside = [&] {
            if (!reader_.NextRunsPastEnd())
                return false;
            if (!isGlobals && dispatcher_.CurrentSheet())
                RegisterSheetTables(*dispatcher_.CurrentSheet());
            return FileEndsInsideRecord(id, offset, isGlobals);
        };
        if (endsInside())
            return;
        if (NextStartsPadding()) {
            if (!isGlobals && dispatcher_.CurrentSheet())
                RegisterSheetTables(*dispatcher_.CurrentSheet());
            FileEndsInZeros(isGlobals);
            return;
        }
        ReadRecordData(&r);
        if (biff::IsContinueId(reader_.NextId()) && endsInside())
            return;
        if (BelongsToDroppedRecord(id))
            return;
        try {
            Dispatch(id, &r, isGlobals);
        } catch (const EZuraVezXlsAdapterException& e) {
            if (!DropsDamagedRecord(id, offset, e))
                throw;
            // What follows must not take the dropped record for its own.
            dispatcher_.SetLastRecordId(0);
            return;
        }
        dispatcher_.SetLastRecordId(id);
    });
}

void TXlsRecordLoader::LoadRawRecord(TMiscRecordList& list, int32_t& depth)
{
    InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) {
        reader_.ReadRecord(false, true);
        SyncHeader();
        if (id == IdEof) {
            list.Add(MakeRecord<TEOFRecord>(reader_.CopyBody()));
            --depth;
        } else if (id == IdBof) {
            list.Add(SubstreamBof());
            ++depth;
        } else {
            list.Add(MakeRecord<TxBaseRecord>(id, reader_.CopyBody()));
        }
    });
}

TRecordPtr<TBOFRecord> TXlsRecordLoader::SubstreamBof() const
{
    // Only a chart has a substream: one whose BOF does not read keeps its
    // place with a chart BOF.
    try {
        return TBOFRecord::Create(IdBof, reader_.CopyBody());
    } catch (const EZuraVezXlsAdapterException& e) {
        ReportInvalidValue(u"The BOF of the substream at offset " + IntToStr(reader_.Offset()) + u" does not read (" +
                               e.Message() + u"); a chart BOF took its place.",
                           dispatcher_.FileName());
        return TBOFRecord::CreateSheetBof(1);
    }
}

TRecordPtr<TBOFRecord> TXlsRecordLoader::LoadBofRecord()
{
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) -> TRecordPtr<TBOFRecord> {
        ReadRecordData(nullptr);
        dispatcher_.SetLastRecordId(id);
        if (id != IdBof)
            return nullptr;
        return TBOFRecord::Create(id, reader_.CopyBody());
    });
}

TRecordPtr<TCellRecord> TXlsRecordLoader::LoadCellRecord(TRCX& rcx)
{
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) -> TRecordPtr<TCellRecord> {
        ReadRecordData(&rcx);
        dispatcher_.SetLastRecordId(id);
        if (!IsSeriesCellId(id))
            return nullptr;
        // A chart's cached value that does not read costs only itself.
        try {
            ReadCellAddress(rcx);
            TByteSpan body = reader_.Body();
            switch (id) {
            case IdBlank:
                return MakeRecord<TBlankRecord>();
            case IdNumber:
                return TNumberRecord::CreateFromBody(body);
            case IdLabel:
                return TLabelRecord::Create(reader_.Pieces());
            default:
                return TBoolErrRecord::CreateFromBody(body);
            }
        } catch (const EZuraVezXlsAdapterException& e) {
            ReportInvalidValue(u"The series cell record " + HexId(id) + u" at offset " + IntToStr(reader_.Offset()) +
                                   u" does not read (" + e.Message() + u"); it was dropped.",
                               dispatcher_.FileName());
            return nullptr;
        }
    });
}

TRecordPtr<TxBaseRecord> TXlsRecordLoader::LoadRawRecordWithContinue()
{
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) {
        ReadRecordData(nullptr);
        dispatcher_.SetLastRecordId(id);
        return CreateUnknownRecord();
    });
}

TRecordPtr<TxBaseRecord> TXlsRecordLoader::LoadClientRecord()
{
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) -> TRecordPtr<TxBaseRecord> {
        ReadRecordData(nullptr);
        dispatcher_.SetLastRecordId(id);
        if (id != IdObj && id != IdTxo)
            return nullptr;
        return CreateUnknownRecord();
    });
}

TRecordPtr<TBaseRecord> TXlsRecordLoader::LoadChartRecord(TRCX* rcx) { return ReadChartRecord(rcx, true); }

TRecordPtr<TBaseRecord> TXlsRecordLoader::ReadChartRecord(TRCX* rcx, bool plainContinue)
{
    return InRecordContext(reader_.NextId(), reader_.NextOffset(), [&](int32_t id) -> TRecordPtr<TBaseRecord> {
        ReadRecordData(rcx, true, plainContinue);
        CheckChartRecordSize(false);
        dispatcher_.ChartRecordRead(id, reader_.Body());
        return CreateUnknownRecord();
    });
}

// --- The record switch ------------------------------------------------------------

void TXlsRecordLoader::Dispatch(int32_t id, TRCX* rcx, bool isGlobals)
{
    // A chart sheet's font bases stay with its records and keep their fonts
    // apart, as an embedded chart's do.
    constexpr int32_t IdFbi2 = 0x1068;
    if (!isGlobals && dispatcher_.CurrentSheet() && dispatcher_.CurrentSheet()->IsChart())
        CheckChartRecordSize(false);
    if (id == chartid::FBI)
        dispatcher_.ChartRecordRead(id, reader_.Body());
    else if (IsDroppedId(id) && id != IdFbi2)
        return;
    const bool inSheet = !isGlobals && dispatcher_.CurrentSheet();
    if (IsCellLevelId(id)) {
        // Cells outside a sheet have nowhere to go: kept with the globals.
        if (inSheet && dispatcher_.CurrentCells())
            DispatchCell(id, *rcx);
        else
            dispatcher_.AddGlobalsRecord(CreateUnknownRecord());
        return;
    }
    TByteSpan body = reader_.Body();
    // A custom view's records belong to the view, not to the sheet.
    if (inSheet && PlaceViewRecord(id, body, *dispatcher_.CurrentSheet(), [this] { return CreateUnknownRecord(); }))
        return;
    // A long FEAT goes on in CONTINUE records: it reads as one body.
    std::vector<uint8_t> joinedFeat;
    if (id == IdFeat && reader_.Pieces().size() > 1) {
        joinedFeat = JoinedFrtBody();
        body = joinedFeat;
    }
    // View, column, palette, reference and calculation records. A WRITEPROT
    // inside a sheet stays with the sheet's records: the workbook's is the
    // one in the globals.
    CheckSettingsRecordSize(id, body);
    if (!(inSheet && id == IdWriteProt) &&
        PlaceSettingsRecord(TSettingsRecord{id, body, isGlobals, inSheet ? dispatcher_.CurrentSheet() : nullptr,
                                            &globals_, HasGlobalsSection(), [this] { return CreateUnknownRecord(); },
                                            reader_.Pieces().size() > 1,
                                            dispatcher_.RecoveryFileName()}))
        return;
    if (inSheet && id == IdSxView)
        CheckPivotCacheIndex(body);
    // Sort, filter, scenario, query-table, consolidation and connection records.
    if (PlaceDataRecord(TDataRecord{id, dispatcher_.LastRecordId(), inSheet ? dispatcher_.CurrentSheet() : nullptr,
                                    &globals_, &dispatcher_.QueryTableChain(), [this] { return CreateUnknownRecord(); },
                                    &dispatcher_.FilterHasFutureRecord()}))
        return;
    if (inSheet && id == IdHLinkTooltip && dispatcher_.LastRecordId() != IdHLink) {
        // Its hyperlink is lost: the screen tip has nothing to belong to.
        ReportInvalidValue(u"The HLINKTOOLTIP record at offset " + IntToStr(reader_.Offset()) +
                               u" follows no HLINK record; it was dropped.",
                           dispatcher_.FileName());
        return;
    }
    if (inSheet && (id == IdHLink || id == IdHLinkTooltip || id == IdDval || id == IdDv)) {
        const std::vector<uint8_t> joined = JoinPieces(reader_.Pieces());
        if (PlaceLinkRecord({id, joined, dispatcher_.CurrentSheet(), dispatcher_.LastRecordId(),
                             &dispatcher_.FormulaContext()}))
            return;
    }
    TByteReader r(body);
    switch (id) {
    case IdObj:
        // An OBJ of the BIFF5 layout (no common-object subrecord first, no
        // drawing before it), as some converters leave in BIFF8 sheets: the
        // object cannot be placed, the cells read as they are.
        if (inSheet && !HasBiff8ObjLayout(body)) {
            ReportInvalidValue(u"An OBJ record without a drawing was dropped (record at offset " +
                                   Utf8ToUtf16(std::to_string(reader_.Offset())) + u").",
                               dispatcher_.FileName());
            return;
        }
        [[fallthrough]];
    case IdContinue:
    case IdTxo:
        // A CONTINUE follows the record it continues; OBJ and TXO come only
        // after a drawing record.
        RaiseXlsAdapterError(XlsErr::InvalidFile);
    case IdEof:
        if (inSheet)
            RegisterSheetTables(*dispatcher_.CurrentSheet());
        dispatcher_.AddEof(MakeRecord<TEOFRecord>(reader_.CopyBody()), isGlobals);
        return;
    case IdBof: {
        // A substream inside a section (an embedded chart): kept as read.
        TMiscRecordList list;
        list.Add(SubstreamBof());
        const bool sheetEnded = LoadSubstream(list, 1);
        // Taken from the back, then handed on in file order: each take
        // moves nothing.
        std::vector<TRecordPtr<TBaseRecord>> records;
        records.reserve(static_cast<size_t>(list.Count()));
        while (list.Count() > 0)
            records.push_back(list.Extract(list.Count() - 1));
        for (auto record = records.rbegin(); record != records.rend(); ++record) {
            if (inSheet)
                dispatcher_.AddSheetRecord(std::move(*record));
            else
                dispatcher_.AddGlobalsRecord(std::move(*record));
        }
        if (sheetEnded)
            EndSheet();
        return;
    }
    case IdFilePass:
        LoadFilePass();
        return;
    case IdChart:
        // A chart definition belongs to a chart sheet only.
        if (inSheet && !dispatcher_.CurrentSheet()->IsChart())
            RaiseXlsAdapterError(XlsErr::InvalidFile);
        chartSheetHasChart_ = true;
        break;
    case IdNote:
        if (inSheet) {
            AddNoteRecord(*dispatcher_.CurrentSheet(), body);
            if (NoteAuthorCutShort(body))
                ReportInvalidValue(u"The NOTE record at offset " + IntToStr(reader_.Offset()) +
                                       u" is cut short inside its author; the author reads as far as it goes.",
                                   dispatcher_.FileName());
            return;
        }
        break;
    case IdSst:
        if (isGlobals) {
            // A table cut short keeps the strings before the cut; cells
            // naming one past them load empty.
            try {
                dispatcher_.AddSST(reader_.Pieces());
            } catch (const EZuraVezXlsAdapterException& e) {
                ReportInvalidValue(u"The shared-string table at offset " + IntToStr(reader_.Offset()) +
                                       u" does not read to its end (" + e.Message() + u"); the " +
                                       IntToStr(globals_.SST.IndexCount()) + u" strings before the cut were kept.",
                                   dispatcher_.FileName());
            }
            return;
        }
        break;
    case IdBoundSheet:
        if (isGlobals) {
            dispatcher_.AddBoundSheet(TBoundSheetRecord::Create(id, reader_.CopyBody()));
            return;
        }
        break;
    case IdXF:
        if (!globals_.XFMap)
            globals_.CreateXFMap();
        UpdateXFCrc(body, XFChecksum);
        ++XFCount;
        dispatcher_.NoteXFBody(body);
        dispatcher_.AddXF(TXFRecord::CreateFromBiff8(body, globals_.XFMap.get(), globals_.Patterns, globals_.Borders));
        return;
    case IdFont:
        if (isGlobals) {
            TRecordPtr<TFontRecord> font = TFontRecord::Create(id, nullptr, body);
            // A name its record is cut inside reads as none: the font keeps
            // its other settings, said.
            if (font->Font.Name.empty() && body.size() > 14 && body[14] > 0)
                ReportInvalidValue(u"The FONT record at offset " + IntToStr(reader_.Offset()) +
                                       u" is cut inside its name; the font keeps its other settings, without a name.",
                                   dispatcher_.FileName());
            AddFont(std::move(font));
            return;
        }
        break;
    case IdFormat:
        if (isGlobals) {
            AddFormat(body);
            return;
        }
        break;
    case IdStyle:
        if (isGlobals) {
            globals_.Styles.Add(TStyleRecord::Create(id, nullptr, globals_.XFMap.get(), body));
            return;
        }
        break;
    case IdStyleExt:
        if (isGlobals) {
            globals_.Styles.ApplyStyleEx(*MakeRecord<TStyleExRecord>(reader_.CopyBody()));
            return;
        }
        break;
    case IdXFCrc:
        dispatcher_.SetXFCrc(TXFCRCRecord::Create(body));
        return;
    case IdXFExt: {
        // Its properties are applied when the globals end, where one that
        // does not read would fail the load: they are walked here, where
        // the record can be dropped alone.
        TRecordPtr<TXFExtRecord> extension = MakeRecord<TXFExtRecord>(reader_.CopyBody());
        extension->GetXFIndex();
        size_t offset = TXFExtRecord::FirstPropertyOffset;
        for (int32_t i = extension->GetPropertyCount(); i > 0; --i)
            extension->ReadProperty(offset);
        dispatcher_.AddXFExt(std::move(extension));
        return;
    }
    case IdWindow1:
        dispatcher_.AddWindow1(TWindow1Record::Create(id, reader_.CopyBody()), isGlobals);
        return;
    case IdDateMode:
        if (isGlobals) {
            dispatcher_.SetDate1904(body.size() >= 2 && r.U16At(0) == 1);
            return;
        }
        break;
    case IdInterfaceHdr:
        dispatcher_.AddInterfaceHeader(CreateChained<TInterfaceHdrRecord>());
        return;
    case IdInterfaceEnd:
        dispatcher_.AddInterfaceEnd(CreateChained<TInterfaceEndRecord>());
        return;
    case IdCodeName:
        dispatcher_.AddCodeName(CreateChained<TCodeNameRecord>(), !inSheet);
        return;
    case IdNameCmt:
        dispatcher_.AddGlobalsRecord(CreateChained<TNameCmtRecord>());
        return;
    case IdDimensions:
        if (inSheet) {
            dispatcher_.AddDimensions(CreateChained<TDimensionsRecord>());
            return;
        }
        break;
    case IdSheetExt:
        if (inSheet) {
            dispatcher_.AddSheetExt(CreateChained<TSheetExtRecord>());
            return;
        }
        break;
    case IdWsBool:
        if (inSheet) {
            dispatcher_.SetWsBool(GetRecordWordOrZero(body));
            return;
        }
        break;
    case IdIntl:
        if (inSheet) {
            dispatcher_.SetIntl();
            return;
        }
        break;
    case IdSIIndex:
        if (inSheet) {
            TRecordPtr<TChartSIIndexRecord> index = TChartSIIndexRecord::CreateFromData(body);
            if (dispatcher_.CurrentSheet()->IsChart())
                index->LoadCells(*this, *rcx);
            dispatcher_.AddSeriesIndex(std::move(index));
            return;
        }
        break;
    case IdDrawing:
        if (inSheet) {
            LoadDrawing(CreateUnknownRecord());
            return;
        }
        break;
    case IdDrawingGroup:
    case IdHeaderFooterImage:
        // Kept in file order for the drawing layer, which reads the
        // OfficeArt data across the records.
        if (isGlobals) {
            (id == IdDrawingGroup ? globals_.DrawingGroup : globals_.HeaderImageGroup).Add(CreateUnknownRecord());
            return;
        }
        if (inSheet && id == IdHeaderFooterImage && dispatcher_.CurrentSheet()->HeaderImages) {
            dispatcher_.CurrentSheet()->HeaderImages->Add(CreateUnknownRecord());
            return;
        }
        break;
    case IdCondFmt:
    case IdCondFmt12:
    case IdCF:
    case IdCF12:
    case IdCFEx:
        if (inSheet) {
            dispatcher_.AddConditionalFormatRecord(id, JoinPieces(reader_.Pieces()), CurrentSheetIndex);
            return;
        }
        break;
    case IdTheme:
        if (isGlobals) {
            globals_.ThemeData = CreateThemeFromRecord(reader_.Pieces(), themePackageReader_);
            return;
        }
        break;
    case IdCrtLayout12A:
        if (inSheet)
            dispatcher_.AddSheetRecord(CreateChained<TCrtLayout12ARecord>());
        else
            dispatcher_.AddGlobalsRecord(CreateChained<TCrtLayout12ARecord>());
        return;
    case IdDxf:
        if (isGlobals) {
            AddDxf();
            return;
        }
        break;
    case IdFeat11:
    case IdFeat12:
    case IdList12:
        if (inSheet) {
            AddTableRecord(id, *dispatcher_.CurrentSheet());
            return;
        }
        break;
    default:
        if (id >= IdTableStyles && id <= IdTableStyleElement && isGlobals) {
            globals_.TableStyles.Add(CreateChained<TTableStyleRecord>());
            ReadTableStyleRecord(id, body, globals_.XlsxTableStyleList);
            return;
        }
        break;
    }
    if (inSheet)
        dispatcher_.AddSheetRecord(CreateUnknownRecord());
    else
        dispatcher_.AddGlobalsRecord(CreateUnknownRecord());
}

void TXlsRecordLoader::DispatchCell(int32_t id, TRCX& rcx)
{
    if (DispatchCommonCell(id, rcx))
        return;
    TByteSpan body = reader_.Body();
    auto mapXF = [this](int32_t xf) { return MapXF(xf); };
    switch (id) {
    case IdLabel:
        ReadCellAddress(rcx);
        dispatcher_.AddLabel(rcx, TLabelRecord::Create(reader_.Pieces())->Text);
        return;
    case IdRString:
        ReadCellAddress(rcx);
        dispatcher_.AddRichString(rcx, *TRStringRecord::Create(reader_.Pieces()));
        return;
    case IdMulRk:
        dispatcher_.AddMultipleCells(CreateChained<TMulRKRecord>(mapXF));
        return;
    case IdMulBlank:
        dispatcher_.AddMultipleCells(CreateChained<TMulBlankRecord>(mapXF));
        return;
    case IdFormula:
    case IdFormula2:
        ReadCellAddress(rcx);
        dispatcher_.AddFormula(rcx, body);
        return;
    case IdArray:
    case IdArray2:
        dispatcher_.AddArray(id, JoinPieces(reader_.Pieces()));
        return;
    case IdString: {
        TContinuedReader text(reader_.Pieces());
        dispatcher_.AddStringResult(TExcelString::CreateFromRecord(2, text, false).Text);
        return;
    }
    case IdShrFmla:
        dispatcher_.AddSharedFormula(body);
        return;
    default:
        return;
    }
}

void TXlsRecordLoader::CheckPivotCacheIndex(TByteSpan body)
{
    // The cache index, 16 bits at 14, counts the globals' SXIDSTM records.
    constexpr size_t CacheAt = 14;
    for (; pivotRecordsCounted_ < globals_.PivotCacheRecords.Count(); ++pivotRecordsCounted_)
        pivotCaches_ += globals_.PivotCacheRecords.GetItem(pivotRecordsCounted_)->GetId() == IdSxIdStm ? 1 : 0;
    const int32_t caches = pivotCaches_;
    const std::u16string at = u"The pivot table at offset " + IntToStr(reader_.Offset());
    if (body.size() < CacheAt + 2) {
        ReportInvalidValue(at + u" is cut before its cache index; it is kept without its cache.",
                           dispatcher_.FileName());
        return;
    }
    const int32_t index = static_cast<int16_t>(TByteReader(body).U16At(CacheAt));
    if (index < 0 || index >= caches)
        ReportInvalidValue(at + u" names pivot cache " + IntToStr(index) + u" of " + IntToStr(caches) +
                               u"; it is kept without its cache.",
                           dispatcher_.FileName());
}

void TXlsRecordLoader::LoadFilePass()
{
    if (!decoderFactory_)
        RaiseXlsAdapterError(XlsErr::UnsupportedEncryption);
    TRecordPtr<TxBaseRecord> filePass = CreateUnknownRecord();
    reader_.SetDecoder(nullptr);
    decoder_ = decoderFactory_(*filePass, password_);
    if (!decoder_)
        RaiseXlsAdapterError(XlsErr::InvalidPassword);
    reader_.SetDecoder(decoder_.get());
    opened_ = true;
}

namespace {

// The records a chart substream ends with, before its EOF: the END of its
// formats, its series data (DIMENSIONS, SIINDEX and the cells), CRTMLFRT.
bool IsLastChartRecordId(int32_t id)
{
    switch (id) {
    case 0x1034: case 0x0200: case 0x1065: case 0x089E:
    case 0x0201: case 0x0203: case 0x0204: case 0x0205:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TXlsRecordLoader::LoadSubstream(TMiscRecordList& list, int32_t depth)
{
    // A missing EOF ends at the stream's end, where EOF records stand in.
    // The records between are those of a chart substream, kept in their
    // chart classes.
    const bool inSheet = dispatcher_.CurrentSheet() != nullptr;
    const int64_t chartAt = reader_.NextOffset();
    TChartSubstream chart;
    do {
        const int32_t next = reader_.NextId();
        if (inSheet && depth == 1 && EndsChartWithoutEof(chart)) {
            ReportChartWithoutEof(chartAt, reader_.NextOffset(), false);
            list.Add(MakeRecord<TEOFRecord>());
            return false;
        }
        if (next == IdBof || next == IdEof) {
            const int64_t at = reader_.NextOffset();
            LoadRawRecord(list, depth);
            if (inSheet && depth == 0 && next == IdEof && EofClosesSheet()) {
                // The chart keeps it as its own; the sheet gets one too.
                ReportChartWithoutEof(chartAt, at, true);
                return true;
            }
        } else {
            // The records a chart ends with take no plain CONTINUE: one
            // after them carries on the sheet's drawing, the chart's EOF
            // lost.
            list.Add(ReadChartRecord(nullptr, !(inSheet && depth == 1 && chart.ChartSeen && IsLastChartRecordId(next))));
            if (depth == 1)
                NoteChartRecord(chart, next, chartAt);
        }
    } while (depth > 0);
    return false;
}

void TXlsRecordLoader::EndSheet()
{
    RegisterSheetTables(*dispatcher_.CurrentSheet());
    dispatcher_.AddEof(MakeRecord<TEOFRecord>(), false);
}

void TXlsRecordLoader::FinishSheet()
{
    // A chart sheet whose CHART record is lost shows no chart.
    if (TSheet* sheet = dispatcher_.CurrentSheet(); sheet && sheet->IsChart() && !chartSheetHasChart_)
        ReportInvalidValue(u"The chart sheet before offset " + IntToStr(reader_.Offset()) +
                               u" has no CHART record; it shows no chart.",
                           dispatcher_.FileName());
    chartSheetHasChart_ = false;
    dispatcher_.FinishSheet();
    if (TSheet* sheet = dispatcher_.CurrentSheet(); sheet && sheet->HeaderImages && sheet->HeaderImages->Count() > 0)
        AddHeaderFooterPictures(*sheet);
}

// The pictures join the sheet's records as an Open XML sheet's do; the
// HFPicture records stay as read.
void TXlsRecordLoader::AddHeaderFooterPictures(TSheet& sheet)
{
    try {
        if (!headerFooterGroup_) {
            auto group = std::make_unique<TDrawingGroup>(TDrawingGroup::HeaderFooterGroupId, 14);
            group->LoadFromRecords(globals_.HeaderImageGroup);
            headerFooterGroup_ = std::move(group);
        }
        for (auto& picture : ReadHeaderFooterDrawing(*sheet.HeaderImages, *headerFooterGroup_))
            sheet.OtherRecords->Add(std::move(picture));
    } catch (const Exception& e) {
        if (IsZuraVezTraceActive())
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidDrawing>(
                u"The header and footer pictures do not read (" + e.Message() + u"); they are left out.",
                std::u16string()));
    }
}

void TXlsRecordLoader::LoadDrawing(TRecordPtr<TxBaseRecord> first)
{
    dispatcher_.AddDrawingRecord(std::move(first));
    // The objects of the drawing follow it: OBJ and TXO records, further
    // drawing records and the substream of an embedded chart.
    bool afterChartObj = false;
    while (true) {
        int32_t next = reader_.NextId();
        const bool chartWithoutBof = afterChartObj && StartsChartWithoutBof(next);
        afterChartObj = false;
        if (next == IdObj || next == IdTxo) {
            dispatcher_.AddDrawingRecord(LoadClientRecord());
            TByteReader obj(reader_.Body());
            afterChartObj = next == IdObj && HasBiff8ObjLayout(reader_.Body()) && obj.U16At(4) == ObjTypeChart;
        } else if (chartWithoutBof) {
            // The chart's BOF is lost: one stands in, and the substream
            // reads from its first record.
            ReportChartWithoutBof(reader_.NextOffset());
            TMiscRecordList list;
            list.Add(TBOFRecord::CreateSheetBof(1));
            const bool sheetEnded = LoadSubstream(list, 1);
            AddDrawingRecords(list);
            if (sheetEnded) {
                EndSheet();
                return;
            }
        } else if (next == IdDrawing || next == IdContinue) {
            // After an embedded chart the drawing data goes on in CONTINUE
            // records of their own.
            dispatcher_.AddDrawingRecord(LoadRawRecordWithContinue());
        } else if (next == IdBof && SheetStartingAt(reader_.NextOffset()) < 0) {
            // (A sheet's BOF: this sheet lost its EOF, which the sheet's
            // loop reports.)
            TMiscRecordList list;
            const bool sheetEnded = LoadSubstream(list, 0);
            AddDrawingRecords(list);
            if (sheetEnded) {
                EndSheet();
                return;
            }
        } else {
            return;
        }
    }
}

void TXlsRecordLoader::AddDrawingRecords(TMiscRecordList& list)
{
    // Taken from the back, then handed on in file order: each take moves
    // nothing.
    std::vector<TRecordPtr<TBaseRecord>> records;
    records.reserve(static_cast<size_t>(list.Count()));
    while (list.Count() > 0)
        records.push_back(list.Extract(list.Count() - 1));
    for (auto record = records.rbegin(); record != records.rend(); ++record)
        dispatcher_.AddDrawingRecord(std::move(*record));
}

// A FORMAT whose string header does not fit its body (a count past the
// end, a wrong option byte) keeps its id as an empty format, so the XFs
// that name it still read; a body without even the id is dropped.
void TXlsRecordLoader::AddFormat(TByteSpan body)
{
    TRecordPtr<TFormatRecord> format;
    try {
        format = TFormatRecord::CreateFromBiff8(body);
    } catch (const EZuraVezXlsAdapterException&) {
        // EByteReadError too: the id or the string ran past the body.
    }
    if (!format) {
        if (IsZuraVezTraceActive())
            TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidFormat>(
                GetXlsMessage(XlsErr::InvalidFormat), dispatcher_.FileName(), u""));
        if (body.size() < 2)
            return;
        format = TFormatRecord::Create(u"", dispatcher_.FileName(), true, TByteReader(body).U16At(0));
    }
    globals_.Formats.SetFormat(std::move(format));
}

// The formats and names keep their numbers in the record (a FORMAT that
// does not read is kept empty by AddFormat; a NAME is read leniently with
// the formulas); the references keep the damaged record in their list,
// where it reads as a book, entry or name that is lost: references through
// it read #REF!.
std::u16string TXlsRecordLoader::KeepPlaceOf(int32_t id)
{
    if (dispatcher_.CurrentSheet() || (id != IdSupBook && id != IdExternSheet && id != IdExternName &&
                                       id != IdExternName2))
        return {};
    auto record = MakeRecord<TxBaseRecord>(id, reader_.CopyBody());
    if (TRecordPtr<TContinueRecord> chain = reader_.CopyChain())
        record->AddContinue(std::move(chain));
    globals_.References.Add(std::move(record));
    return u"it keeps its place, and what refers to it reads #REF!";
}

void TXlsRecordLoader::AfterLoad(TWorkbookGlobals& globals)
{
    // Once the sheets are known: an entry names them by their index.
    TFormulaWorkbookReferences::ReportDamagedReferences(globals, dispatcher_.FileName());
}

// --- Tables and their formats -----------------------------------------------------

void TXlsRecordLoader::AddDxf()
{
    // Table styles and tables name the DXF records by position, so one that
    // does not read keeps its place as an empty format.
    TRecordPtr<TDXFRecord> dxf;
    try {
        dxf = TDXFRecord::CreateFromBiff8(reader_.Body());
    } catch (const EZuraVezXlsAdapterException& e) {
        dxf = TDXFRecord::Create();
        ReportInvalidValue(u"The DXF record " + IntToStr(globals_.DXFs.Count()) + u" does not read and was kept empty (" +
                               e.Message() + u").",
                           dispatcher_.FileName());
    }
    globals_.DXFs.Add(std::move(dxf));
    dispatcher_.AddGlobalsRecord(CreateUnknownRecord());
}

std::vector<uint8_t> TXlsRecordLoader::JoinedFrtBody() const
{
    // The continuing records of a later version repeat a header of their
    // own before the data; a plain CONTINUE holds data only.
    std::vector<uint8_t> body = reader_.CopyBody();
    std::span<const TByteSpan> pieces = reader_.Pieces();
    for (size_t i = 1; i < pieces.size(); ++i) {
        const int32_t pieceId = reader_.ChainId(static_cast<int32_t>(i) - 1);
        const size_t header = pieceId == IdContinueFrt || pieceId == IdContinueFrt11 ? 4
                              : pieceId == IdContinueFrt12                           ? 12
                                                                                     : 0;
        if (pieces[i].size() > header)
            body.insert(body.end(), pieces[i].begin() + static_cast<std::ptrdiff_t>(header), pieces[i].end());
    }
    return body;
}

void TXlsRecordLoader::AddTableRecord(int32_t id, TSheet& sheet)
{
    const std::vector<uint8_t> body = JoinedFrtBody();
    if (!sheet.TableFeatureRecords)
        sheet.TableFeatureRecords = std::make_unique<TMiscRecordList>();
    sheet.TableFeatureRecords->Add(CreateUnknownRecord());
    if (id == IdList12) {
        ApplyList12(body, sheet.XlsxTableList, &dispatcher_.Tables());
        return;
    }
    if (std::unique_ptr<TXlsxTable> table = ReadTableFeature(body, sheet.Guid))
        sheet.XlsxTableList.Add(std::move(table));
}

void TXlsRecordLoader::RegisterSheetTables(TSheet& sheet)
{
    // After the sheet's LIST12 records, which may rename its tables.
    for (int32_t i = 0; i < sheet.XlsxTableList.Count(); ++i) {
        TXlsxTable& table = sheet.XlsxTableList.EditItem(i);
        const TXlsxTable* filed = nullptr;
        if (!globals_.TableCache.TryGetTable(table.DisplayName, filed) || filed != &table)
            globals_.TableCache.Add(table);
    }
}

} // namespace zv
