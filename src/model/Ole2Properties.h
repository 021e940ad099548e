#pragma once
// The document properties of a binary workbook: one section of an OLE
// property-set stream ("\005SummaryInformation" or
// "\005DocumentSummaryInformation") read into a dictionary from property id
// to typed values, texts decoded with the section's code page.
//
// The stream is hostile: every count and length is bounded by the bytes of
// its section, and a bad header, a missing section or a count that cannot
// fit raise XlsErr 67.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/ByteArray.h"
#include "core/DocumentProperties.h"

namespace zv {

class TOle2File;

enum class TOlePropertyKind : int32_t { Empty, Text, Integer, Float, DateTime, Boolean, Blob, Name };

// One value.
struct TOleProperty {
    std::u16string Text;  // the decoded text or dictionary name
    TBytes Raw;           // undecoded text bytes, or the bytes of a blob
    TOlePropertyKind Kind = TOlePropertyKind::Empty;
    int64_t Integer = 0;
    double Number = 0;    // floats, and date-times as day serials
    bool Boolean = false;
    bool Undecoded = false;
    bool Wide = false;    // Raw is UTF-16
    bool IsName = false;
    uint32_t NameId = 0;  // for a dictionary name: the property it names

    // Texts as they are, integers in decimal, floats in invariant form,
    // date-times as 2024-01-31T12:00:00Z, booleans TRUE/FALSE; empty for
    // empties, blobs and undecoded texts.
    std::u16string ToText() const;
};

// A property as stored: its variant type (-1 for the dictionary) and its
// values (one, or one per element of a vector).
struct TOleValAndType {
    int32_t VariantType = 0;
    std::vector<TOleProperty> Values;
};

class TOle2Properties {
public:
    static constexpr uint32_t DictionaryId = 0;
    static constexpr uint32_t CodePageId = 1;
    static constexpr int32_t DictionaryType = -1;

    // The selected stream of file, read whole and parsed by LoadFromBytes.
    void Load(TOle2File& file, bool skipPartLists, int32_t sectionIndex);
    // Empties the dictionary and reads section sectionIndex of stream; a
    // section the stream does not have leaves it empty. skipPartLists skips
    // the heading pairs and titles of parts (ids 12 and 13) of the document
    // summary set.
    void LoadFromBytes(TByteSpan stream, bool skipPartLists, int32_t sectionIndex);

    // nullptr when the id is absent.
    const TOleValAndType* GetValues(uint32_t id) const;
    // The texts of the values joined with ";"; empty when absent.
    std::u16string GetText(uint32_t id) const;
    const std::map<uint32_t, TOleValAndType>& Properties() const { return properties_; }
    int32_t SectionCount() const { return sectionCount_; }

private:
    std::map<uint32_t, TOleValAndType> properties_;
    int32_t sectionCount_ = 0;
};

// A property of the user-defined set as a custom property: its value as text
// and its kind, chosen by the stored variant type.
void OleValueToCustomProperty(const TOleValAndType& value, std::u16string& text, TCustomPropertyKind& kind);

} // namespace zv
