// Named cell styles at the workbook interface, and defined names looked up
// by their text and scope.
#include "workbook/XlsFile.h"

#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "model/StyleRecord.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

bool IsBuiltInName(std::u16string_view name)
{
    int32_t level = 0;
    return BuiltInStyleIdFromName(name, level) >= 0;
}

} // namespace

int32_t TXlsFile::GetStyleCount() const { return workbook_->Globals->Styles.Count(); }

std::u16string TXlsFile::GetStyleName(int32_t index) const
{
    const TStyleRecordList& styles = workbook_->Globals->Styles;
    if (index < 1 || index > styles.Count() || !styles.GetItem(index - 1))
        RaiseZuraVezError(ZvErr::StyleDoesNotExist, {index});
    return styles.GetItem(index - 1)->Name;
}

TZvFormat TXlsFile::GetStyleFormatByIndex(int32_t index) const
{
    GetStyleName(index);
    TWorkbookGlobals& globals = *workbook_->Globals;
    int32_t xf = globals.Styles.GetItem(index - 1)->XFIndex;
    if (xf < 0 || xf >= globals.StyleXFs.Count())
        xf = 0;
    TZvFormat format;
    globals.GetStyleFormat(xf, format);
    return format;
}

TZvFormat TXlsFile::GetStyleFormat(std::u16string_view name, bool asCellFormat) const
{
    TWorkbookGlobals& globals = *workbook_->Globals;
    TZvFormat format;
    int32_t level = 0;
    if (const int32_t xf = globals.Styles.FindStyleXF(name); xf >= 0) {
        globals.GetStyleFormat(xf, format);
    } else if (const int32_t id = BuiltInStyleIdFromName(name, level); id >= 0) {
        format = GetBuiltInStyleFormat(id);
    } else {
        format.Reset();
    }
    if (asCellFormat) {
        format.IsStyle = false;
        format.Parent = std::u16string(name);
    }
    return format;
}

void TXlsFile::RenameStyle(std::u16string_view oldName, std::u16string_view newName)
{
    TStyleRecordList& styles = workbook_->Globals->Styles;
    if (styles.TryGetStyle(newName))
        RaiseZuraVezError(ZvErr::StyleAlreadyExists, {newName});
    // Found by the list's name index: its place in the list is not needed.
    TStyleRecord* style = styles.TryGetStyle(oldName);
    if (!style)
        RaiseZuraVezError(ZvErr::StyleDoesNotExist, {oldName});
    if (IsBuiltInName(newName))
        RaiseZuraVezError(ZvErr::BuiltInStyleRename, {newName});
    if (style->BuiltInId >= 0 || IsBuiltInName(style->Name))
        RaiseZuraVezError(ZvErr::BuiltInStyleRename, {oldName});
    // The list indexes styles by name: leave and re-enter it.
    styles.Removed(style, -1);
    style->Name = std::u16string(newName);
    styles.Added(style, -1);
}

void TXlsFile::SetStyle(std::u16string_view name, const TZvFormat& format)
{
    TWorkbookGlobals& globals = *workbook_->Globals;
    // The name is checked before the format is stored (ZvErr 154, 155).
    TStyleRecord::CreateUser(name, 0, false);
    const int32_t xf = globals.SetStyleXF(format, name);
    globals.Styles.SetStyle(name, xf);
}

void TXlsFile::DeleteStyle(std::u16string_view name)
{
    TWorkbookGlobals& globals = *workbook_->Globals;
    // Found by name, not position: a run of deletions then costs one pass
    // over the list, at its next read by position.
    const TStyleRecord* style = globals.Styles.TryGetStyle(name);
    if (!style)
        RaiseZuraVezError(ZvErr::StyleDoesNotExist, {name});
    if (style->BuiltInId >= 0)
        RaiseZuraVezError(ZvErr::BuiltInStyleDelete, {name});
    const int32_t xf = style->XFIndex;
    globals.Styles.DeleteStyle(style);
    globals.CellXFs.UpdateChangedStyleInCellXF(xf, nullptr, true);
}

std::u16string TXlsFile::GetBuiltInStyleName(int32_t number, int32_t level)
{
    return BuiltInStyleName(number, number == 1 || number == 2 ? level - 1 : -1);
}

bool TXlsFile::TryGetBuiltInStyle(std::u16string_view name, int32_t& number, int32_t& level)
{
    number = 0;
    level = 0;
    int32_t outline = -1;
    const int32_t id = BuiltInStyleIdFromName(name, outline);
    if (id < 0)
        return false;
    number = id;
    level = id == 1 || id == 2 ? outline + 1 : 0;
    return true;
}

} // namespace zv
