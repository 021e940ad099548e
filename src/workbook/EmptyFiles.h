#pragma once
// The built-in empty-workbook templates (made by tools/mkemptyfiles): one
// zip archive whose entries are complete .xls files, one per template version.
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace zv {

class TStream;

inline constexpr std::u16string_view EmptyFilesResourceName = u"EmptyFiles_zip";

// The archive's bytes.
std::span<const uint8_t> EmptyFilesZipBytes();

// The entry's name for a template version (0 2003 ... 5 2019; any other
// value gives the 2003 template).
std::u16string_view EmptyWorkbookName(int32_t version);
// The template of a version as a stream of its own, at position 0.
std::unique_ptr<TStream> OpenTemplateWorkbook(int32_t version);
// The compound file a workbook loaded from no "Workbook" stream keeps for a
// later save: template 1 with its "Workbook" stream emptied.
std::vector<uint8_t> EmptyWorkbookContainer();

} // namespace zv
