#pragma once
// What colour resolution needs of a workbook: its 56-entry palette and its
// theme colours. The workbook object implements it.
#include <cstdint>

namespace zv {

class TUIColor;
class TDrawingColor;

class IWorkbookColors {
public:
    virtual ~IWorkbookColors() = default;

    // Palette entry 1..56.
    virtual TUIColor GetPaletteColor(int32_t index) const = 0;
    // Theme colour by index for resolving a colour; must answer any index,
    // since files carry any (an unknown one gives the automatic colour).
    virtual TDrawingColor ResolveThemeColor(int32_t themeIndex) const = 0;
    // Nearest palette entry, 1..56.
    virtual int32_t FindNearestPaletteIndex(TUIColor color) const = 0;
    // Changes whenever a palette entry changes.
    virtual int32_t GetPaletteVersion() const = 0;
};

} // namespace zv
