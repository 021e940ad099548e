#pragma once
// The namespace and relationship-type URIs the Open XML loader needs, for the
// transitional and the strict form of the standard.
#include <array>
#include <string>
#include <string_view>

namespace zv {

// The entries of a table, in order.
enum class TOpenXmlUri : int {
    SpreadsheetMain,            // namespace
    OfficeDocumentRel,          // relationship type of the main (workbook) part
    SharedStringsRel,
    StylesRel,
    ExternalLinkPathRel,
    ImageRel,
    ThemeRel,
    RelationshipsNs,            // namespace of r:id attributes
    DrawingMain,                // namespace
    SpreadsheetDrawing,         // namespace
    Chart,                      // namespace
    ChartDrawing,               // namespace
    ChartUserShapesRel,
    ConnectionsRel,
    XmlMapsRel,
    QueryTableRel,
    ExtendedPropertiesRel,
    ExtendedPropertiesNs,
    DocPropsVTypesNs,
    CustomPropertiesRel,
    CustomPropertiesNs,
    CustomXmlRel,
    CustomXmlPropsRel,
    CustomXmlDataPropsNs,
    CustomXmlNs,
    PrinterSettingsRel,
    PivotCacheDefinitionRel,
    PivotTableRel,
    SpreadsheetMain2,           // the same text as SpreadsheetMain
    TableRel,
    HyperlinkRel,
    CommentsRel,
    DrawingRel,
    WorksheetRel,
    DialogsheetRel,
    ChartsheetRel,
    ChartRel,
    ExternalLinkRel,
    OleObjectRel,
    ThumbnailRel,
    Count
};

class TOpenXmlNamespaces {
public:
    explicit TOpenXmlNamespaces(bool strict);

    bool IsStrict() const { return strict_; }
    const std::u16string& Get(TOpenXmlUri which) const { return uris_[static_cast<size_t>(which)]; }

private:
    bool strict_;
    std::array<std::u16string, static_cast<size_t>(TOpenXmlUri::Count)> uris_;
};

// The process-wide table of one form; built once, never changed.
const TOpenXmlNamespaces& GetOpenXmlNamespaces(bool strict);
// The same entry in the other form's table (strict for transitional and
// back); empty when uri is in neither or reads the same in both.
std::u16string_view OtherFormOfUri(std::u16string_view uri);

// Base of the Open XML reader: the table of the form being read, starting
// with the transitional one.
class TOpenXmlManager {
public:
    explicit TOpenXmlManager(const TOpenXmlNamespaces& table) : table_(&table) {}
    const TOpenXmlNamespaces& Namespaces() const { return *table_; }
    void SetNamespaces(const TOpenXmlNamespaces& table) { table_ = &table; }

private:
    const TOpenXmlNamespaces* table_;
};

} // namespace zv
