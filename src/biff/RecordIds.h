#pragma once
// Ids of the BIFF8 records the loaders read by name.
#include <cstdint>
#include <string_view>

namespace zv::biff {

enum : int32_t {
    IdFormula = 0x0006,
    IdEof = 0x000A,
    IdNote = 0x001C,
    IdArray = 0x0021,
    IdDateMode = 0x0022,
    IdFilePass = 0x002F,
    IdFont = 0x0031,
    IdContinue = 0x003C,
    IdWindow1 = 0x003D,
    IdObj = 0x005D,
    IdIntl = 0x0061,
    IdWsBool = 0x0081,
    IdBoundSheet = 0x0085,
    IdMulRk = 0x00BD,
    IdMulBlank = 0x00BE,
    IdRString = 0x00D6,
    IdXF = 0x00E0,
    IdInterfaceHdr = 0x00E1,
    IdInterfaceEnd = 0x00E2,
    IdDrawingGroup = 0x00EB,
    IdDrawing = 0x00EC,
    IdSst = 0x00FC,
    IdLabelSst = 0x00FD,
    IdTxo = 0x01B6,
    IdCodeName = 0x01BA,
    IdDimensions = 0x0200,
    IdBlank = 0x0201,
    IdNumber = 0x0203,
    IdLabel = 0x0204,
    IdBoolErr = 0x0205,
    IdString = 0x0207,
    IdRow = 0x0208,
    IdArray2 = 0x0221,
    IdTable = 0x0236,
    IdRk = 0x027E,
    IdStyle = 0x0293,
    IdFormula2 = 0x0406,
    IdFormat = 0x041E,
    IdContinueBigName = 0x043C,
    IdShrFmla = 0x04BC,
    IdBof = 0x0809,
    IdContinueFrt = 0x0812,
    IdSheetExt = 0x0862,
    IdHeaderFooterImage = 0x0866,
    IdContinueFrt11 = 0x0875,
    IdXFCrc = 0x087C,
    IdXFExt = 0x087D,
    IdContinueFrt12 = 0x087F,
    IdTableStyles = 0x088E,
    IdTableStyleElement = 0x0890,
    IdStyleExt = 0x0892,
    IdNameCmt = 0x0894,
    IdCrtMlFrtContinue = 0x089F,
    IdCrtLayout12A = 0x08A7,
    IdSIIndex = 0x1065,
};

// The ids whose record carries on the record before it.
constexpr bool IsContinueId(int32_t id)
{
    return id == IdContinue || id == IdContinueBigName || id == IdContinueFrt || id == IdContinueFrt11 ||
           id == IdContinueFrt12 || id == IdCrtMlFrtContinue;
}

// Cell records that may follow a chart's SIINDEX record.
constexpr bool IsSeriesCellId(int32_t id)
{
    return id == IdBlank || id == IdNumber || id == IdLabel || id == IdBoolErr;
}

// The record's name as the format documents it; empty for an unknown id.
std::u16string_view RecordName(int32_t id);

} // namespace zv::biff
