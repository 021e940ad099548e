// The XML reader: every tag with its namespace and attributes, values and
// inner XML taken the ways the part loaders take them.
#include "FuzzSupport.h"

#include "containers/XmlReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the reader's chunk size and how values are taken,
    // so that buffer edges fall everywhere.
    const uint8_t mode = data[0];
    zv::TMemoryStream source(zvfuzz::Bytes(data + 1, size - 1));
    try {
        zv::TXmlReader xml(source, 16 + (mode & 0x3F) * 64);
        int tags = 0;
        while (xml.NextTag()) {
            ++tags;
            xml.NamespaceURI();
            for (int i = 0; i < xml.AttributeCount(); ++i)
                xml.Attribute(i);
            xml.GetAttribute(u"r");
            if (xml.IsEndTag() || xml.IsEmptyElement())
                continue;
            switch ((mode >> 6) + tags % 4) {
            case 1: xml.ReadValue(); break;
            case 2: {
                std::u16string text;
                xml.ReadText(text);
                break;
            }
            case 3: xml.ReadInnerXml(); break;
            case 5: xml.SkipElement(); break;
            default: break;
            }
        }
    } catch (const zvfuzz::ECoded&) {
    }
    return 0;
}
