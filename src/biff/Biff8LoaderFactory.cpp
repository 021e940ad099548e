#include "biff/Biff8LoaderFactory.h"

#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"

namespace zv {

namespace {

// The byte source is built before the loader that reads it and lives as
// long as it.
struct TOle2SourceHolder {
    explicit TOle2SourceHolder(TOle2File& file) : Source(file) {}
    TOle2ByteSource Source;
};

class TBiff8FileLoader final : private TOle2SourceHolder, public TXlsRecordLoader {
public:
    TBiff8FileLoader(TOle2File& file, TWorkbookGlobals& globals)
        : TOle2SourceHolder(file), TXlsRecordLoader(Source, globals)
    {
    }
};

} // namespace

std::unique_ptr<TBinRecordLoader> CreateBiff8Loader(const TBinLoaderArgs& args)
{
    if (!args.Ole2)
        return nullptr;
    return std::make_unique<TBiff8FileLoader>(*args.Ole2, args.Globals);
}

} // namespace zv
