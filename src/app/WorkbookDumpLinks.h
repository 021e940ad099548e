#pragma once
// The dump sections of a sheet's hyperlinks and data validations.
#include <cstdint>
#include <string>

namespace zv {
class TExcelFile;
}

namespace vf {

// hyperlink<TAB>sheet<TAB>A1:B2<TAB>target<TAB>location<TAB>tooltip, in list order.
void DumpHyperlinks(zv::TExcelFile& wb, int32_t sheet, std::string& out);
// dv<TAB>sheet<TAB>ranges<TAB>kind<TAB>operator<TAB>formula1<TAB>formula2<TAB>error
// title<TAB>error<TAB>prompt title<TAB>prompt, in list order; ranges blank-separated.
void DumpValidations(zv::TExcelFile& wb, int32_t sheet, std::string& out);

} // namespace vf
