/*
 * Unpacks a built-in template workbook from the embedded zip into memory, and derives from one the
 * container without workbook content.
 */
#include "workbook/EmptyFiles.h"

#include "containers/Ole2File.h"
#include "containers/ZippyReader.h"
#include "platform/Stream.h"

namespace zv {

std::u16string_view EmptyWorkbookName(int32_t version)
{
    switch (version) {
    case 1: return u"EmptyWorkbook2007.xls";
    case 2: return u"EmptyWorkbook2010.xls";
    case 3: return u"EmptyWorkbook2013.xls";
    case 4: return u"EmptyWorkbook2016.xls";
    case 5: return u"EmptyWorkbook2019.xls";
    // Version 0, negative numbers and anything above 5 all end here.
    default: return u"EmptyWorkbook.xls";
    }
}

std::unique_ptr<TStream> OpenTemplateWorkbook(int32_t version)
{
    const std::span<const uint8_t> archive = EmptyFilesZipBytes();
    TZippyReader zip(false);
    zip.Open(new TMemoryStream(std::vector<uint8_t>(archive.begin(), archive.end())), true);
    std::unique_ptr<TStream> entry = zip.OpenEntry(EmptyWorkbookName(version));
    // The compound-file reader seeks; the entry inflates forward only.
    auto copy = std::make_unique<TMemoryStream>();
    uint8_t buffer[4096];
    for (int64_t n; (n = entry->Read(buffer, sizeof buffer)) > 0;)
        copy->Write(buffer, n);
    // Writing left the position at the end; callers expect to read from the start.
    copy->SetPosition(0);
    return copy;
}

std::vector<uint8_t> EmptyWorkbookContainer()
{
    // Version 1 is the EmptyWorkbook2007.xls entry. The stream is declared before the file that
    // reads it, so it is destroyed after it.
    std::unique_ptr<TStream> stream = OpenTemplateWorkbook(1);
    TOle2File file(*stream);
    return file.CopyWithStreamCleared(u"Workbook");
}

} // namespace zv
