/*
 * Keeps one process-wide table of the factories that create loaders and of the package decrypter.
 * It starts with the standard entries; the Register functions replace one, the Find functions hand
 * one out, and RestoreStandardLoaders resets them together. Every access takes the registry's
 * lock, but a Find function returns a copied pointer, so the factory itself runs outside the lock.
 */
#include "workbook/LoaderRegistry.h"

#include "workbook/StandardLoaders.h"

#include <array>
#include <mutex>

namespace zv {

namespace {

// The engine's loaders, by format. A format's module puts its factory here
// when it exists; until then the format is declined.
constexpr std::array<TBinLoaderFactory, static_cast<size_t>(TBinaryFormat::Count)> StandardBinLoaders = {
    CreateBiff8Load,
    CreateBiff5Load,
    CreateBiff2_4Load,
    CreatePxlLoad,
};
constexpr TOpenXmlLoaderFactory StandardOpenXmlLoader = CreateXlsxLoad;
constexpr TPackageDecrypter StandardPackageDecrypter = DecryptPackage;

struct TRegistry {
    std::mutex Lock;
    // Indexed by the TBinaryFormat value, so StandardBinLoaders must keep the enum's order.
    std::array<TBinLoaderFactory, static_cast<size_t>(TBinaryFormat::Count)> Bin = StandardBinLoaders;
    TOpenXmlLoaderFactory OpenXml = StandardOpenXmlLoader;
    TPackageDecrypter Decrypter = StandardPackageDecrypter;
};

// The local static is built on the first call, thread-safely, so registering also works during
// static initialization.
TRegistry& Registry()
{
    static TRegistry registry;
    return registry;
}

} // namespace

void RegisterBinLoader(TBinaryFormat format, TBinLoaderFactory factory)
{
    // Count is the array's size, not a format, so it is refused along with values outside the
    // enum.
    if (format < TBinaryFormat::Biff8 || format >= TBinaryFormat::Count)
        return;
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Bin[static_cast<size_t>(format)] = factory;
}

TBinLoaderFactory FindBinLoader(TBinaryFormat format)
{
    if (format < TBinaryFormat::Biff8 || format >= TBinaryFormat::Count)
        return nullptr;
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    return r.Bin[static_cast<size_t>(format)];
}

void RegisterOpenXmlLoader(TOpenXmlLoaderFactory factory)
{
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.OpenXml = factory;
}

TOpenXmlLoaderFactory FindOpenXmlLoader()
{
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    return r.OpenXml;
}

void RegisterPackageDecrypter(TPackageDecrypter decrypter)
{
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Decrypter = decrypter;
}

TPackageDecrypter FindPackageDecrypter()
{
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    return r.Decrypter;
}

// One lock spans the three resets, yet two separate Find calls can still fall on either side of
// them.
void RestoreStandardLoaders()
{
    TRegistry& r = Registry();
    std::lock_guard guard(r.Lock);
    r.Bin = StandardBinLoaders;
    r.OpenXml = StandardOpenXmlLoader;
    r.Decrypter = StandardPackageDecrypter;
}

} // namespace zv
