// The number-format renderer over a format text from a file: a value rendered
// as a number, as a date-time and as text through it, and the format also taken
// as the settings' date and time patterns that the locale-dependent built-in
// formats are made from. Byte 0 picks the options, bytes 1-8 are the value, the
// rest is the format, one character per byte (bytes from 0x80 up stand for
// surrogate halves, so that broken pairs are met too).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "core/ZuraVezException.h"
#include "formats/NumberFormat.h"
#include "platform/FormatSettings.h"

namespace {

std::u16string FormatText(const uint8_t* data, size_t size)
{
    std::u16string text;
    text.reserve(size);
    for (size_t i = 0; i < size; ++i) {
        const uint8_t b = data[i];
        text += b < 0x80 ? char16_t(b) : b < 0xC0 ? char16_t(0xD800 + (b - 0x80)) : char16_t(0xDC00 + (b - 0xC0));
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 9)
        return 0;
    const uint8_t options = data[0];
    double value;
    std::memcpy(&value, data + 1, sizeof value);
    const std::u16string format = FormatText(data + 9, size - 9);
    static const zv::TFormatSettings english = zv::TFormatSettings::EnUS();
    static const zv::TFormatSettings german = zv::TFormatSettings::FromLocale("de-DE");
    zv::TFormatSettings settings = (options & 2) ? german : english;
    if (options & 4) {
        settings.ShortDateFormat = format;
        settings.LongTimeFormat = format;
        settings.LongDateFormat = format;
    }
    zv::TScopedFormatSettings pin(settings);
    const bool dates1904 = (options & 1) != 0;
    try {
        zv::TNumberFormatResult result;
        zv::RenderNumber(value, format, dates1904, result);
        zv::RenderDateTime(value, format, dates1904, result);
        zv::RenderString(format, format, result);
        zv::RenderNumber(value, zv::GetBuiltInShortDateFormat(), dates1904, result);
        zv::RenderNumber(value, zv::GetBuiltInDateTimeFormat(), dates1904, result);
    } catch (const zv::EZuraVezException&) {
    }
    return 0;
}
