// The 56-colour palette and the theme colours at the workbook interface.

#include "workbook/XlsFile.h"

#include "core/HslColor.h"
#include "core/LabColor.h"
#include "core/ZuraVezException.h"
#include "drawingmodel/theme/ThemeRecord.h"
#include "model/Workbook.h"
#include "model/WorkbookGlobals.h"

namespace zv {

namespace {

// Nearest entry among those `allowed` lets through; ties keep the lower
// index. 0 when none is allowed; `exact` tells a zero distance.
template <typename Allowed>
int32_t SearchNearest(const TXlsFile& file, const TLabColor& target, Allowed allowed, bool& exact)
{
    int32_t result = 0;
    double best = -1;
    exact = false;
    for (int32_t i = 1; i <= TXlsFile::PaletteColorCount(); ++i) {
        if (!allowed(i))
            continue;
        const double d = target.Distance(TLabColor::FromColor(file.GetPaletteColor(i)));
        if (best >= 0 && best <= d)
            continue;
        result = i;
        best = d;
        if (d == 0) {
            exact = true;
            break;
        }
    }
    return result;
}

constexpr int32_t ReservedUsedEntries = 3;

// The workbook's own theme record, made from a copy of the built-in theme
// the first time the workbook changes its theme.
TThemeRecord& OwnThemeRecord(TWorkbookGlobals& globals)
{
    auto record = std::dynamic_pointer_cast<TThemeRecord>(globals.ThemeData);
    if (!record) {
        // The built-in theme is shared by every workbook: change a copy.
        record = std::make_shared<TThemeRecord>();
        globals.ThemeData = record;
    }
    return *record;
}

} // namespace

int32_t TXlsFile::FindNearestPaletteIndex(TUIColor color) const
{
    bool exact = false;
    return SearchNearest(*this, TLabColor::FromColor(color), [](int32_t) { return true; }, exact);
}

int32_t TXlsFile::NearestColorIndex(TUIColor color, std::vector<bool>* used)
{
    const TLabColor target = TLabColor::FromColor(color);
    bool exact = false;
    const int32_t first = SearchNearest(*this, target, [](int32_t) { return true; }, exact);
    if (!used)
        return first;
    const int32_t size = static_cast<int32_t>(used->size());
    auto check = [&](int32_t index) {
        if (index >= size)
            RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"Used Colors", 0, size - 1});
    };
    if (exact) {
        check(first);
        (*used)[static_cast<size_t>(first)] = true;
        return first;
    }
    check(ReservedUsedEntries - 1);
    for (size_t i = 0; i < ReservedUsedEntries; ++i)
        (*used)[i] = true;
    const int32_t free = SearchNearest(
        *this, target, [&](int32_t i) { return i < size && !(*used)[static_cast<size_t>(i)]; }, exact);
    if (free == 0) {
        // Only now is the nearest entry marked: an array too short for it
        // matters only when no free entry could take the colour.
        check(first);
        (*used)[static_cast<size_t>(first)] = true;
        return first;
    }
    if (!exact)
        SetPaletteColor(free, color);
    (*used)[static_cast<size_t>(free)] = true;
    return free;
}

void TXlsFile::SetPaletteColor(int32_t index, TUIColor color)
{
    CheckLoaded();
    workbook_->Globals->SetColorPalette(index - 1, color);
}

bool TXlsFile::IsColorInPalette(TUIColor color) const
{
    return workbook_->Globals->PaletteContains(color);
}

int32_t TXlsFile::GetPaletteRecordCount() const
{
    const auto& palette = workbook_->Globals->Palette;
    return palette ? palette->GetWord(0) : 0;
}

void TXlsFile::SetThemeColor(int32_t themeIndex, const TDrawingColor& color)
{
    CheckLoaded();
    TThemeRecord& record = OwnThemeRecord(*workbook_->Globals);
    record.Theme->GetElements()->GetColorScheme()->SetColor(themeIndex, color);
    record.Changed();
}

// The theme of an object with no file is the built-in one; reading and
// replacing it needs no file (a load replaces it again).
int32_t TXlsFile::NearestThemeColor(TUIColor color, double& tint) const
{
    const THslColor target = THslColor::FromColor(color);
    const std::vector<TDrawingColor>& colors = GetTheme()->GetElements()->GetColorScheme()->GetColors();
    int32_t result = 0;
    double best = -1;
    tint = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(colors.size()); ++i) {
        // A scheme colour that is itself a theme colour resolves to nothing.
        if (colors[static_cast<size_t>(i)].GetColorType() == TDrawingColorType::Theme)
            continue;
        const THslColor candidate = THslColor::FromColor(colors[static_cast<size_t>(i)].ToColor(this));
        const double distance =
            HueSatDistance(candidate.Hue, candidate.Saturation, target.Hue, target.Saturation);
        const double candidateTint = TintFromLuminance(candidate.Luminance, target.Luminance);
        if (best >= 0 && (distance > best || (distance == best && std::fabs(candidateTint) >= std::fabs(tint))))
            continue;
        result = i;
        best = distance;
        tint = candidateTint;
        if (distance == 0 && candidateTint == 0)
            break;
    }
    return result;
}

void TXlsFile::SetThemeFont(int32_t scheme, const TThemeFont& font)
{
    if (scheme != 1 && scheme != 2)
        return;
    TThemeRecord& record = OwnThemeRecord(*workbook_->Globals);
    record.Changed();
    const IThemeFontScheme& fonts = record.Theme->GetElements()->GetFontScheme();
    if (scheme == 2)
        fonts->SetMajorFont(font.Clone());
    else
        fonts->SetMinorFont(font.Clone());
}

void TXlsFile::SetThemeOption(int32_t version)
{
    OwnThemeRecord(*workbook_->Globals).Theme->SetThemeVersion(version);
}

void TXlsFile::SetTheme(const ITheme& theme)
{
    TThemeRecord& record = OwnThemeRecord(*workbook_->Globals);
    record.Theme = theme ? theme->Clone() : NewTheme();
    // What was kept from the file's theme belongs to the theme replaced.
    record.Changed();
    for (auto& kept : record.Kept)
        kept.clear();
}

} // namespace zv
