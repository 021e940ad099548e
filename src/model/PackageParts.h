#pragma once
// What an Open XML package carries besides the workbook itself, kept so that
// nothing of the package is lost: custom XML items with their property
// parts, custom data properties, XML maps, the VBA project, the task panes
// and any other package-level part.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "containers/PackagePartsAndRelationships.h"
#include "core/ByteArray.h"
#include "core/LiveSlots.h"
#include "core/Guid.h"

namespace zv {

struct TCustomDataStorageProp {
    // For a custom XML item: the root element of its properties part.
    std::u16string XmlText;
    std::u16string PartName;
    // For a custom data properties item: a related customData part.
    std::vector<uint8_t> Bytes;
    std::u16string ContentType;
};

struct TCustomDataStorage {
    std::vector<uint8_t> Bytes;  // the item part as stored
    std::u16string PartName;
    std::vector<TCustomDataStorageProp> Properties;
};

using TCustomDataStorageList = std::vector<TCustomDataStorage>;

// The item number of a part named "/customXml/item<n>.xml" (n written
// without leading zeros); 0 for any other name.
int32_t CustomXmlItemNumber(std::u16string_view partName);

// The custom XML items of a package, in their order. Items are added and
// deleted one by one through the workbook, so neither may walk the list: a
// deletion marks its slot (the live slots find an item by its position),
// and a count of the names holding each item number keeps the lowest free
// number at hand.
class TCustomXmlItems {
public:
    size_t size() const { return slots_.LiveCount(); }
    bool empty() const { return slots_.LiveCount() == 0; }
    // position < size().
    const TCustomDataStorage& operator[](size_t position) const { return items_[slots_.Slot(position)]; }

    void push_back(TCustomDataStorage item);
    void clear();
    // position < size().
    void Erase(size_t position);

    // The lowest item number, from 1, that no item's part name holds.
    int32_t FreeItemNumber();

private:
    void NameAdded(int32_t number);
    void NameRemoved(int32_t number);

    std::vector<TCustomDataStorage> items_;
    TLiveSlots slots_;
    // Names per number, for the numbers 1..uses_.size() - 1; the free ones
    // among them in order. Larger numbers wait in farUses_ until the list
    // grows so far that they could be the lowest free one.
    std::vector<uint32_t> uses_;
    std::set<int32_t> free_;
    std::unordered_map<int32_t, uint32_t> farUses_;
};

// A custom XML item as the workbook interface hands it out.
struct TCustomXmlPart {
    TGuid ItemId;
    std::u16string Xml;
    std::vector<std::u16string> SchemaUris;
};

// The text of XML bytes in the encoding their byte-order signature or
// declaration names (UTF-8 when neither does); a signature stays in the text.
std::u16string DecodeXmlBytes(TByteSpan bytes);

struct TXmlMapSchema {
    std::u16string Id, SchemaRef, Namespace, SchemaLanguage;
    std::u16string Xml;  // the schema element itself
    bool operator==(const TXmlMapSchema&) const = default;
};

struct TXmlMapDataBinding {
    std::u16string BindingName;
    bool FileBinding = false;
    int64_t ConnectionId = 0;
    std::u16string FileBindingName;
    int32_t LoadMode = 0;
    std::u16string Xml;
    bool operator==(const TXmlMapDataBinding&) const = default;
};

struct TXmlMapMap {
    int64_t Id = 0;
    std::u16string Name, RootElement, SchemaId;
    bool ShowImportExportValidationErrors = false, AutoFit = false, Append = false, PreserveSortAFLayout = false,
         PreserveFormat = false;
    TXmlMapDataBinding DataBinding;
    bool operator==(const TXmlMapMap&) const = default;
};

struct TXmlMap {
    std::u16string SelectionNamespaces;
    std::vector<TXmlMapSchema> Schemas;
    std::vector<TXmlMapMap> Maps;
    bool IsEmpty() const { return SelectionNamespaces.empty() && Schemas.empty() && Maps.empty(); }
    bool operator==(const TXmlMap&) const = default;
};

using TKeptParts = std::vector<std::unique_ptr<TPartsAndRelationships>>;

struct TPackageExtras {
    TCustomXmlItems CustomXml;
    TCustomDataStorageList CustomDataProps;
    TXmlMap XmlMap;
    TKeptParts TaskPanes;
    TKeptParts OtherParts;
    std::vector<uint8_t> VbaProject;
};

} // namespace zv
