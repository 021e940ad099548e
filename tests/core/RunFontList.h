#pragma once
// A workbook's font list as rich-text runs see it, for tests: equal fonts
// are found, new ones appended.
#include <cstdint>
#include <vector>

#include "core/RichString.h"

namespace zv::test {

class TRunFontList final : public IRunFontSource {
public:
    std::vector<TZvFont> Fonts{TZvFont::CreateDefault()};

    TZvFont GetFont(int32_t index) const override
    {
        return index >= 0 && index < static_cast<int32_t>(Fonts.size()) ? Fonts[index] : Fonts[0];
    }
    int32_t AddFont(const TZvFont& font) override
    {
        for (size_t i = 0; i < Fonts.size(); ++i)
            if (Fonts[i].Equal(font))
                return static_cast<int32_t>(i);
        Fonts.push_back(font);
        return static_cast<int32_t>(Fonts.size() - 1);
    }
};

} // namespace zv::test
