// The package reader: content types, the package's and every part's
// relationships, targets resolved, every part opened and read.
#include "FuzzSupport.h"

#include "containers/OpenXmlNamespaces.h"
#include "containers/PackagePartsAndRelationships.h"
#include "containers/PackageReader.h"

// Walks the input as a package twice with one reader: first from the main part along its
// relationships, then down the zip's own file list, which also reaches entries that no
// relationship names. A coded error while opening or in the first walk ends the run, and
// exceptions of other types escape to the fuzzer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream source(zvfuzz::Bytes(data, size));
    try {
        zv::TPackageReader pkg(source);
        pkg.ContentTypes();
        // Strict and transitional packages name the main part's relationship by different URIs, so
        // both are tried.
        for (bool strict : {false, true}) {
            const std::u16string main =
                pkg.GetPackageTarget(zv::GetOpenXmlNamespaces(strict).Get(zv::TOpenXmlUri::OfficeDocumentRel));
            if (main.empty() || !pkg.PartExists(main))
                continue;
            // External targets lie outside the package, so they are not resolved to part names.
            for (const zv::TRelationship& r : pkg.Relationships(main).Items())
                if (!r.External)
                    pkg.PartExists(zv::ResolvePartTarget(main, r.Target));
        }
        const zv::TZipFileList& entries = pkg.Zip().FileList();
        for (int i = 0; i < entries.Count(); ++i) {
            const std::u16string name = zv::PackageAbsoluteName(entries.Items(i).Name);
            // Caught per entry, so one damaged part does not keep the later ones from being read.
            try {
                std::unique_ptr<zv::TPackagePartReader> part = pkg.GetPart(name);
                part->ContentType();
                part->GetRelationships();
                zvfuzz::Drain(part->GetStream());
            } catch (const zvfuzz::ECoded&) {
            }
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
