/*
 * Opens a compound file by trying its workbook streams in order and loads a BIFF8 one into the
 * workbook model. TryLoadXls picks the stream and wraps it as a byte source, over which
 * LoadBiff8Workbook runs the record loader. The XF map in the globals lives only as long as that
 * load.
 */
#include "biff/XlsFileLoad.h"

#include "biff/BiffByteSource.h"
#include "biff/RecordIds.h"
#include "containers/Ole2File.h"
#include "core/ByteReader.h"
#include "model/Workbook.h"
#include "platform/Stream.h"

namespace zv {

namespace {

// The first record of a "Book" stream is the BOF of a BIFF8 workbook.
bool StartsAsBiff8Globals(TOle2File& file)
{
    if (file.GetSize() < 8)
        return false;
    uint8_t head[8];
    file.Read(head, 8);
    // The loader reads this BOF again as its first record.
    file.SetPosition(0);
    TByteReader r(head);
    // A length of at least 4 puts the words at 4 and 6 inside the BOF's own body; a BIFF5 BOF has
    // 0x0500 at 4 and fails.
    return r.U16At(0) == biff::IdBof && r.U16At(2) >= 4 && r.U16At(4) == 0x0600 && r.U16At(6) == 0x0005;
}

} // namespace

void LoadBiff8Workbook(IBiffByteSource& source, TWorkbook& workbook, const TXlsLoadOptions& options,
                       std::u16string* openPassword)
{
    TWorkbookGlobals& globals = *workbook.Globals;
    // The file's XF numbers translate into the model's two XF lists while
    // the cells load.
    globals.CreateXFMap();
    try {
        TXlsRecordLoader loader(source, globals);
        loader.SetDecryption(options.Password, options.Decryption);
        workbook.LoadFromStream(loader, openPassword);
        loader.AfterLoad(globals);
        loader.EndLoad();
    } catch (...) {
        // The loader's scope has ended by now, so it is gone before the map.
        globals.FreeXFMap();
        throw;
    }
    globals.FreeXFMap();
}

TXlsOpenResult TryLoadXls(TStream& stream, bool soft, TWorkbook& workbook, const TXlsLoadOptions& options,
                          std::u16string* openPassword)
{
    const int64_t start = stream.Position();
    TOle2File file(stream, true);
    if (file.NotOle2())
        return TXlsOpenResult::NotCompoundFile;
    // Passing true lets a missing stream fall through to "Book" instead of raising.
    if (!file.SelectStream(u"Workbook", true)) {
        if (!file.SelectStream(u"Book", soft)) {
            stream.SetPosition(start);
            return TXlsOpenResult::NoWorkbookStream;
        }
        if (!StartsAsBiff8Globals(file)) {
            stream.SetPosition(start);
            return TXlsOpenResult::Biff5Book;
        }
    }
    TOle2ByteSource source(file);
    LoadBiff8Workbook(source, workbook, options, openPassword);
    return TXlsOpenResult::Loaded;
}

} // namespace zv
