#pragma once
// The document-property parts of a package (core, extended and custom) read
// into the workbook's property holders. Each load replaces the three
// holders; a package without such parts leaves them empty.
namespace zv {

class TOpenXmlReader;
class TFileProps;

void LoadXlsxDocumentProperties(TOpenXmlReader& reader, TFileProps& props);

} // namespace zv
