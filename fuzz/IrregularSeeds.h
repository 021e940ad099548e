#pragma once
// Seeds of the workbooks other writers make irregular (short BOFs, OBJ
// records of the BIFF5 layout, malformed FORMAT strings, colour scales,
// rarer function numbers; packages with missing parts, text in number
// attributes, durations, string formula results, #REF! validations, long
// lists, query tables, huge font sizes), so that the fuzz targets start
// from the loaders' tolerant paths.
#include <filesystem>

namespace zvfuzz {

// BIFF8 workbooks into biff8, packages into virtual_read, range_edits and
// package.
void WriteIrregularSeeds(const std::filesystem::path& out);

} // namespace zvfuzz
