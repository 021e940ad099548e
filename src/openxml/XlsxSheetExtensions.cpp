/*
 * Stores a child of the worksheet's extLst with the sheet, choosing the place by its uri, and
 * leaves the reader past the child. For a known uri it walks the list element, opens the part
 * behind each item's relationship id, and returns to the sheet part before the next item. Slicers
 * go straight into the sheet's vectors, timelines through a local one whose texts are then wrapped
 * in objects. The current part and the default namespace are reader state changed on the way, and
 * both are put back on the error path too.
 */
#include "openxml/XlsxSheetExtensions.h"

#include <string>
#include <vector>

#include "core/StrUtils.h"
#include "model/Sheet.h"
#include "model/SheetDataHolders.h"
#include "openxml/FutureStorage.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XmlChildren.h"

namespace zv {

namespace {

constexpr std::u16string_view SpreadsheetMain2009 = u"http://schemas.microsoft.com/office/spreadsheetml/2009/9/main";
constexpr std::u16string_view SpreadsheetMain2010 = u"http://schemas.microsoft.com/office/spreadsheetml/2010/11/main";

// The root element of the related part of the id, as XML text.
std::u16string ReadRelatedRoot(TOpenXmlReader& reader, std::u16string_view id, std::u16string_view ns)
{
    reader.PushRelatedPart(id, ns);
    std::u16string xml;
    try {
        // End tags are passed over and the first start tag is the root, whose outer XML ends the
        // loop. A part without an element gives empty text, which ReadPartList leaves out.
        while (xml.empty() && reader.NextTag())
            if (!reader.IsEndTag())
                xml = reader.ReadOuterXml();
    } catch (...) {
        reader.PopPart();
        throw;
    }
    reader.PopPart();
    return xml;
}

// ext > list > item r:id: each item's part root, in document order.
void ReadPartList(TOpenXmlReader& reader, std::u16string_view list, std::u16string_view item, std::u16string_view ns,
                  std::vector<std::u16string>& out)
{
    // The Office namespaces are the default while the children are read.
    const std::u16string saved = reader.DefaultNamespace();
    // ReadRelatedRoot runs under this namespace as well, so it has to stay set until the whole
    // list is read.
    reader.SetDefaultNamespace(std::u16string(ns));
    try {
        ForEachNamedChild(reader, [&](std::u16string_view name) {
            if (name != list) {
                reader.SkipElement();
                return;
            }
            ForEachNamedChild(reader, [&](std::u16string_view child) {
                if (child == item) {
                    const std::u16string id(reader.GetRelAttribute(u"id"));
                    // A target outside the package has no part to keep.
                    std::u16string xml = id.empty() ? std::u16string() : ReadRelatedRoot(reader, id, ns);
                    if (!xml.empty())
                        out.push_back(std::move(xml));
                }
                reader.SkipElement();
            });
        });
    } catch (...) {
        reader.SetDefaultNamespace(saved);
        throw;
    }
    reader.SetDefaultNamespace(saved);
}

bool IsUri(std::u16string_view uri, std::u16string_view known) { return StrEquals(uri, known, scOrdinalIgnoreCase); }

} // namespace

void ReadOtherSheetExtension(TOpenXmlReader& reader, TSheet& sheet)
{
    if (reader.GetLocalName() != u"ext") {
        sheet.OtherRecords->Add(TWorkbookOrSheetExtLstRecord::Create(reader.ReadOuterXml(), u""));
        return;
    }
    const std::u16string uri(reader.GetAttribute(u"uri"));
    if (IsUri(uri, SlicerListUri)) {
        ReadPartList(reader, u"slicerList", u"slicer", SpreadsheetMain2009, sheet.Slicers);
    } else if (IsUri(uri, TableSlicerListUri)) {
        ReadPartList(reader, u"slicerList", u"slicer", SpreadsheetMain2009, sheet.SlicersX15);
    } else if (IsUri(uri, TimelineRefsUri)) {
        std::vector<std::u16string> timelines;
        ReadPartList(reader, u"timelineRefs", u"timelineRef", SpreadsheetMain2010, timelines);
        // The list is made even when no timeline text was read, so the sheet then holds an empty
        // one.
        if (!sheet.Timelines)
            sheet.Timelines = std::make_unique<TTimelineList>();
        for (std::u16string& xml : timelines)
            sheet.Timelines->Add(std::make_unique<TTimeline>(std::move(xml)));
    } else {
        sheet.OtherRecords->Add(TWorkbookOrSheetExtLstRecord::Create(reader.ReadOuterXml(), uri));
    }
}

} // namespace zv
