#include "workbook/StandardLoaders.h"

#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"
#include "containers/Ole2File.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "workbook/XlsFile.h"
#include "model/Workbook.h"

namespace zv {

namespace {

// The loader reads through a byte source over the compound file's stream;
// both live as long as the load.
class TBiff8Load final : public TBinLoad {
public:
    TBiff8Load(TOle2File& file, TWorkbookGlobals& globals) : source_(file), loader_(source_, globals) {}
    TBinRecordLoader& Loader() override { return loader_; }

private:
    TOle2ByteSource source_;
    TXlsRecordLoader loader_;
};

// The package reader and the part loader live as long as the load.
class TXlsxLoad final : public TOpenXmlLoad {
public:
    TXlsxLoad(std::unique_ptr<TOpenXmlReader> reader, TXlsxLoadOptions options, bool strict)
        : reader_(std::move(reader)), loader_(*reader_, std::move(options)), strict_(strict)
    {
    }
    IXlsxPartLoader& PartLoader() override { return loader_; }
    bool IsStrict() const override { return strict_; }

private:
    std::unique_ptr<TOpenXmlReader> reader_;
    TXlsxRecordLoader loader_;
    bool strict_;
};

} // namespace

std::unique_ptr<TOpenXmlLoad> CreateXlsxLoad(const TOpenXmlArgs& args)
{
    bool strict = false;
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromPackage(
        args.Package, false, args.FileName, args.File.ErrorActions, 0, true, strict);
    TXlsxLoadOptions options{args.FileName, args.File.ErrorActions, args.File.RecoveryMode != 0};
    return std::make_unique<TXlsxLoad>(std::move(reader), std::move(options), strict);
}

std::unique_ptr<TBinLoad> CreateBiff8Load(const TBinLoaderArgs& args)
{
    if (!args.Ole2)
        return nullptr;
    return std::make_unique<TBiff8Load>(*args.Ole2, args.Globals);
}

} // namespace zv
