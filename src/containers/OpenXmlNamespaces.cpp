/*
 * Builds the URI tables of the strict and transitional forms from a few base strings and
 * translates a URI from one form to the other. Both tables share the order of TOpenXmlUri, which
 * lets OtherFormOfUri pair entries by index. They live in function-level statics, so references
 * and views into them stay valid after the call.
 */
#include "containers/OpenXmlNamespaces.h"

namespace zv {

TOpenXmlNamespaces::TOpenXmlNamespaces(bool strict) : strict_(strict)
{
    // Each base ends in a slash, so the names below are appended directly.
    const std::u16string sml = strict ? u"http://purl.oclc.org/ooxml/spreadsheetml/"
                                      : u"http://schemas.openxmlformats.org/spreadsheetml/2006/";
    const std::u16string doc = strict ? u"http://purl.oclc.org/ooxml/officeDocument/"
                                      : u"http://schemas.openxmlformats.org/officeDocument/2006/";
    // The strict form has no package base of its own here: its thumbnail
    // type hangs from the officeDocument base.
    const std::u16string pkg = strict ? doc : u"http://schemas.openxmlformats.org/package/2006/";
    const std::u16string dml = strict ? u"http://purl.oclc.org/ooxml/drawingml/"
                                      : u"http://schemas.openxmlformats.org/drawingml/2006/";
    // The two forms spell these names differently, not just their bases, so swapping the base
    // alone would not translate them.
    const std::u16string extended = strict ? u"extendedProperties" : u"extended-properties";
    const std::u16string custom = strict ? u"customProperties" : u"custom-properties";
    const std::u16string rel = doc + u"relationships/";

    // The order must follow TOpenXmlUri, because Get indexes by the enum's value. An entry left
    // out would shift those after it and leave the last string empty.
    uris_ = {
        sml + u"main",
        rel + u"officeDocument",
        rel + u"sharedStrings",
        rel + u"styles",
        rel + u"externalLinkPath",
        rel + u"image",
        rel + u"theme",
        doc + u"relationships",
        dml + u"main",
        dml + u"spreadsheetDrawing",
        dml + u"chart",
        dml + u"chartDrawing",
        rel + u"chartUserShapes",
        rel + u"connections",
        rel + u"xmlMaps",
        rel + u"queryTable",
        rel + extended,
        doc + extended,
        doc + u"docPropsVTypes",
        rel + custom,
        doc + custom,
        rel + u"customXml",
        rel + u"customXmlProps",
        doc + u"customXmlDataProps",
        doc + u"customXml",
        rel + u"printerSettings",
        rel + u"pivotCacheDefinition",
        rel + u"pivotTable",
        sml + u"main",
        rel + u"table",
        rel + u"hyperlink",
        rel + u"comments",
        rel + u"drawing",
        rel + u"worksheet",
        rel + u"dialogsheet",
        rel + u"chartsheet",
        rel + u"chart",
        rel + u"externalLink",
        rel + u"oleObject",
        pkg + u"relationships/metadata/thumbnail",
    };
}

const TOpenXmlNamespaces& GetOpenXmlNamespaces(bool strict)
{
    // Both tables are built on the first call, whichever form is asked for. TOpenXmlManager keeps
    // a bare pointer to its table, which works with these because they last until the process
    // ends.
    static const TOpenXmlNamespaces strictTable(true);
    static const TOpenXmlNamespaces transitionalTable(false);
    return strict ? strictTable : transitionalTable;
}

std::u16string_view OtherFormOfUri(std::u16string_view uri)
{
    const TOpenXmlNamespaces& strict = GetOpenXmlNamespaces(true);
    const TOpenXmlNamespaces& transitional = GetOpenXmlNamespaces(false);
    for (int i = 0; i < static_cast<int>(TOpenXmlUri::Count); ++i) {
        const auto which = static_cast<TOpenXmlUri>(i);
        const std::u16string& s = strict.Get(which);
        const std::u16string& t = transitional.Get(which);
        if (s == t)
            continue;
        // The whole text must match exactly; a longer URI that merely begins with an entry is not
        // translated. SpreadsheetMain2 repeats an earlier text, so the first hit already gives the
        // same answer.
        if (uri == s)
            return t;
        if (uri == t)
            return s;
    }
    return {};
}

} // namespace zv
