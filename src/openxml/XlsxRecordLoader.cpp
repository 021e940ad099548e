// The loader's own parts: the package parts it hands to their readers and
// the elements it keeps as they stood. The workbook part, styles, shared
// strings and sheets are read in files of their own.
#include "model/Sheet.h"
#include "model/WorkbookGlobals.h"
#include "openxml/FutureStorage.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDocumentProperties.h"
#include "openxml/XlsxPackageParts.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxSheetObjects.h"
#include "openxml/XlsxThemeReader.h"

namespace zv {

TRecordPtr<TBaseRecord> TxLabelRecord::Clone() const { return TRecordPtr<TBaseRecord>(new TxLabelRecord(*this)); }

TXlsxRecordLoader::TXlsxRecordLoader(TOpenXmlReader& reader, TXlsxLoadOptions options)
    : reader_(reader), options_(std::move(options))
{
}

TXlsxRecordLoader::~TXlsxRecordLoader() = default;

void TXlsxRecordLoader::ReadTheme(TWorkbook& workbook)
{
    auto record = std::make_shared<TThemeRecord>();
    LoadXlsxTheme(reader_, *record);
    workbook.Globals->ThemeData = std::move(record);
}

void TXlsxRecordLoader::ReadDocumentProperties(TWorkbook& workbook)
{
    if (workbook.FileProps)
        LoadXlsxDocumentProperties(reader_, *workbook.FileProps);
}

void TXlsxRecordLoader::ReadCustomParts(TWorkbook& workbook)
{
    LoadXlsxCustomParts(reader_, *workbook.Globals, workbook.Globals->Package);
}

void TXlsxRecordLoader::ReadConnections(TWorkbook& workbook) { LoadXlsxConnections(reader_, *workbook.Globals); }
void TXlsxRecordLoader::ReadXmlMaps(TWorkbook& workbook) { LoadXlsxXmlMaps(reader_, workbook.Globals->Package); }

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
