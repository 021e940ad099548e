// The theme part reader over one bare XML stream: every scheme, colour,
// fill and line read into a theme record, then the theme cloned and every
// colour and style asked for. Coded errors are the expected answer to a
// hostile file; anything else escapes and is reported.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxThemeReader.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        auto reader = zv::TOpenXmlReader::CreateFromXmlStream(stream, false);
        zv::TThemeRecord record;
        zv::ReadXlsxThemePart(*reader, record);
        const zv::ITheme copy = record.Theme->Clone();
        const zv::TThemeElements& elements = *copy->GetElements();
        for (int32_t i = 0; i < zv::ThemeColorCount; ++i)
            elements.GetColorScheme()->GetColor(i).ToColor(nullptr);
        const zv::TThemeFormatScheme& formats = *elements.GetFormatScheme();
        const zv::TDrawingColor red = zv::TDrawingColor::FromRgb(255, 0, 0);
        for (int32_t i = 0; i < formats.GetFillStyles().Count(); ++i)
            formats.GetFillStyles().GetStyledFill(i, red);
        for (int32_t i = 0; i < formats.GetLineStyles().Count(); ++i)
            formats.GetLineStyles().GetStyledFill(i, red);
        copy->IsDefault();
    } catch (const zv::EZuraVezException&) {
    }
    return 0;
}
