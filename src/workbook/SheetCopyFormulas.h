#pragma once
// The formulas of a sheet copied from another workbook object, carried by
// what their references reach (XlsFileCopyFromFile.cpp).
#include <cstdint>

namespace zv {

class IFormulaGlobals;
class TXlsFile;

// The source sheet's validations into the destination sheet (both 1-based),
// whose formula book is editable already; sourceRefs write the source's
// formulas as text for a rule only its text can carry.
void CopyValidationsFromFile(const TXlsFile& source, int32_t sourceSheet, TXlsFile& dest, int32_t destSheet,
                             const IFormulaGlobals* sourceRefs);

} // namespace zv
