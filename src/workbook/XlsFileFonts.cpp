// The workbook's font list at the workbook interface.
#include "workbook/XlsFile.h"

#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

TZvFont TXlsFile::GetFont(int32_t fontIndex) const { return workbook_->Globals->Fonts.GetFont(fontIndex); }

void TXlsFile::SetFont(int32_t fontIndex, const TZvFont& font)
{
    CheckLoaded();
    workbook_->Globals->Fonts.SetFont(fontIndex, font);
}

int32_t TXlsFile::AddFont(const TZvFont& font) { return workbook_->Globals->Fonts.AddFont(font); }

} // namespace zv
