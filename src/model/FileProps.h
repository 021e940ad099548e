#pragma once
// The document properties of a workbook in the form the rest of the engine
// uses: the standard properties of an Open XML core part, the few of the
// extended part, and the custom properties. The Open XML loader fills them;
// for a binary workbook they are made from the OLE property sets on request.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/DocumentProperties.h"

namespace zv {

struct TCoreFileProps {
    std::u16string Category, ContentStatus, Author, LastSavedBy, Comments, Keywords, Revision, Subject, Title;
    // Times as the text of the part or of the property set.
    std::u16string Created, Modified, LastPrinted;
    std::u16string Version, Application;
    bool LastSavedBySet = false;
    bool UseStoredCreated = false;
    bool UseStoredModified = false;
    bool ApplicationSet = false;
};

struct TExtendedFileProps {
    std::u16string Manager, Company, Template;
};

struct TIdAndFmtId {
    std::u16string FmtId;
    int32_t Id = 0;
    bool operator<(const TIdAndFmtId& other) const
    {
        return Id != other.Id ? Id < other.Id : FmtId < other.FmtId;
    }
};

// Custom properties, indexed by (id, format id) and by name (case ignored).
class TCustomFileProps {
public:
    // An empty format id is the user-defined set's.
    void AddProperty(std::u16string name, std::u16string fmtId, std::u16string value, TCustomPropertyKind kind,
                     std::u16string linkTarget, int32_t id, std::u16string typeName = {});
    // An empty value removes every property of that name (case ignored);
    // any other replaces them with one property of the user-defined set.
    void SetProperty(const std::u16string& name, TCustomPropertyKind kind, int32_t id, const std::u16string& value);
    // Kind Other and empty texts when there is none.
    TDocumentCustomProperty GetProperty(const std::u16string& name) const;
    // By id, then by format id.
    std::vector<TDocumentCustomProperty> GetAllSorted() const;
    std::vector<std::u16string> GetNames() const;
    bool HasProperties() const { return !byId_.empty(); }

private:
    void ForgetSlot(const std::u16string& key, const TIdAndFmtId& slot);

    std::map<TIdAndFmtId, TDocumentCustomProperty> byId_;
    std::map<std::u16string, TDocumentCustomProperty> byName_;  // keyed upper case
    // Upper-case name -> every slot of byId_ holding a property of that name.
    std::map<std::u16string, std::set<TIdAndFmtId>> slotsByName_;
};

class TFileProps {
public:
    // Forgets the three holders (at the start of every load).
    void Clear();

    std::unique_ptr<TCoreFileProps> Core;
    std::unique_ptr<TExtendedFileProps> Extended;
    std::unique_ptr<TCustomFileProps> Custom;
};

} // namespace zv
