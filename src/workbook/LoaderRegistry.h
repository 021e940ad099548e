#pragma once
// The loaders a workbook object chooses from when it opens a file. The
// workbook object decides which format a file has and asks the factory of
// that format for a loader; a format without a factory declines every file,
// so detection and its errors hold before every loader exists.
//
// The engine's own factories are listed in LoaderRegistry.cpp, not registered
// by their modules: a static registration in a module of the engine library
// would be dropped by the linker whenever nothing else refers to that module.
#include <cstdint>
#include <memory>
#include <string>

namespace zv {

class IVirtualReader;
class IXlsxPartLoader;
class TBinRecordLoader;
class TOle2File;
class TPackageReader;
class TSST;
class TStream;
class TWorkbookGlobals;
class TXlsFile;

enum class TBinaryFormat : int32_t { Biff8, Biff5, Biff2_4, PocketExcel, Count };

// What a binary loader is created over. The globals are empty and have
// their XF map; the loader fills them and the sheets.
struct TBinLoaderArgs {
    TXlsFile& File;
    TWorkbookGlobals& Globals;
    TSST& SST;
    // BIFF8 and BIFF5: the compound file, its workbook stream selected.
    TOle2File* Ole2 = nullptr;
    // BIFF2-4 and Pocket Excel: the file, positioned at its first byte.
    TStream* Stream = nullptr;
    // The code page the caller asked for; 0 when none.
    int32_t CodePage = 0;
};

// A binary load in progress: the record loader and whatever it reads from.
class TBinLoad {
public:
    virtual ~TBinLoad() = default;
    virtual TBinRecordLoader& Loader() = 0;
};

// A load of the file, or nullptr when the loader's header check declines it.
using TBinLoaderFactory = std::unique_ptr<TBinLoad> (*)(const TBinLoaderArgs& args);

// An Open XML load in progress: the package and the reader of its parts.
class TOpenXmlLoad {
public:
    virtual ~TOpenXmlLoad() = default;
    virtual IXlsxPartLoader& PartLoader() = 0;
    // The package used the ISO strict namespaces.
    virtual bool IsStrict() const = 0;
    // Steps after the workbook has read every part (pending references).
    virtual void Finish() {}
    // In virtual mode the cells of the sheets go to the reader.
    virtual void SetVirtualReader(IVirtualReader* /*reader*/) {}
};

struct TOpenXmlArgs {
    TXlsFile& File;
    // A zip archive whose package names a main document.
    TStream& Package;
    std::u16string MainPart;
    bool Strict = false;
    // For the messages that name the file.
    std::u16string FileName;
    // The package read over Package, its central directory read once while
    // the main document was looked for; a loader may take it.
    mutable std::unique_ptr<TPackageReader> Reader;
};

// The reader of a package; nullptr when the main document is no workbook.
using TOpenXmlLoaderFactory = std::unique_ptr<TOpenXmlLoad> (*)(const TOpenXmlArgs& args);

// Decrypts the package of an encrypted Open XML file (a compound file with
// an "EncryptedPackage" stream) into a zip archive.
using TPackageDecrypter = std::unique_ptr<TStream> (*)(TXlsFile& file, TOle2File& container);

// Replaces the factory of a format; nullptr removes it.
void RegisterBinLoader(TBinaryFormat format, TBinLoaderFactory factory);
TBinLoaderFactory FindBinLoader(TBinaryFormat format);
void RegisterOpenXmlLoader(TOpenXmlLoaderFactory factory);
TOpenXmlLoaderFactory FindOpenXmlLoader();
void RegisterPackageDecrypter(TPackageDecrypter decrypter);
TPackageDecrypter FindPackageDecrypter();
// Puts the engine's own factories back in place of any registered since.
void RestoreStandardLoaders();

} // namespace zv
