/*
 * Derives open options from a file name's extension, which Extension returns in lower case with
 * its dot.
 */
#include "workbook/TextOpenOptions.h"

#include "core/StrUtils.h"
#include "workbook/ExcelFile.h"

namespace zv {

namespace {

std::u16string Extension(std::u16string_view fileName)
{
    const size_t dot = fileName.find_last_of(u'.');
    const size_t slash = fileName.find_last_of(u"/\\");
    // A dot before the last separator belongs to a folder: "v1.2/data" has no extension.
    if (dot == std::u16string_view::npos || (slash != std::u16string_view::npos && dot < slash))
        return {};
    return StrToLowerInvariant(fileName.substr(dot));
}

} // namespace

int32_t OpenFormatForFileName(std::u16string_view fileName)
{
    const std::u16string extension = Extension(fileName);
    return extension == u".csv" || extension == u".txt" ? FileFormatText : FileFormatAutomatic;
}

TTextOpenOptions TextOpenOptionsForFileName(std::u16string_view fileName)
{
    TTextOpenOptions options;
    // "A.CSV" gets 0, which leaves the choice to the first record; every other name gets a tab.
    options.Delimiter = Extension(fileName) == u".csv" ? u'\0' : u'\t';
    return options;
}

} // namespace zv
