#pragma once
// The package parts beside the workbook that the loader keeps: custom XML
// items and custom data properties, the user customisation, task panes and
// other package-level parts, the connections part, the XML maps and the VBA
// project.
namespace zv {

class TOpenXmlReader;
struct TPackageExtras;
struct TCustomDataStorage;
struct TCustomXmlPart;
class TWorkbookGlobals;

// Custom XML, custom data properties, user customisation, task panes and the
// other package-level parts.
void LoadXlsxCustomParts(TOpenXmlReader& reader, TWorkbookGlobals& globals, TPackageExtras& extras);
// The connections part's root element, kept as XML text.
void LoadXlsxConnections(TOpenXmlReader& reader, TWorkbookGlobals& globals);
void LoadXlsxXmlMaps(TOpenXmlReader& reader, TPackageExtras& extras);
// The VBA project's bytes; a non-empty project marks the workbook as having macros.
void LoadXlsxVbaProject(TOpenXmlReader& reader, TWorkbookGlobals& globals, TPackageExtras& extras);

// An item with its GUID and schema references from its first property part.
TCustomXmlPart CustomXmlPartOf(const TCustomDataStorage& item);

} // namespace zv
