/*
 * Reads a tableStyles element into style records and serves the preset table and pivot styles by
 * name. The presets come from a compressed XML block compiled into the program: the first lookup
 * inflates it, reads each child of its root as one style with formats of its own, and keeps the
 * result until the process ends. Both paths go through ReadXlsxTableStyles, which shifts the
 * format ids by an offset its caller chooses.
 */
#include "openxml/XlsxTableStyles.h"

#include <zlib.h>

#include <map>

#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/PresetTableStylesData.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XmlChildren.h"
#include "platform/Stream.h"

namespace zv {

namespace {

// Names keeps the order of the XML, which the sorted map would lose.
struct TBuiltinTable {
    std::vector<std::u16string> Names;
    std::map<std::u16string, std::unique_ptr<TBuiltinTableStyle>, TIgnoreCaseLess> Styles;
};

// The table styles of the preset list count their dxfId from 1, the pivot
// styles from 0: each kind gets its own offset, so that no pivot element
// points one format too early or is lost.
int32_t PresetDxfOffset(std::u16string_view name)
{
    // A table style's dxfId 1 becomes 0, the first entry of its own Dxfs; in a name that starts
    // with "Pivot" 0 stays 0.
    return name.substr(0, 5) == u"Pivot" ? 0 : -1;
}

TBuiltinTable LoadBuiltinTableStyles()
{
    // uncompress needs the whole room beforehand and writes the length it produced back to size,
    // so a block that comes out shorter than declared is refused too.
    std::vector<uint8_t> xml(PresetTableStylesXmlSize);
    uLongf size = static_cast<uLongf>(xml.size());
    if (uncompress(xml.data(), &size, PresetTableStylesXmlZ, static_cast<uLong>(PresetTableStylesXmlZSize)) != Z_OK ||
        size != xml.size())
        RaiseZuraVezError(ZvErr::InternalError);
    TMemoryStream stream(std::move(xml));
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromXmlStream(stream, false);
    reader->SetDefaultNamespace(u"");
    TXlsxRecordLoader loader(*reader, {});
    TBuiltinTable table;
    if (!reader->NextTag() || reader->GetLocalName() != u"presetTableStyles")
        RaiseZuraVezError(ZvErr::InternalError);
    ForEachChild(*reader, [&] {
        // The name is copied because the nested loop moves the reader on to other elements.
        const std::u16string name(reader->GetLocalName());
        auto style = std::make_unique<TBuiltinTableStyle>();
        ForEachChild(*reader, [&] {
            if (reader->GetLocalName() == u"dxfs")
                loader.LoadDxfs(style->Dxfs);
            else if (reader->GetLocalName() == u"tableStyles")
                ReadXlsxTableStyles(*reader, style->Styles, PresetDxfOffset(name));
            else
                reader->SkipElement();
        });
        // TBuiltinTableStyle::Style() returns item 0, so a preset has to hold exactly one style.
        if (style->Styles.Count() != 1)
            RaiseZuraVezError(ZvErr::InternalError);
        table.Names.push_back(name);
        table.Styles[name] = std::move(style);
    });
    return table;
}

const TBuiltinTable& BuiltinTable()
{
    // Built once, thread-safely; a failed build is retried by the next caller.
    static const TBuiltinTable table = LoadBuiltinTableStyles();
    return table;
}

} // namespace

void ReadXlsxTableStyles(TOpenXmlReader& reader, TXlsxTableStyleRecordList& styles, int32_t dxfOffset)
{
    styles.DefaultTableStyle = std::u16string(reader.GetAttribute(u"defaultTableStyle"));
    styles.DefaultPivotStyle = std::u16string(reader.GetAttribute(u"defaultPivotStyle"));
    ForEachChild(reader, [&] {
        if (reader.GetLocalName() != u"tableStyle") {
            reader.SkipElement();
            return;
        }
        auto style = std::make_unique<TXlsxTableStyleRecord>(std::u16string(reader.GetAttribute(u"name")),
                                                             reader.GetAttributeAsBool(u"table", true),
                                                             reader.GetAttributeAsBool(u"pivot", true));
        // Taken before the pointer moves into the list, which leaves style empty; the record
        // itself stays where it is.
        TXlsxTableStyleRecord& s = *style;
        styles.Add(std::move(style));
        ForEachChild(reader, [&] {
            if (reader.GetLocalName() == u"tableStyleElement") {
                // An absent or negative id means no format and stays -1 rather than being shifted
                // to -2.
                const int32_t dxfId = reader.GetAttributeAsInt(u"dxfId", -1);
                s.SetElement(TableStyleElementTypeFromName(reader.GetAttribute(u"type")),
                             reader.GetAttributeAsInt(u"size", 1), dxfId < 0 ? -1 : dxfId + dxfOffset);
            }
            reader.SkipElement();
        });
    });
}

const TBuiltinTableStyle* FindBuiltinTableStyle(std::u16string_view name)
{
    const TBuiltinTable& table = BuiltinTable();
    // The table is const once built, so the pointer returned stays valid for later callers.
    auto it = table.Styles.find(name);
    return it == table.Styles.end() ? nullptr : it->second.get();
}

const std::vector<std::u16string>& BuiltinTableStyleNames() { return BuiltinTable().Names; }

} // namespace zv
