#include "workbook/StandardLoaders.h"

#include "biff/BiffByteSource.h"
#include "biff/XlsRecordLoader.h"
#include "containers/Ole2File.h"
#include "containers/crypto/EncryptionData.h"
#include "containers/crypto/PackageEncryption.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// The record reader's decoder over the engine a FILEPASS record chose; the
// reader always hands whole bodies.
class TEngineDecoder final : public IBiffDecoder {
public:
    explicit TEngineDecoder(TEncryptionEngine& engine) : engine_(engine) {}
    void Decode(uint8_t* data, size_t count, int64_t streamOffset) override
    {
        engine_.Decode(data, count, static_cast<int32_t>(count), streamOffset);
    }

private:
    TEncryptionEngine& engine_;
};

// The loader reads through a byte source over the compound file's stream;
// both live as long as the load, and so does its encryption data.
class TBiff8Load final : public TBinLoad {
public:
    TBiff8Load(TOle2File& file, TWorkbookGlobals& globals, TProtection& protection)
        : encryption_(&protection), source_(file), loader_(source_, globals)
    {
        loader_.SetDecryption(encryption_.Password, [this](const TxBaseRecord& filePass, std::u16string& password) {
            encryption_.Password = password;
            encryption_.OpenFilePass(filePass.GetData());
            password = encryption_.Password;
            return std::make_unique<TEngineDecoder>(*encryption_.Engine);
        });
    }
    TBinRecordLoader& Loader() override { return loader_; }

private:
    TEncryptionData encryption_;
    TOle2ByteSource source_;
    TXlsRecordLoader loader_;
};

} // namespace

std::unique_ptr<TStream> DecryptPackage(TXlsFile& file, TOle2File& container)
{
    TEncryptionData encryption(&file.Protection);
    return OpenEncryptedPackage(container, encryption);
}

std::unique_ptr<TBinLoad> CreateBiff8Load(const TBinLoaderArgs& args)
{
    if (!args.Ole2)
        return nullptr;
    return std::make_unique<TBiff8Load>(*args.Ole2, args.Globals, args.File.Protection);
}

} // namespace zv
