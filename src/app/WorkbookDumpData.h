#pragma once
// The dump sections of a workbook's data connections and of a sheet's sort,
// filter, scenario, query-table and consolidation records.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// connection<TAB><TAB>id<TAB>name<TAB>type<TAB>description<TAB>parts (db, olap,
// web, text, parameters; "+"-joined)<TAB>db connection<TAB>db command<TAB>web
// url<TAB>text source file<TAB>refresh on load, in the part's order.
void DumpConnections(zv::TExcelFile& wb, std::string& out);
// sort<TAB>sheet<TAB>by columns<TAB>case sensitive<TAB>keys<TAB>descending keys;
// filter<TAB>sheet<TAB>filter mode<TAB>drop-down count (-1 none)<TAB>autofilter
// records<TAB>drop-down object ids kept; autofilter<TAB>sheet<TAB>the range of
// the sheet's "_FilterDatabase" name while it has an autofilter; scenarios<TAB>sheet<TAB>count<TAB>current
// <TAB>shown<TAB>SCENARIO records; querytable<TAB>sheet<TAB>query tables<TAB>records;
// consolidation<TAB>sheet<TAB>records after DCON. Each only when the sheet has it.
void DumpSheetData(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
