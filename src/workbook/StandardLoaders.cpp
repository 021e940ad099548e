/*
 * Wraps each concrete loader in an object that owns it together with what it reads through, so a
 * caller keeps a whole load alive with one pointer. The Create functions first check that the
 * arguments carry the input they need and answer nullptr otherwise. The BIFF2-4 and Pocket Excel
 * ones also let the loader's own TryCreate look at the stream, and pass its refusal on as nullptr.
 * The Open XML path differs: it builds a package reader first and then a part loader on top of it.
 */
#include "workbook/StandardLoaders.h"

#include "biff/BiffByteSource.h"
#include "biff/PxlRecordLoader.h"
#include "biff/Xls2_4RecordLoader.h"
#include "biff/Xls95RecordLoader.h"
#include "biff/XlsRecordLoader.h"
#include "containers/Ole2File.h"
#include "containers/PackageReader.h"
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/PackageEncryption.h"
#include "core/ExcelMetrics.h"
#include "model/Workbook.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxRecordLoader.h"
#include "openxml/XlsxThemeReader.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// The loader reads through a byte source over the compound file's stream;
// both live as long as the load.
class TBiff8Load final : public TBinLoad {
public:
    TBiff8Load(TOle2File& file, TWorkbookGlobals& globals, TProtection& protection)
        : source_(file), loader_(source_, globals)
    {
        loader_.SetThemePackageReader(ReadXlsxThemePackage);
        // Passes the address of the workbook object's own protection data, so that object has to
        // outlive this load.
        loader_.SetDecryption(&protection);
    }
    TBinRecordLoader& Loader() override { return loader_; }

private:
    // Must stay declared before loader_: members are built in declaration order and destroyed in
    // reverse, so the source exists when the loader is constructed on it and outlasts it.
    TOle2ByteSource source_;
    TXlsRecordLoader loader_;
};

class TBiff5Load final : public TBinLoad {
public:
    TBiff5Load(TOle2File& file, TWorkbookGlobals& globals, int32_t codePage)
        : source_(file), loader_(source_, globals, codePage)
    {
    }
    TBinRecordLoader& Loader() override { return loader_; }

private:
    // The same order rule as in TBiff8Load: the source comes before the loader built on it.
    TOle2ByteSource source_;
    TXls95RecordLoader loader_;
};

class TBiff2_4Load final : public TBinLoad {
public:
    explicit TBiff2_4Load(std::unique_ptr<TXls2_4RecordLoader> loader) : loader_(std::move(loader)) {}
    // Dereferenced without a check: CreateBiff2_4Load makes this object only once TryCreate has
    // returned a loader.
    TBinRecordLoader& Loader() override { return *loader_; }

private:
    std::unique_ptr<TXls2_4RecordLoader> loader_;
};

class TPxlLoad final : public TBinLoad {
public:
    explicit TPxlLoad(std::unique_ptr<TPxlRecordLoader> loader) : loader_(std::move(loader)) {}
    TBinRecordLoader& Loader() override { return *loader_; }

private:
    std::unique_ptr<TPxlRecordLoader> loader_;
};

// The package reader and the part loader live as long as the load.
class TXlsxLoad final : public TOpenXmlLoad {
public:
    // loader_ is built on the member reader_, not on the parameter, which is null once moved from.
    // This works only while reader_ is declared ahead of loader_.
    TXlsxLoad(std::unique_ptr<TOpenXmlReader> reader, TXlsxLoadOptions options, bool strict)
        : reader_(std::move(reader)), loader_(*reader_, std::move(options)), strict_(strict)
    {
    }
    IXlsxPartLoader& PartLoader() override { return loader_; }
    bool IsStrict() const override { return strict_; }
    void SetVirtualReader(IVirtualReader* reader) override { loader_.SetVirtualReader(reader); }

private:
    std::unique_ptr<TOpenXmlReader> reader_;
    TXlsxRecordLoader loader_;
    bool strict_;
};

} // namespace

std::unique_ptr<TStream> DecryptPackage(TXlsFile& file, TOle2File& container)
{
    TEncryptionData encryption(&file.Protection);
    return OpenEncryptedPackage(container, encryption);
}

std::unique_ptr<TBinLoad> CreatePxlLoad(const TBinLoaderArgs& args)
{
    if (!args.Stream)
        return nullptr;
    // Version 1 column widths are pixels of the default font's digits.
    const double factor = ExcelMetrics::ColumnWidthDisplayFactor(args.File.RowColSize());
    std::unique_ptr<TPxlRecordLoader> loader = TPxlRecordLoader::TryCreate(*args.Stream, args.Globals, factor);
    if (!loader)
        return nullptr;
    return std::make_unique<TPxlLoad>(std::move(loader));
}

std::unique_ptr<TBinLoad> CreateBiff2_4Load(const TBinLoaderArgs& args)
{
    if (!args.Stream)
        return nullptr;
    std::unique_ptr<TXls2_4RecordLoader> loader = TXls2_4RecordLoader::TryCreate(*args.Stream, args.Globals, args.CodePage);
    if (!loader)
        return nullptr;
    return std::make_unique<TBiff2_4Load>(std::move(loader));
}

std::unique_ptr<TBinLoad> CreateBiff5Load(const TBinLoaderArgs& args)
{
    // Only the presence of a compound file is tested. Nothing here checks the BIFF version, so the
    // caller has to choose between this function and CreateBiff8Load.
    if (!args.Ole2)
        return nullptr;
    return std::make_unique<TBiff5Load>(*args.Ole2, args.Globals, args.CodePage);
}

std::unique_ptr<TOpenXmlLoad> CreateXlsxLoad(const TOpenXmlArgs& args)
{
    // The opening has read the package and found its main document.
    if (!args.Reader)
        return nullptr;
    // Recovery mode overrides the error actions: what they would raise is
    // reported and the load goes on.
    std::unique_ptr<TOpenXmlReader> reader = TOpenXmlReader::CreateFromPackageReader(
        std::move(args.Reader), args.MainPart, args.Strict, args.FileName, args.File.ErrorActions,
        args.File.RecoveryMode);
    // The package reader takes RecoveryMode as it is, while the part loader is told only whether
    // it is non-zero. File name and error actions go to both, so they work under the same
    // settings.
    TXlsxLoadOptions options{args.FileName, args.File.ErrorActions, args.File.RecoveryMode != 0,
                             args.File.GetScreenScaling()};
    return std::make_unique<TXlsxLoad>(std::move(reader), std::move(options), args.Strict);
}

std::unique_ptr<TBinLoad> CreateBiff8Load(const TBinLoaderArgs& args)
{
    if (!args.Ole2)
        return nullptr;
    return std::make_unique<TBiff8Load>(*args.Ole2, args.Globals, args.File.Protection);
}

} // namespace zv
