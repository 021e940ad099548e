#pragma once
// The binary road of opening a workbook: a compound file whose "Workbook"
// stream (or a "Book" stream that starts as a BIFF8 workbook) is read by the
// BIFF8 loader into a workbook model, globals first, then each sheet.
#include <cstdint>
#include <string>

#include "biff/BiffRecordError.h"
#include "biff/XlsRecordLoader.h"

namespace zv {

class TStream;
class TWorkbook;

enum class TXlsOpenResult {
    Loaded,
    // No compound file: the stream may hold a bare BIFF2-4 worksheet.
    NotCompoundFile,
    // A compound file without a workbook stream; the stream is rewound.
    NoWorkbookStream,
    // A "Book" stream of the BIFF5/7 form; the stream is rewound.
    Biff5Book,
};

struct TXlsLoadOptions {
    // Tried on a FILEPASS record, with the engine maker.
    std::u16string Password;
    TBiffDecoderFactory Decryption;
};

// Reads the stream from its position. soft: the automatic road, where a
// compound file without "Workbook" or "Book" answers NoWorkbookStream;
// otherwise a missing "Book" raises XlsErr 7. A damaged workbook raises its
// coded error (EBiffRecordError for a damaged record); the workbook is then
// partly filled and the caller frees it.
TXlsOpenResult TryLoadXls(TStream& stream, bool soft, TWorkbook& workbook, const TXlsLoadOptions& options = {},
                          std::u16string* openPassword = nullptr);

// Loads a workbook stream already in a byte source (a stream taken out of
// its compound file, or bytes built by a test).
void LoadBiff8Workbook(IBiffByteSource& source, TWorkbook& workbook, const TXlsLoadOptions& options = {},
                       std::u16string* openPassword = nullptr);

} // namespace zv
