#pragma once
// Custom document properties as they travel between the property holders,
// the workbook object and the loaders: one property as a value record and
// the order in which lists of them are given.
#include <cstdint>
#include <string>

#include "core/CoreExcelFile.h"

namespace zv {

// The user-defined property set, the format id of every custom property
// that names none.
inline constexpr char16_t UserDefinedPropertiesFmtId[] = u"{D5CDD505-2E9C-101B-9397-08002B2CF9AE}";

// The kinds of a custom property's value.
enum class TCustomPropertyKind : int32_t { Text = 0, Number = 1, Integer = 2, Boolean = 3, DateTime = 4, Other = 5 };

struct TDocumentCustomProperty {
    std::u16string Name;
    std::u16string FmtId;
    int32_t PropertyId = 0;
    std::u16string LinkTarget;
    // For kind Other: the value type as an Open XML writer spells it.
    std::u16string TypeName;
    TCustomPropertyKind Kind = TCustomPropertyKind::Other;
    // Numbers in invariant form, booleans "true"/"false", date-times as
    // 2024-01-31T12:00:00Z.
    std::u16string Value;

    static TDocumentCustomProperty Create(std::u16string name, std::u16string fmtId, int32_t id, std::u16string value,
                                          TCustomPropertyKind kind, std::u16string linkTarget);
    static TDocumentCustomProperty CreateWithTypeName(std::u16string name, std::u16string fmtId, int32_t id,
                                                      std::u16string value, TCustomPropertyKind kind,
                                                      std::u16string linkTarget, std::u16string typeName);
    // Kind Other, so that a lookup of a missing name is recognisable.
    static TDocumentCustomProperty CreateEmpty() { return {}; }
    // Every field zero or empty: unlike CreateEmpty, the kind becomes Text.
    void Clear();
};

using TPropertyId = int32_t;

// The document-properties object every workbook object owns; the properties
// themselves are read and set through the owner (its file properties and
// the property sets of its file).
class TDocumentProperties : public TZuraVezObject {
public:
    explicit TDocumentProperties(TCoreExcelFile* owner) : Owner(owner) {}
    TCoreExcelFile* Owner;
};

// By property id, then by format id (ordinal).
struct TDocumentCustomPropertyComparer {
    static int Compare(const TDocumentCustomProperty& a, const TDocumentCustomProperty& b);
    bool operator()(const TDocumentCustomProperty& a, const TDocumentCustomProperty& b) const
    {
        return Compare(a, b) < 0;
    }
};

// Whether a reference-style value selects R1C1 (style 1).
constexpr bool IsStyleOne(int32_t value) { return value == 1; }

} // namespace zv
