// The text body reader: the first element of a bare XML stream read as a
// drawing text body, then converted to a cell rich string through the
// built-in theme and back.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/ZuraVezException.h"
#include "openxml/OpenXmlReader.h"
#include "openxml/XlsxDrawingReader.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zv::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
    try {
        auto reader = zv::TOpenXmlReader::CreateFromXmlStream(stream, false);
        if (!reader->NextTag())
            return 0;
        std::u16string bodyPr, listStyle;
        const zv::TDrawingRichString text = zv::ReadTextBody(*reader, bodyPr, listStyle);
        static const zv::TThemeFontScheme fonts;
        zv::TDrawingTextContext context;
        context.Fonts = &fonts;
        const zv::TShapeFont major(2, zv::TDrawingColor::FromTheme(-1));
        const zv::TRichString rich = text.ToRichString(context, &major);
        zv::TDrawingRichString::CreateFromRichStringWithTemplate(text, rich, context).GetText();
    } catch (const zv::EZuraVezException&) {
    }
    return 0;
}
