#include "workbook/StandardLoaders.h"

#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"
#include "containers/Ole2File.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// The loader reads through a byte source over the compound file's stream;
// both live as long as the load.
class TBiff8Load final : public TBinLoad {
public:
    TBiff8Load(TOle2File& file, TWorkbookGlobals& globals) : source_(file), loader_(source_, globals) {}
    TBinRecordLoader& Loader() override { return loader_; }
    RecordDispatcher& Dispatcher() { return loader_.Dispatcher(); }

private:
    TOle2ByteSource source_;
    TXlsRecordLoader loader_;
};

} // namespace

std::unique_ptr<TBinLoad> CreateBiff8Load(const TBinLoaderArgs& args)
{
    if (!args.Ole2)
        return nullptr;
    auto load = std::make_unique<TBiff8Load>(*args.Ole2, args.Globals);
    // Recovery mode turns an unreadable formula into an empty one after a report.
    load->Dispatcher().SetFormulaRecoveryMode(args.File.RecoveryMode != 0, args.File.GetFileName());
    return load;
}

} // namespace zv
