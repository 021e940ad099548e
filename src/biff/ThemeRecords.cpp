#include "biff/ThemeRecords.h"

#include "core/ByteReader.h"
#include "core/NumberConversions.h"
#include "core/ZuraVezErrorInfo.h"
#include "core/ZuraVezException.h"
#include "platform/Exception.h"

namespace zv {

namespace {

constexpr size_t kThemeFrtHeaderSize = 12;
constexpr size_t ThemeHeaderSize = 16;

} // namespace

std::shared_ptr<TThemeRecord> CreateThemeFromRecord(std::span<const TByteSpan> pieces,
                                                    const TThemePackageReader& readPackage)
{
    auto record = std::make_shared<TThemeRecord>();
    if (pieces.empty())
        return record;
    std::vector<uint8_t>& data = record->Data;
    data.assign(pieces[0].begin(), pieces[0].end());
    for (const TByteSpan& piece : pieces.subspan(1)) {
        // A continuation cut inside its own header leaves the package
        // unjoinable: it costs the theme alone, as a cut record does.
        if (piece.size() < kThemeFrtHeaderSize) {
            ReportInvalidValue(u"A continuation of the workbook's THEME record holds " +
                               IntToStr(static_cast<int64_t>(piece.size())) +
                               u" bytes, fewer than its header; the default theme takes its place.");
            return std::make_shared<TThemeRecord>();
        }
        data.insert(data.end(), piece.begin() + kThemeFrtHeaderSize, piece.end());
    }
    // A record cut inside its header costs the theme alone: the default one
    // stays, said.
    if (data.size() < ThemeHeaderSize) {
        ReportInvalidValue(u"The workbook's THEME record holds " + IntToStr(static_cast<int64_t>(data.size())) +
                           u" bytes, fewer than its header; the default theme takes its place.");
        return record;
    }
    {
        TByteReader reader(data);
        reader.Seek(12);
        record->Theme->SetThemeVersion(reader.ReadI32());
    }
    if (data.size() > ThemeHeaderSize && readPackage) {
        try {
            readPackage(std::span<const uint8_t>(data).subspan(ThemeHeaderSize), *record);
        } catch (const Exception& e) {
            // A theme package that does not read costs only the theme: the
            // workbook goes on with the default one, whose colours the cells
            // and drawings then resolve against. The damaged bytes are not
            // kept to be written back.
            auto fallback = std::make_shared<TThemeRecord>();
            fallback->Theme->SetThemeVersion(record->Theme->GetThemeVersion());
            ReportInvalidValue(u"The workbook's theme does not read (" + e.Message() +
                               u"); the default theme takes its place.");
            return fallback;
        }
    }
    return record;
}

} // namespace zv
