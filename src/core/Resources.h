#pragma once
// Raw-data resources compiled into the program, looked up by name. The module
// that carries a resource registers it once at start-up (a static
// TResourceRegistration in the file that holds the bytes); OpenResourceStream
// hands out a read-only stream over it. Names in use: "PresetShapes_xml",
// "PresetTableStyles_xml", "EmptyFiles_zip", "EmptyEncryptedFile_xlsx".
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace zv {

class TStream;

// The bytes must live as long as the program (static storage).
void RegisterResource(std::u16string_view name, std::span<const uint8_t> data);

struct TResourceRegistration {
    TResourceRegistration(std::u16string_view name, std::span<const uint8_t> data)
    {
        RegisterResource(name, data);
    }
};

// Every "." of the name is looked up as "_" ("EmptyEncryptedFile.xlsx" opens
// EmptyEncryptedFile_xlsx). Raises EResNotFound when no module carries it.
std::unique_ptr<TStream> OpenResourceStream(std::u16string_view name);
// The bytes of a resource, or an empty span when it is not carried.
std::span<const uint8_t> FindResource(std::u16string_view name);

} // namespace zv
