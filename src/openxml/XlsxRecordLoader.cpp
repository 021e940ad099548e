// The loader's own parts: the package parts it hands to their readers and
// the elements it keeps as they stood. The workbook part, styles, shared
// strings and sheets are read in files of their own.
#include "core/ZuraVezErrorInfo.h"
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "openxml/FutureStorage.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDocumentProperties.h"
#include "openxml/XlsxPackageParts.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxThemeReader.h"
#include "platform/Exception.h"

namespace zv {

TRecordPtr<TBaseRecord> TxLabelRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TxLabelRecord(*this)); }

TXlsxRecordLoader::TXlsxRecordLoader(TOpenXmlReader& reader, TXlsxLoadOptions options)
    : reader_(reader), options_(std::move(options))
{
}

TXlsxRecordLoader::~TXlsxRecordLoader() = default;

namespace {

// A part of the workbook's own that does not read costs only what it holds:
// the error event hears of it, and the load goes on.
template <class TRead>
void ReadOwnPart(TOpenXmlReader& reader, std::u16string_view what, std::u16string_view instead, TRead read)
{
    try {
        read();
    } catch (const Exception& e) {
        ReportInvalidValue(u"The " + std::u16string(what) + u" part does not read (" + e.Message() + u"); " +
                               std::u16string(instead) + u".",
                           reader.FileName());
        reader.ClosePart();
    }
}

} // namespace

void TXlsxRecordLoader::ReadTheme(TWorkbook& workbook)
{
    ReadOwnPart(reader_, u"theme", u"the workbook keeps the default theme", [&] {
        auto record = std::make_shared<TThemeRecord>();
        LoadXlsxTheme(reader_, *record);
        workbook.Globals->ThemeData = std::move(record);
    });
}

void TXlsxRecordLoader::ReadDocumentProperties(TWorkbook& workbook)
{
    if (workbook.FileProps)
        LoadXlsxDocumentProperties(reader_, *workbook.FileProps);
}

void TXlsxRecordLoader::ReadCustomParts(TWorkbook& workbook)
{
    ReadOwnPart(reader_, u"custom XML", u"the custom XML after the fault is left out",
                [&] { LoadXlsxCustomParts(reader_, *workbook.Globals, workbook.Globals->Package); });
}

void TXlsxRecordLoader::ReadConnections(TWorkbook& workbook)
{
    ReadOwnPart(reader_, u"connections", u"the connections after the fault are left out",
                [&] { LoadXlsxConnections(reader_, *workbook.Globals); });
}

void TXlsxRecordLoader::ReadXmlMaps(TWorkbook& workbook)
{
    ReadOwnPart(reader_, u"XML maps", u"the XML maps after the fault are left out",
                [&] { LoadXlsxXmlMaps(reader_, workbook.Globals->Package); });
}

void TXlsxRecordLoader::ReadVbaProject(TWorkbook& workbook)
{
    LoadXlsxVbaProject(reader_, *workbook.Globals, workbook.Globals->Package);
}

void TXlsxRecordLoader::KeepGlobalsElement(TWorkbookGlobals& globals)
{
    globals.OtherRecords.Add(TFutureStorageRecord::Create(reader_.ReadOuterXml()));
}

void TXlsxRecordLoader::KeepSheetElement(TSheet& sheet)
{
    sheet.OtherRecords->Add(TFutureStorageRecord::Create(reader_.ReadOuterXml()));
}

} // namespace zv
