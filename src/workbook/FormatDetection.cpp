/*
 * Peeks at a stream or a compound file to tell what it holds, and turns a file name into a sheet
 * name. The zip and compound-file probes put the stream position back, so they can run in any
 * order before a loader reads from the same place. Checks on a compound file instead move its
 * stream selection: IsBiff8Book reads whatever SelectWorkbookStream has just selected, so nothing
 * may select another stream in between.
 */
#include "workbook/FormatDetection.h"

#include "containers/Ole2File.h"
#include "containers/PackageReader.h"
#include "core/ZuraVezException.h"
#include "model/BoundSheet.h"
#include "platform/Stream.h"

#include <array>

namespace zv {

void CheckStreamReadable(TStream& stream)
{
    const int64_t size = stream.Size();
    if (size == 0)
        RaiseXlsAdapterError(XlsErr::EmptyFile);
    if (stream.Position() >= size)
        RaiseXlsAdapterError(XlsErr::StreamAtEnd);
}

std::unique_ptr<TOle2File> ProbeCompoundFile(TStream& stream)
{
    const int64_t start = stream.Position();
    std::unique_ptr<TOle2File> file = TOle2File::TryOpen(stream);
    stream.SetPosition(start);
    return file;
}

TWorkbookStreamKind SelectWorkbookStream(TOle2File& file, bool tryOnly)
{
    // Only the root's own streams: an embedded object's storage may hold a
    // workbook stream of its own.
    if (file.SelectRootStream(u"Workbook", true))
        return TWorkbookStreamKind::Workbook;
    // tryOnly governs this second lookup alone; the first must miss quietly or "Book" would never
    // be tried.
    if (file.SelectRootStream(u"Book", tryOnly))
        return TWorkbookStreamKind::Book;
    return TWorkbookStreamKind::None;
}

bool IsBiff8Book(TOle2File& file)
{
    std::array<uint8_t, 8> head{};
    file.Read(head.data(), static_cast<int64_t>(head.size()));
    file.SetPosition(0);
    auto word = [&head](size_t at) { return head[at] | (head[at + 1] << 8); };
    // Little-endian words: record id, then version and substream type; the length at offset 2 is
    // not compared.
    return word(0) == 0x0809 && word(4) == 0x0600 && word(6) == 0x0005;
}

bool IsBinaryMainDocument(std::u16string_view mainPart)
{
    if (mainPart.size() < 4)
        return false;
    std::u16string_view ext = mainPart.substr(mainPart.size() - 4);
    // Setting bit 0x20 lowercases ASCII letters, so 'B' (0x42) becomes 'b' (0x62) and ".BIN"
    // matches too.
    return ext[0] == u'.' && (ext[1] | 0x20) == u'b' && (ext[2] | 0x20) == u'i' && (ext[3] | 0x20) == u'n';
}

bool HasZipSignature(TStream& stream)
{
    const int64_t start = stream.Position();
    std::array<uint8_t, 4> head{};
    const int64_t read = stream.Read(head.data(), static_cast<int64_t>(head.size()));
    stream.SetPosition(start);
    return read == 4 && head[0] == 0x50 && head[1] == 0x4B && head[2] == 0x03 && head[3] == 0x04;
}

bool IsEncryptedPackage(TOle2File& file)
{
    // When both exist, "EncryptionInfo" is left selected.
    return file.SelectStream(u"EncryptedPackage", true) && file.SelectStream(u"EncryptionInfo", true);
}

std::u16string SheetNameFromFileName(std::u16string_view fileName)
{
    const size_t slash = fileName.find_last_of(u"/\\");
    std::u16string_view name = slash == std::u16string_view::npos ? fileName : fileName.substr(slash + 1);
    // Searched after the folder is cut, so "a.b/q1.x.xls" gives "q1.x" and ".xls" gives "Sheet".
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    return TSheetNameList::MakeValidSheetName(name.empty() ? std::u16string_view(u"Sheet") : name);
}

} // namespace zv
