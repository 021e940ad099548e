#pragma once
// The checks an open makes before it commits to a loader: whether the stream
// has bytes to read, which workbook stream a compound file holds and of which
// BIFF version, and whether a stream is a zip package with a main document.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zv {

class TOle2File;
class TPackageReader;
class TStream;

// Size 0: XlsErr 84. Position at or past the end: XlsErr 85.
void CheckStreamReadable(TStream& stream);

// The stream opened as a compound file, or nil when it is none; the stream
// is put back where it was.
std::unique_ptr<TOle2File> ProbeCompoundFile(TStream& stream);

enum class TWorkbookStreamKind { None, Workbook, Book };

// Selects the root storage's "Workbook" stream, else its "Book" stream (names
// compared ignoring case; streams inside other storages never count).
// Neither: None when tryOnly, else XlsErr 7.
TWorkbookStreamKind SelectWorkbookStream(TOle2File& file, bool tryOnly);

// Whether the selected "Book" stream starts with the BOF of BIFF8 workbook
// globals; the stream is rewound. Fewer than 8 bytes: XlsErr 13.
bool IsBiff8Book(TOle2File& file);

// The first four bytes are a zip local-file header's signature; the stream
// is put back where it was.
bool HasZipSignature(TStream& stream);

// The compound file holds an encrypted Open XML package.
bool IsEncryptedPackage(TOle2File& file);

// The main document is a binary workbook part (".bin", the .xlsb format).
bool IsBinaryMainDocument(std::u16string_view mainPart);

// The name a lone worksheet read from a file gets: the file name without
// folder and extension ("Sheet" when that leaves nothing), made a valid sheet
// name.
std::u16string SheetNameFromFileName(std::u16string_view fileName);

} // namespace zv
