/*
 * Writes the workbook's data connections and, per sheet, its sort, filter, scenario, query table
 * and consolidation records. Connections are parsed from the XML held in the workbook globals,
 * while the sheet sections read the model's records directly, apart from the autofilter range,
 * which is asked of the TXlsFile. A section whose records are absent writes no line, so the output
 * shows only what the sheet holds.
 */
#include "app/WorkbookDumpData.h"

#include "app/WorkbookDump.h"
#include "biff/MiscRecords.h"
#include "core/CellAddress.h"
#include "model/Sheet.h"
#include "model/Workbook.h"
#include "openxml/XlsxConnections.h"
#include "platform/Exception.h"
#include "workbook/XlsFile.h"

namespace vf {

namespace {

// Joins the names of the property blocks that are present, in a fixed order: a connection with
// database properties and parameters gives "db+parameters", one with none gives an empty text.
std::string PartsText(const zv::TDataConnection& c)
{
    std::string parts;
    auto add = [&parts](bool present, const char* name) {
        if (!present)
            return;
        if (!parts.empty())
            parts += '+';
        parts += name;
    };
    add(c.DbProperties(), "db");
    add(c.OlapProperties(), "olap");
    add(c.WebQueryProperties(), "web");
    add(c.TextImportProperties(), "text");
    add(c.Parameters(), "parameters");
    return parts;
}

void DumpSort(const zv::TSheet& sheet, const std::u16string& name, std::string& out)
{
    // The cast gives null for a missing sort as well as for a record of another type, and both end
    // without a line.
    const auto* sort = sheet.SortAndFilter ? dynamic_cast<const zv::TSortRecord*>(sheet.SortAndFilter->Sort.get())
                                           : nullptr;
    if (!sort)
        return;
    std::string descending;
    // Keys are numbered from 1 to 3, so a sort with the first and third descending gives "1,3".
    for (int32_t key = 1; key <= 3; ++key) {
        if (!sort->GetDescending(key))
            continue;
        if (!descending.empty())
            descending += ',';
        descending += std::to_string(key);
    }
    TDumpLine(out, "sort", name) << Flag(sort->GetByColumns()) << Flag(sort->GetCaseSensitive())
                                 << sort->GetKeyCount() << descending;
}

void DumpFilter(const zv::TSheet& sheet, const std::u16string& name, std::string& out)
{
    const bool filterMode = sheet.SortAndFilter && sheet.SortAndFilter->FilterMode;
    const bool objIds = sheet.SortAndFilter && sheet.SortAndFilter->DropDownObjIds;
    // -1 stands for no autofilter block, which keeps it apart from a block that has zero
    // drop-downs.
    const int32_t dropDowns = sheet.AutoFilter ? sheet.AutoFilter->DropDownCount : -1;
    const int32_t filters = sheet.AutoFilter ? sheet.AutoFilter->Filters.Count() : 0;
    // Any one of the four facts is enough for a line; a count of 0 qualifies too, since the block
    // itself is then present.
    if (filterMode || objIds || dropDowns >= 0 || filters > 0)
        TDumpLine(out, "filter", name) << Flag(filterMode) << dropDowns << filters << Flag(objIds);
}

void DumpScenarios(const zv::TSheet& sheet, const std::u16string& name, std::string& out)
{
    // A block with neither a manager record nor scenario records counts as having no scenarios.
    if (!sheet.Scenarios || (!sheet.Scenarios->ScenMan && sheet.Scenarios->Records.Count() == 0))
        return;
    // May be null when only scenario records are present; the three manager fields are then
    // written as 0 beside the true record count.
    const auto* man = dynamic_cast<const zv::TScenManRecord*>(sheet.Scenarios->ScenMan.get());
    TDumpLine(out, "scenarios", name) << (man ? man->GetScenarioCount() : 0) << (man ? man->GetCurrent() : 0)
                                      << (man ? man->GetShown() : 0) << sheet.Scenarios->Records.Count();
}

} // namespace

void DumpConnections(zv::TExcelFile& wb, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    zv::IDataConnections connections;
    // Connections that cannot be parsed become a line with the error message, so the rest of the
    // dump can go on.
    try {
        connections = zv::ReadDataConnections(xls->Workbook().Globals->ConnectionsXml);
    } catch (const zv::Exception& e) {
        TDumpLine(out, "connection", u"") << "error" << e.Message();
        return;
    }
    for (int32_t i = 0; i < connections->Count(); ++i) {
        const zv::TDataConnection& c = connections->GetItem(i);
        // Each property block is optional, and the fields taken from a missing one are written
        // empty to keep the columns in place.
        const zv::TDataConnectionDbProperties* db = c.DbProperties();
        const zv::TDataConnectionWebQueryProperties* web = c.WebQueryProperties();
        const zv::TDataConnectionTextImportProperties* text = c.TextImportProperties();
        TDumpLine(out, "connection", u"") << c.Id << c.Name << c.Type << c.Description << PartsText(c)
                                          << (db ? db->Connection : u"") << (db ? db->Command : u"")
                                          << (web ? web->Url : u"") << (text ? text->SourceFile : u"")
                                          << Flag(c.RefreshOnLoad);
    }
}

void DumpSheetData(zv::TExcelFile& wb, int32_t sheet, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    // Sheet numbers count from 1, but the model's list counts from 0.
    const zv::TSheet& model = *xls->Workbook().Sheets->GetSheet(sheet - 1);
    // The name is that of the active sheet while the model is picked by number, so the given sheet
    // must be the active one or lines carry the wrong name.
    const std::u16string name = wb.GetActiveSheetName();
    DumpSort(model, name, out);
    DumpFilter(model, name, out);
    if (const zv::TXlsCellRange range = xls->GetAutoFilterRange(sheet); !range.IsNull())
        TDumpLine(out, "autofilter", name) << zv::TCellAddress::EncodeA1(range.Top, range.Left, false, false) + u":" +
                                                  zv::TCellAddress::EncodeA1(range.Bottom, range.Right, false, false);
    DumpScenarios(model, name, out);
    if (model.QueryTables && model.QueryTables->Records.Count() > 0)
        TDumpLine(out, "querytable", name) << model.QueryTables->CountQueryTables()
                                           << model.QueryTables->Records.Count();
    // The records are counted only when the DCON record itself is there; the count leaves that
    // record out.
    if (model.DConn && model.DConn->DCon)
        TDumpLine(out, "consolidation", name) << model.DConn->Records.Count();
}

} // namespace vf
