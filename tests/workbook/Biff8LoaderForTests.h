#pragma once
// Opens BIFF8 files through the workbook object with the engine's own BIFF8
// record loader, while the engine lists no BIFF8 factory of its own; when it
// does, that one stays.
#include <memory>

#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"
#include "containers/Ole2File.h"
#include "workbook/LoaderRegistry.h"

namespace zv::test {

class TBiff8LoaderForTests {
public:
    TBiff8LoaderForTests()
    {
        if (!FindBinLoader(TBinaryFormat::Biff8)) {
            RegisterBinLoader(TBinaryFormat::Biff8, Create);
            registered_ = true;
        }
    }
    ~TBiff8LoaderForTests()
    {
        if (registered_)
            RestoreStandardLoaders();
        Source().reset();
    }
    TBiff8LoaderForTests(const TBiff8LoaderForTests&) = delete;
    TBiff8LoaderForTests& operator=(const TBiff8LoaderForTests&) = delete;

private:
    // The loader reads through a source that must outlive it; one load runs
    // at a time in a test, so the source of the last load is kept here.
    static std::unique_ptr<TOle2ByteSource>& Source()
    {
        static std::unique_ptr<TOle2ByteSource> source;
        return source;
    }
    static std::unique_ptr<TBinRecordLoader> Create(const TBinLoaderArgs& args)
    {
        if (!args.Ole2)
            return nullptr;
        Source() = std::make_unique<TOle2ByteSource>(*args.Ole2);
        return std::make_unique<TXlsRecordLoader>(*Source(), args.Globals);
    }

    bool registered_ = false;
};

} // namespace zv::test
