/*
 * Writes one line per control of the active sheet and then one line per web extension frame. The
 * control list is fetched once, and a second list holds the state each control shows, matched to
 * the first by position. For each control a helper fills two texts, the shown state and a
 * blank-separated list of name=value settings, and both go into the control's line. Settings at
 * their defaults are mostly left out, so a short details field means little was changed. Workbooks
 * that are not a TXlsFile give no lines.
 */
#include "app/WorkbookDumpControls.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "app/WorkbookDump.h"
#include "model/RecordList.h"
#include "model/Sheet.h"
#include "openxml/XlsxSheetObjects.h"
#include "workbook/XlsFile.h"
#include "workbook/XlsFormControls.h"

namespace vf {

namespace {

// Widens byte by byte, which is correct only for ASCII input; UTF-8 text with multi-byte
// characters would come out wrong.
std::u16string Ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string Number(int64_t n) { return Ascii(std::to_string(n)); }

// Lists the selected positions counted from 1, so {true, false, true} gives "1,3" and a list with
// nothing selected gives an empty text.
std::u16string SelectionText(const std::vector<bool>& selected)
{
    std::u16string text;
    for (size_t i = 0; i < selected.size(); ++i)
        if (selected[i])
            text += (text.empty() ? u"" : u",") + Number(static_cast<int64_t>(i + 1));
    return text;
}

using TAddDetail = std::function<void(std::u16string_view, std::u16string)>;

// An object's OLE link and options, and what its controlPr / objectPr set
// apart from their defaults.
void ObjectSettings(const zv::TSheetControl& c, const TAddDetail& add)
{
    if (!c.OleLink.empty())
        add(u"olelink", c.OleLink);
    if (!c.OleUpdate.empty())
        add(u"oleupdate", c.OleUpdate);
    if (c.AutoLoad)
        add(u"autoload", u"1");
    if (c.ShowAsIcon)
        add(u"icon", u"1");
    // Without a property block there are no defaults to compare with, so only the link and option
    // settings above are given.
    if (!c.Properties)
        return;
    const zv::TXlsxControlProperties& p = *c.Properties;
    // These flags are on by default, so one is written, as 0, only when it is false.
    const std::pair<const char16_t*, bool> flags[] = {
        {u"locked", p.Locked == false},         {u"defaultsize", p.DefaultSize == false},
        {u"print", p.Print == false},           {u"autofill", p.AutoFill == false},
        {u"autoline", p.AutoLine == false},     {u"autopict", p.AutoPict == false},
    };
    for (const auto& [name, cleared] : flags)
        if (cleared)
            add(name, u"0");
    // These flags are off by default, so one is written, as 1, only when it is set.
    const std::pair<const char16_t*, bool> set[] = {
        {u"disabled", p.Disabled}, {u"dde", p.Dde}, {u"recalcalways", p.RecalcAlways}, {u"uiobject", p.UiObject},
    };
    for (const auto& [name, on] : set)
        if (on)
            add(name, u"1");
    if (p.ClipboardFormat != u"pict")
        add(u"cf", p.ClipboardFormat);
    // The picture's name is followed by a blank and its size in bytes, so a changed image shows up
    // without its data being dumped.
    if (!p.Picture.Name.empty())
        add(u"picture", p.Picture.Name + u" " + Number(static_cast<int64_t>(p.Picture.GetData().size())));
}

// The state as the spreadsheet shows it (shown), and the stored settings.
void StateAndDetails(const zv::TSheetControl& c, int32_t shown, std::u16string& state, std::u16string& details)
{
    using K = zv::TFormControlKind;
    const zv::TFormControlData& d = c.Data;
    // Captures details by reference and puts a blank before every pair but the first. Values are
    // not quoted, so one that contains blanks runs into the next pair.
    const TAddDetail add = [&details](std::u16string_view name, std::u16string value) {
        details += (details.empty() ? u"" : u" ") + std::u16string(name) + u"=" + value;
    };
    // These objects get no state: it stays empty and the details identify the object instead. The
    // early return also skips the 3d and link settings written at the end.
    if (c.ObjectIndex <= 0 || c.IsOle || c.IsActiveX || d.ManagedDropDown) {
        if (!c.ProgId.empty())
            add(u"progid", c.ProgId);
        if (!c.PartName.empty())
            add(u"part", c.PartName);
        if (d.ManagedDropDown)
            add(u"managed", Number(d.ListType));
        ObjectSettings(c, add);
        return;
    }
    switch (d.Kind()) {
    case K::CheckBox: {
        static constexpr const char16_t* names[] = {u"unchecked", u"checked", u"mixed"};
        // The clamp keeps the index inside the three names: a value of 5 reads as "mixed" and -1
        // as "unchecked".
        state = names[std::clamp(shown, 0, 2)];
        add(u"stored", names[std::clamp(d.CheckState, 0, 2)]);
        break;
    }
    case K::OptionButton:
        state = shown != 0 ? u"on" : u"off";
        // Stored counts as on only for exactly 1, while the shown state counts any non-zero value
        // as on.
        add(u"stored", d.CheckState == 1 ? u"on" : u"off");
        add(u"group", Number(c.GroupPosition));
        break;
    case K::ListBox:
    case K::DropDown:
        state = Number(shown);
        add(u"stored", Number(d.Selected));
        add(u"seltype", Number(d.SelectionType));
        if (d.Kind() == K::DropDown)
            add(u"droplines", Number(d.DropLines));
        if (!d.MultiSelection.empty())
            add(u"multisel", SelectionText(d.MultiSelection));
        break;
    case K::Spinner:
    case K::ScrollBar: {
        state = Number(shown);
        add(u"stored", Number(d.Spin.Value));
        add(u"min", Number(d.Spin.Min));
        add(u"max", Number(d.Spin.Max));
        add(u"inc", Number(d.Spin.Increment));
        add(u"page", Number(d.Spin.Page));
        add(u"horiz", d.Spin.Horizontal ? u"1" : u"0");
        break;
    }
    default:
        break;
    }
    if (d.Kind() != K::Button && d.Kind() != K::Label)
        add(u"3d", d.ThreeD ? u"1" : u"0");
    if (c.LinkUnreadable)
        add(u"link", u"unreadable");
    ObjectSettings(c, add);
}

} // namespace

// The sheet number is ignored and the active sheet is read, so the caller has to activate the
// wanted sheet first.
void DumpControls(zv::TExcelFile& wb, int32_t, std::string& out)
{
    auto* xls = dynamic_cast<zv::TXlsFile*>(&wb);
    if (!xls)
        return;
    const std::u16string sheet = wb.GetActiveSheetName();
    // The states are read from the list in hand: asking each control's
    // state by its index reads the sheet's controls again for each.
    const std::vector<zv::TSheetControl> controls = zv::GetSheetControls(*xls);
    // Has to be made from this same list, since the loop below pairs the two by index.
    const std::vector<int32_t> shown = zv::GetControlStates(*xls, controls);
    for (size_t i = 0; i < controls.size(); ++i) {
        const zv::TSheetControl& c = controls[i];
        std::u16string state, details;
        StateAndDetails(c, shown[i], state, details);
        const zv::TClientAnchor& a = c.Anchor;
        TDumpLine(out, "control", sheet) << c.ObjectIndex << c.KindName() << c.Name
                                         << (a.IsSet() ? RangeText(a.Row1, a.Col1, a.Row2, a.Col2) : u"")
                                         << c.LinkedCell << c.InputRange << state << c.Macro << details;
    }
    // Office add-ins in the sheet: the frame's name, the extension's part
    // and how many parts hang from it.
    const zv::TMiscRecordList* records = xls->ActiveSheet().OtherRecords.get();
    // The null test sits in the loop condition, so a sheet without other records simply skips the
    // loop.
    for (int32_t i = 0; records && i < records->Count(); ++i) {
        const auto* frame = dynamic_cast<const zv::TXlsxGraphicFrameRecord*>((*records)[i]);
        const auto* web = frame ? dynamic_cast<const zv::TXlsxWebExtension*>(frame->Extension.get()) : nullptr;
        if (!web)
            continue;
        // The parts may be null; the line is still written then, with an empty target and a count
        // of 0.
        const zv::TPartsAndRelationships* parts = web->Parts.get();
        TDumpLine(out, "webextension", sheet)
            << frame->Name << (parts ? parts->Relationship.Target : std::u16string())
            << static_cast<int64_t>(parts && parts->Children ? parts->Children->size() : 0);
    }
}

} // namespace vf
