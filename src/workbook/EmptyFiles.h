#pragma once
// The built-in empty-workbook templates (made by tools/mkemptyfiles): one
// zip archive whose entries are complete .xls files, one per template version.
#include <cstdint>
#include <span>
#include <string_view>

namespace zv {

inline constexpr std::u16string_view EmptyFilesResourceName = u"EmptyFiles_zip";

// The archive's bytes. Calling it also keeps the module, and with it the
// resource's registration, in every program that opens templates.
std::span<const uint8_t> EmptyFilesZipBytes();

} // namespace zv
