// The document properties at the workbook interface: one set of ids over
// the property holders of an Open XML workbook and the property-set
// streams of a binary one.
#include <algorithm>
#include <iterator>

#include "containers/Ole2File.h"
#include "model/FileProps.h"
#include "platform/Stream.h"
#include "workbook/DocumentPropertySets.h"
#include "workbook/XlsFile.h"

namespace zv {

namespace {

// A standard property and the holder field that keeps it.
struct TStandardProperty {
    int32_t Id;
    // Each table row sets exactly one of the two pointers. Code below relies on that: where Core
    // is null, SetDocumentProperty takes Extended without testing it.
    std::u16string TCoreFileProps::*Core;
    std::u16string TExtendedFileProps::*Extended;
};

// In the order ids are listed.
constexpr TStandardProperty StandardProperties[] = {
    {65537, &TCoreFileProps::Category, nullptr},     {65562, &TCoreFileProps::ContentStatus, nullptr},
    {4, &TCoreFileProps::Author, nullptr},           {8, &TCoreFileProps::LastSavedBy, nullptr},
    {6, &TCoreFileProps::Comments, nullptr},         {5, &TCoreFileProps::Keywords, nullptr},
    {9, &TCoreFileProps::Revision, nullptr},         {65564, &TCoreFileProps::Version, nullptr},
    {3, &TCoreFileProps::Subject, nullptr},          {2, &TCoreFileProps::Title, nullptr},
    {12, &TCoreFileProps::Created, nullptr},         {13, &TCoreFileProps::Modified, nullptr},
    {11, &TCoreFileProps::LastPrinted, nullptr},     {18, &TCoreFileProps::Application, nullptr},
    {65549, nullptr, &TExtendedFileProps::Manager},  {65550, nullptr, &TExtendedFileProps::Company},
    {7, nullptr, &TExtendedFileProps::Template},
};

// This list only filters GetDocumentPropertyIds. SetDocumentProperty goes by StandardProperties
// instead, so it also stores ids that are absent here, such as 13 and 18.
constexpr int32_t SettableIds[] = {2, 3, 4, 5, 6, 7, 8, 12, 65537, 65549, 65550, 65562, 65564};

// Null for an id outside the table: a read then falls through to the property streams, and a write
// is dropped.
const TStandardProperty* FindStandard(int32_t id)
{
    for (const TStandardProperty& p : StandardProperties)
        if (p.Id == id)
            return &p;
    return nullptr;
}

bool IsSettable(int32_t id) { return std::find(std::begin(SettableIds), std::end(SettableIds), id) != std::end(SettableIds); }

// Two or more values count as present without being looked at. A single one counts unless its kind
// is Empty or it is a text of length zero, so a numeric zero is still a value.
bool HasValue(const TOleValAndType& values)
{
    if (values.Values.size() > 1)
        return true;
    if (values.Values.empty())
        return false;
    const TOleProperty& p = values.Values[0];
    return p.Kind != TOlePropertyKind::Empty && !(p.Kind == TOlePropertyKind::Text && p.Text.empty());
}

} // namespace

// With the pointer null, the next read builds the sets again from keptContainer_. This also ends
// the state ClearDocumentProperties leaves, where an empty set stands in for the container.
void TXlsFile::ClearPropertyCaches() { propertySets_.reset(); }

// Reads the binary streams only and never looks at the holders, which lets EnsurePropertyHolders
// use it to fill them. Though const, it builds propertySets_ on first use.
std::u16string TXlsFile::GetOlePropertyText(int32_t id) const
{
    if (id < 0 || keptContainer_.empty())
        return {};
    if (!propertySets_)
        propertySets_ = std::make_unique<TDocumentPropertySets>(keptContainer_);
    // SetOf picks the property set that the id belongs to and turns the id into the one used
    // inside that set.
    uint32_t idInSet = 0;
    const TOle2Properties* set = propertySets_->SetOf(id, idInSet);
    return set ? set->GetText(idInSet) : std::u16string();
}

// A holder that exists has the last word, even when its field is empty: with Core present and no
// title in it, id 2 gives an empty string and the streams are not asked. They answer only for a
// missing holder or a non-standard id.
std::u16string TXlsFile::GetDocumentProperty(int32_t id) const
{
    if (const TStandardProperty* p = FindStandard(id)) {
        if (p->Core && fileProps_->Core)
            return (*fileProps_->Core).*(p->Core);
        if (p->Extended && fileProps_->Extended)
            return (*fileProps_->Extended).*(p->Extended);
    }
    return GetOlePropertyText(id);
}

// The result has two shapes. Once a holder exists, only standard ids come back, in table order;
// before that, the ids are those found in the streams, in the order of the sets, standard or not.
std::vector<int32_t> TXlsFile::GetDocumentPropertyIds(bool settableOnly) const
{
    std::vector<int32_t> ids;
    if (fileProps_->Core || fileProps_->Extended) {
        // Asking through GetDocumentProperty matters when just one holder exists, as the fields of
        // the other are then still found in the streams.
        for (const TStandardProperty& p : StandardProperties)
            if ((!settableOnly || IsSettable(p.Id)) && !GetDocumentProperty(p.Id).empty())
                ids.push_back(p.Id);
        return ids;
    }
    if (keptContainer_.empty())
        return ids;
    if (!propertySets_)
        propertySets_ = std::make_unique<TDocumentPropertySets>(keptContainer_);
    // The base itself is passed as an id just to reach its set; idInSet is not used afterwards.
    for (int32_t base : {0, TDocumentPropertySets::DocumentSummaryBase}) {
        uint32_t idInSet = 0;
        const TOle2Properties* set = propertySets_->SetOf(base, idInSet);
        if (!set)
            continue;
        for (const auto& [id, values] : set->Properties()) {
            // Summed in 64 bits, so that a large id plus the base can be compared with INT32_MAX
            // before it is narrowed. The dictionary entry is skipped because it holds the names of
            // properties and is not one itself.
            const int64_t full = static_cast<int64_t>(id) + base;
            if (id == TOle2Properties::DictionaryId || full > INT32_MAX || !HasValue(values))
                continue;
            if (!settableOnly || IsSettable(static_cast<int32_t>(full)))
                ids.push_back(static_cast<int32_t>(full));
        }
    }
    return ids;
}

void TXlsFile::SetDocumentProperty(int32_t id, const std::u16string& value)
{
    CheckOpen();
    const TStandardProperty* p = FindStandard(id);
    if (!p)
        return;
    // The holders must be filled before the write. A Core holding only the new value would hide
    // the other stream properties, since GetDocumentProperty stops at an existing holder.
    TCoreFileProps& core = EnsurePropertyHolders();
    if (p->Core)
        core.*(p->Core) = value;
    else
        (*fileProps_->Extended).*(p->Extended) = value;
    // These four fields carry a flag saying that a value was set explicitly. It is raised even for
    // an empty value; setting id 12, for example, makes GetUseStoredCreationDate return true.
    switch (id) {
    case 8: core.LastSavedBySet = true; break;
    case 12: core.UseStoredCreated = true; break;
    case 13: core.UseStoredModified = true; break;
    case 18: core.ApplicationSet = true; break;
    default: break;
    }
}

// Moves the workbook from stream-backed to holder-backed properties. Both holders are filled as
// locals and attached at the end, so an exception while reading leaves fileProps_ as it was. An
// Extended that already exists is kept and the copy made here is dropped.
TCoreFileProps& TXlsFile::EnsurePropertyHolders()
{
    if (!fileProps_->Core) {
        auto core = std::make_unique<TCoreFileProps>();
        for (const TStandardProperty& s : StandardProperties)
            if (s.Core)
                (*core).*(s.Core) = GetOlePropertyText(s.Id);
        auto extended = std::make_unique<TExtendedFileProps>();
        for (const TStandardProperty& s : StandardProperties)
            if (s.Extended)
                (*extended).*(s.Extended) = GetOlePropertyText(s.Id);
        fileProps_->Core = std::move(core);
        if (!fileProps_->Extended)
            fileProps_->Extended = std::move(extended);
    }
    // Callers dereference Extended without a test, so it has to exist on return also when Core was
    // there before.
    if (!fileProps_->Extended)
        fileProps_->Extended = std::make_unique<TExtendedFileProps>();
    return *fileProps_->Core;
}

bool TXlsFile::GetUseStoredCreationDate() const { return fileProps_->Core && fileProps_->Core->UseStoredCreated; }
// Even passing false creates the holders, after which GetDocumentPropertyIds lists from them and
// no longer from the streams.
void TXlsFile::SetUseStoredCreationDate(bool value) { EnsurePropertyHolders().UseStoredCreated = value; }
bool TXlsFile::GetUseStoredModifiedDate() const { return fileProps_->Core && fileProps_->Core->UseStoredModified; }
void TXlsFile::SetUseStoredModifiedDate(bool value) { EnsurePropertyHolders().UseStoredModified = value; }

TDocumentCustomProperty TXlsFile::GetCustomProperty(const std::u16string& name)
{
    // Called for its side effect: it loads Custom from the binary streams, without which a lookup
    // by name before any listing would find nothing.
    GetCustomProperties();
    return fileProps_->Custom ? fileProps_->Custom->GetProperty(name) : TDocumentCustomProperty::CreateEmpty();
}

void TXlsFile::SetCustomProperty(const std::u16string& name, TCustomPropertyKind kind, int32_t id,
                                 const std::u16string& value)
{
    if (!fileProps_->Custom)
        fileProps_->Custom = std::make_unique<TCustomFileProps>();
    fileProps_->Custom->SetProperty(name, kind, id, value);
}

std::vector<TDocumentCustomProperty> TXlsFile::GetCustomProperties()
{
    if (!fileProps_->Custom && !keptContainer_.empty()) {
        if (!propertySets_)
            propertySets_ = std::make_unique<TDocumentPropertySets>(keptContainer_);
        const TOle2Properties* set = propertySets_->UserDefined();
        const TOleValAndType* names = set ? set->GetValues(TOle2Properties::DictionaryId) : nullptr;
        // The dictionary is itself an entry of the set, so at least two are needed for one named
        // property to exist.
        if (names && set->Properties().size() >= 2) {
            auto custom = std::make_unique<TCustomFileProps>();
            // Name and value are joined by id: a dictionary entry with NameId 2 and Text "Client"
            // takes its value from entry 2 of the set. Names without a value are skipped.
            for (const TOleProperty& name : names->Values) {
                const TOleValAndType* values = set->GetValues(name.NameId);
                if (!values || name.NameId == TOle2Properties::DictionaryId)
                    continue;
                std::u16string text;
                TCustomPropertyKind kind = TCustomPropertyKind::Other;
                OleValueToCustomProperty(*values, text, kind);
                // A value that keeps the kind Other has no custom-property form and is left out.
                if (kind != TCustomPropertyKind::Other)
                    custom->AddProperty(name.Text, {}, std::move(text), kind, {}, static_cast<int32_t>(name.NameId));
            }
            fileProps_->Custom = std::move(custom);
        }
    }
    return fileProps_->Custom ? fileProps_->Custom->GetAllSorted() : std::vector<TDocumentCustomProperty>();
}

std::vector<std::u16string> TXlsFile::GetCustomPropertyNames()
{
    std::vector<std::u16string> names;
    for (const TDocumentCustomProperty& p : GetCustomProperties())
        names.push_back(p.Name);
    return names;
}

void TXlsFile::ClearDocumentProperties()
{
    CheckOpen();
    fileProps_->Clear();
    // The kept compound file goes on without its property streams: a copy
    // of this object, or a save, must not find them again.
    if (!keptContainer_.empty()) {
        TMemoryStream stream(keptContainer_);
        // When the bytes do not open as a compound file, keptContainer_ stays unchanged.
        if (const std::unique_ptr<TOle2File> container = TOle2File::TryOpen(stream))
            keptContainer_ =
                container->CopyWithoutRootEntries({u"\u0005SummaryInformation", u"\u0005DocumentSummaryInformation"});
    }
    // Whatever the container still holds reads as absent until the next load.
    static const std::vector<uint8_t> noContainer;
    // An empty set rather than a null pointer: null would make the next read parse keptContainer_
    // again.
    propertySets_ = std::make_unique<TDocumentPropertySets>(noContainer);
}

} // namespace zv
