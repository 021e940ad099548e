#include "formulas/FormulaBook.h"

#include "core/CellAddress.h"
#include "core/DefinedNameSyntax.h"
#include "core/StringComparer.h"
#include "core/ZuraVezException.h"
#include "core/ZvFormulaErrorValue.h"
#include "formulas/ParsedTokenList.h"
#include "formulas/ParsedTokens.h"
#include "formulas/TextHelpers.h"
#include "model/SheetDeletion.h"

#include <algorithm>
#include <atomic>
#include <functional>

namespace zv {

namespace {

std::atomic<int64_t> indexedNameEntries{0};
std::atomic<int64_t> indexedSheetEntries{0};
std::atomic<int64_t> externIndexReads{0};
std::atomic<int64_t> madeGlobalTextsTried{0};
std::atomic<int64_t> sheetEditVisits{0};

constexpr int32_t UnknownSheetBase = 1 << 24;

// Where the file's name starts after its folder.
size_t FileNameStart(std::u16string_view fileName)
{
    const size_t slash = fileName.find_last_of(u"\\/");
    return slash == std::u16string_view::npos ? 0 : slash + 1;
}

// "C:\dir\[Book.xls]" from "C:\dir\Book.xls": the folder, then the file
// name in brackets.
std::u16string BracketedBook(const std::u16string& fileName)
{
    const size_t split = FileNameStart(fileName);
    return fileName.substr(0, split) + u"[" + fileName.substr(split) + u"]";
}

// The name a slot stands for: the defined name an invented slot joined, or
// the slot itself.
const TFormulaBook::TName& JoinedName(const std::vector<TFormulaBook::TName>& names, int32_t index)
{
    const int32_t joined = names[static_cast<size_t>(index)].SameAs;
    return names[static_cast<size_t>(joined >= 0 ? joined : index)];
}

// Whether a name the text index found stands for text: a built-in name is
// its one-character code and matches only itself.
bool SpellsText(const TFormulaBook::TName& n, std::u16string_view text)
{
    return n.Text.size() != 1 || n.Text[0] >= BuiltInNameCount || n.Text == text;
}

// The most links the EXTERNSHEET table's 16-bit book index can reach.
constexpr int32_t MaxLinkNumber = 0xFFFF;

bool AllDigits(std::u16string_view s)
{
    if (s.empty() || s.size() > 6)
        return false;
    for (char16_t c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A name's text and scope token as one key: the token's digits first, so
// that no text can read as another scope.
std::u16string ScopedNameKey(std::u16string_view text, int64_t scope)
{
    std::u16string key;
    for (const char c : std::to_string(scope))
        key += static_cast<char16_t>(c);
    key += u'\x01';
    key += text;
    return key;
}

// Kinds of scope token, in its two low bits.
constexpr int64_t PlainScope = 0, SheetIdScope = 1, PastSheetsScope = 2;

int64_t ScopeTokenKind(int64_t token) { return token & 3; }
int64_t ScopeTokenValue(int64_t token) { return (token - ScopeTokenKind(token)) / 4; }

} // namespace

int64_t IndexedNameEntries() { return indexedNameEntries.load(); }
int64_t IndexedSheetEntries() { return indexedSheetEntries.load(); }
int64_t ExternIndexReads() { return externIndexReads.load(); }
int64_t MadeGlobalTextsTried() { return madeGlobalTextsTried.load(); }
int64_t SheetEditVisits() { return sheetEditVisits.load(); }

uint64_t TFormulaBook::NewStamp()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1) + 1;
}

TFormulaBook::TFormulaBook() : cache_(std::make_shared<TFunctionCache>()) {}
TFormulaBook::TFormulaBook(std::shared_ptr<TFunctionCache> cache) : cache_(std::move(cache)) {}
TFormulaBook::~TFormulaBook() = default;

int32_t TFormulaBook::AddName(std::u16string name, int32_t sheet)
{
    Changed();
    TName n;
    n.Text = std::move(name);
    n.Sheet = sheet;
    names_.push_back(std::move(n));
    const auto position = static_cast<int32_t>(names_.size()) - 1;
    if (listedValid_)
        listed_.push_back(position);
    return position;
}

void TFormulaBook::ReplaceName(int32_t index, TName name)
{
    ForgetNameReadings();
    TName& slot = names_.at(static_cast<size_t>(index));
    if (slot.Implicit != name.Implicit || slot.Deleted != name.Deleted)
        listedValid_ = false;
    nameIndex_.Retext(index, slot.Text, name.Text);
    const std::u16string oldText = std::move(slot.Text);
    slot = std::move(name);
    Rescope(index, oldText, slot);
    if (!slot.Implicit && !slot.Deleted)
        JoinInventedSlots(index);
}

void TFormulaBook::JoinInventedSlots(int32_t index)
{
    ForgetNameReadings();
    const TName& name = names_[static_cast<size_t>(index)];
    const std::vector<int32_t>* candidates = PositionsOfScopedText(name.Text, name.Sheet);
    for (size_t i = 0; candidates && i < candidates->size(); ++i) {
        TName& other = names_[static_cast<size_t>((*candidates)[i])];
        // A built-in name is its one-character code and matches only itself.
        const bool sameText = name.Text.size() != 1 || other.Text == name.Text;
        if ((*candidates)[i] != index && other.Implicit && !other.Deleted && other.SameAs < 0 &&
            other.Sheet == name.Sheet && sameText)
            other.SameAs = index;
    }
}

bool TFormulaBook::IsNameUsed(int32_t index, const std::vector<bool>& used) const
{
    // The usage scan already marks the name an invented slot joined.
    return index >= 0 && static_cast<size_t>(index) < used.size() && used[static_cast<size_t>(index)];
}

int32_t TFormulaBook::NameSlot(std::u16string_view text, int32_t sheet) const
{
    const std::vector<int32_t>* candidates = PositionsOfScopedText(text, sheet);
    for (size_t i = 0; candidates && i < candidates->size(); ++i) {
        const int32_t at = (*candidates)[i];
        const TName& n = names_[static_cast<size_t>(at)];
        if (!n.Deleted && n.SameAs < 0 && n.Sheet == sheet && SpellsText(n, text))
            return at;
    }
    return -1;
}

int32_t TFormulaBook::DefineName(TName name)
{
    name.Implicit = name.Deleted = false;
    const int32_t slot = NameSlot(name.Text, name.Sheet);
    if (slot >= 0) {
        ReplaceName(slot, std::move(name));
        return slot;
    }
    const int32_t added = AddName(name.Text, name.Sheet);
    ReplaceName(added, std::move(name));
    return added;
}

void TFormulaBook::MarkDeleted(int32_t index)
{
    Changed();
    TName& name = names_.at(static_cast<size_t>(index));
    DropReferencesOf(index);
    // The list of defined names follows without a rebuild: deleting names one
    // by one stays linear.
    if (listedValid_ && !name.Implicit && !name.Deleted) {
        const auto at = std::lower_bound(listed_.begin(), listed_.end(), index);
        if (at != listed_.end() && *at == index)
            listed_.erase(at);
        else
            listedValid_ = false;
    }
    if (name.Sheet == 0 && !name.Deleted)
        nextMadeGlobal_.clear();
    name.Deleted = true;
    name.Formula = std::make_shared<TParsedTokenList>();
    // Formula text that named this name may name another of its text now:
    // one of the same scope, or a workbook name a sheet's text falls back
    // to. Names of the text local to other sheets are not reached (so many
    // print areas deleted one by one cost no reading of every holder each).
    if (TNameReferences* kept = KeptNameReferences(); kept && (kept->HasHolderUses || kept->HasSheetUses))
        for (const int32_t scope : {name.Sheet, 0}) {
            const std::vector<int32_t>* sameText = PositionsOfScopedText(name.Text, scope);
            for (size_t i = 0; sameText && i < sameText->size() && (kept->HasHolderUses || kept->HasSheetUses); ++i) {
                const TName& other = names_[static_cast<size_t>((*sameText)[i])];
                if ((*sameText)[i] != index && !other.Deleted && !other.Implicit)
                    kept->HasHolderUses = kept->HasSheetUses = false;
            }
        }
}

bool TFormulaBook::DeleteName(int32_t index, const std::vector<bool>& used)
{
    if (IsNameUsed(index, used)) {
        ClearFormula(index);
        return false;
    }
    MarkDeleted(index);
    return true;
}

void TFormulaBook::ClearFormula(int32_t index)
{
    Changed();
    TName& name = names_.at(static_cast<size_t>(index));
    DropReferencesOf(index);
    name.Formula = std::make_shared<TParsedTokenList>();
}

void TFormulaBook::DropReferencesOf(int32_t index)
{
    if (!KeptNameReferences())
        return;
    std::vector<int32_t>& uses = nameRefs_->Of[static_cast<size_t>(index)];
    for (const int32_t named : uses)
        if (named >= 0 && static_cast<size_t>(named) < nameRefs_->Count.size())
            --nameRefs_->Count[static_cast<size_t>(named)];
    uses.clear();
}

bool TFormulaBook::TNameReferences::NamedByOthers(int32_t position) const
{
    if (position < 0 || static_cast<size_t>(position) >= Count.size())
        return false;
    int32_t own = 0;
    if (static_cast<size_t>(position) < Of.size())
        own = static_cast<int32_t>(std::count(Of[static_cast<size_t>(position)].begin(),
                                              Of[static_cast<size_t>(position)].end(), position));
    return Count[static_cast<size_t>(position)] > own;
}

std::vector<int32_t> TFormulaBook::NamesWithExternalRefs() const
{
    const auto external = [this](const TBaseParsedToken* token) {
        const int32_t externSheet = dynamic_cast<const TBaseRefToken*>(token) ? token->GetExternSheet() : -1;
        return externSheet >= 0 && externSheet < static_cast<int32_t>(externs_.size()) &&
               externs_[static_cast<size_t>(externSheet)].Book >= 0;
    };
    std::vector<int32_t> result;
    for (const int32_t position : Listed()) {
        const TParsedTokenList* formula = names_[static_cast<size_t>(position)].Formula.get();
        bool hasExternal = false;
        for (int32_t i = 0; formula && i < formula->Count() && !hasExternal; ++i)
            hasExternal = external(formula->GetToken(i));
        if (hasExternal)
            result.push_back(position);
    }
    return result;
}

int32_t TFormulaBook::DeleteUnusedNames(const std::vector<bool>& used)
{
    const std::vector<int32_t> listed = Listed();
    int32_t deleted = 0;
    for (auto at = listed.rbegin(); at != listed.rend(); ++at) {
        const size_t i = static_cast<size_t>(*at);
        const TName& name = names_[i];
        if (name.Formula && !name.Formula->IsEmpty())
            continue;
        deleted += DeleteName(*at, used) ? 1 : 0;
    }
    return deleted;
}

const std::vector<int32_t>* TFormulaBook::PositionsOfText(std::u16string_view text) const
{
    indexedNameEntries.fetch_add(static_cast<int64_t>(names_.size() - nameIndex_.Covered()));
    nameIndex_.CatchUp(names_.size(), [this](size_t i) -> std::u16string_view { return names_[i].Text; });
    return nameIndex_.Find(text);
}

int64_t TFormulaBook::ScopeToken(int32_t sheet) const
{
    const int32_t count = SheetCount();
    if (sheet >= 1 && sheet <= count)
        return static_cast<int64_t>(sheetIds_[static_cast<size_t>(sheet - 1)]) * 4 + SheetIdScope;
    if (sheet > count)
        return static_cast<int64_t>(sheet - count) * 4 + PastSheetsScope;
    return static_cast<int64_t>(sheet) * 4 + PlainScope;
}

void TFormulaBook::CatchUpScopes() const
{
    indexedNameEntries.fetch_add(static_cast<int64_t>(names_.size() - scopeOf_.size()));
    for (size_t i = scopeOf_.size(); i < names_.size(); ++i) {
        const int32_t sheet = names_[i].Sheet;
        const int64_t token = ScopeToken(sheet);
        scopeOf_.push_back(token);
        byScope_[token].push_back(static_cast<int32_t>(i));
        if (ScopeTokenKind(token) == PastSheetsScope)
            scopesPastSheets_.insert(static_cast<int32_t>(ScopeTokenValue(token)));
        else if (sheet < 0)
            scopesBeforeBook_.insert(sheet);
    }
    scopedNameIndex_.CatchUp(names_.size(), [this](size_t i) -> std::u16string {
        return ScopedNameKey(names_[i].Text, scopeOf_[i]);
    });
}

void TFormulaBook::Rescope(int32_t index, const std::u16string& oldText, const TName& now)
{
    // A name not covered yet is filed as it stands at the next look-up.
    if (index < 0 || static_cast<size_t>(index) >= scopeOf_.size())
        return;
    const int64_t before = scopeOf_[static_cast<size_t>(index)], after = ScopeToken(now.Sheet);
    scopedNameIndex_.Retext(index, ScopedNameKey(oldText, before), ScopedNameKey(now.Text, after));
    if (before == after)
        return;
    scopeOf_[static_cast<size_t>(index)] = after;
    if (const auto found = byScope_.find(before); found != byScope_.end()) {
        std::vector<int32_t>& list = found->second;
        if (const auto at = std::lower_bound(list.begin(), list.end(), index); at != list.end() && *at == index)
            list.erase(at);
    }
    std::vector<int32_t>& list = byScope_[after];
    list.insert(std::lower_bound(list.begin(), list.end(), index), index);
    if (ScopeTokenKind(after) == PastSheetsScope)
        scopesPastSheets_.insert(static_cast<int32_t>(ScopeTokenValue(after)));
    else if (now.Sheet < 0)
        scopesBeforeBook_.insert(now.Sheet);
}

std::vector<int32_t> TFormulaBook::NamesOfSheetsFrom(int32_t position) const
{
    std::vector<int32_t> result;
    const auto take = [&](int64_t token) {
        if (const auto found = byScope_.find(token); found != byScope_.end())
            result.insert(result.end(), found->second.begin(), found->second.end());
    };
    for (size_t k = static_cast<size_t>(std::max(position, 0)); k < sheetIds_.size(); ++k)
        take(static_cast<int64_t>(sheetIds_[k]) * 4 + SheetIdScope);
    for (const int32_t beyond : scopesPastSheets_)
        take(static_cast<int64_t>(beyond) * 4 + PastSheetsScope);
    sheetEditVisits.fetch_add(static_cast<int64_t>(result.size()));
    return result;
}

const std::vector<int32_t>* TFormulaBook::PositionsOfScopedText(std::u16string_view text, int32_t sheet) const
{
    CatchUpScopes();
    return scopedNameIndex_.Find(ScopedNameKey(text, ScopeToken(sheet)));
}

std::vector<int32_t> TFormulaBook::NamesOfScope(int32_t sheet) const
{
    CatchUpScopes();
    const auto found = byScope_.find(ScopeToken(sheet));
    return found == byScope_.end() ? std::vector<int32_t>() : found->second;
}

int32_t TFormulaBook::FirstDefinedNameOfScope(std::u16string_view text, int32_t sheet) const
{
    int32_t first = -1;
    const std::vector<int32_t>* candidates = PositionsOfScopedText(text, sheet);
    for (size_t i = 0; candidates && i < candidates->size(); ++i) {
        const int32_t at = (*candidates)[i];
        const TName& n = names_[static_cast<size_t>(at)];
        if (n.Sheet != sheet || !SpellsText(n, text))
            continue;
        if (const int32_t listed = ListedIndex(at); listed >= 0 && (first < 0 || listed < first))
            first = listed;
    }
    return first;
}

int32_t TFormulaBook::FirstWorkbookDefinedName(std::u16string_view text, int32_t sheetCount) const
{
    // Asked first: it brings the scopes seen up to date.
    int32_t first = FirstDefinedNameOfScope(text, 0);
    const auto consider = [&](int32_t sheet) {
        if (const int32_t at = FirstDefinedNameOfScope(text, sheet); at >= 0 && (first < 0 || at < first))
            first = at;
    };
    for (const int32_t sheet : scopesBeforeBook_)
        consider(sheet);
    const int32_t past = std::max(sheetCount, 0);
    // The book's own sheets past those asked about (the two counts agree
    // but for a caller that kept an older one).
    for (int32_t sheet = past + 1; sheet <= SheetCount(); ++sheet)
        consider(sheet);
    for (const int32_t beyond : scopesPastSheets_)
        if (SheetCount() + beyond > past)
            consider(SheetCount() + beyond);
    return first;
}

int32_t TFormulaBook::FirstDefinedNameWithText(std::u16string_view text) const
{
    // Positions ascend, and so do the listed indexes they give.
    const std::vector<int32_t>* candidates = PositionsOfText(text);
    for (size_t i = 0; candidates && i < candidates->size(); ++i) {
        const int32_t at = (*candidates)[i];
        if (!SpellsText(names_[static_cast<size_t>(at)], text))
            continue;
        if (const int32_t listed = ListedIndex(at); listed >= 0)
            return listed;
    }
    return -1;
}

std::vector<int32_t> TFormulaBook::DefinedNamesWithText(std::u16string_view text) const
{
    std::vector<int32_t> result;
    const std::vector<int32_t>* candidates = PositionsOfText(text);
    for (size_t i = 0; candidates && i < candidates->size(); ++i) {
        const int32_t at = (*candidates)[i];
        const TName& n = names_[static_cast<size_t>(at)];
        if (!SpellsText(n, text))
            continue;
        if (const int32_t listed = ListedIndex(at); listed >= 0)
            result.push_back(listed);
    }
    return result;
}

int32_t TFormulaBook::DefinedNameOfStored(int32_t position) const
{
    // An invented slot a defined name joined stands for that name.
    if (position >= 0 && position < static_cast<int32_t>(names_.size()))
        if (const int32_t joined = names_[static_cast<size_t>(position)].SameAs; joined >= 0)
            position = joined;
    return ListedIndex(position);
}

int32_t TFormulaBook::ListedIndex(int32_t position) const
{
    const std::vector<int32_t>& listed = Listed();
    const auto at = std::lower_bound(listed.begin(), listed.end(), position);
    return at != listed.end() && *at == position ? static_cast<int32_t>(at - listed.begin()) : -1;
}

bool TFormulaBook::ExternNameAt(int32_t externSheet, int32_t nameIndex, std::u16string& name, int32_t& sheet) const
{
    if (externSheet < 0 || externSheet >= static_cast<int32_t>(externs_.size()))
        return false;
    const int32_t book = externs_[static_cast<size_t>(externSheet)].Book;
    if (book < 0 || book >= static_cast<int32_t>(books_.size()))
        return false;
    const TBook& b = books_[static_cast<size_t>(book)];
    if (nameIndex < 0 || nameIndex >= static_cast<int32_t>(b.Names.size()))
        return false;
    const size_t at = static_cast<size_t>(nameIndex);
    name = b.Names[at];
    sheet = at < b.NameSheets.size() ? b.NameSheets[at] : 0;
    return true;
}

const std::vector<int32_t>& TFormulaBook::Listed() const
{
    if (!listedValid_) {
        indexedNameEntries.fetch_add(static_cast<int64_t>(names_.size()));
        listed_.clear();
        for (size_t i = 0; i < names_.size(); ++i)
            if (!names_[i].Implicit && !names_[i].Deleted)
                listed_.push_back(static_cast<int32_t>(i));
        listedValid_ = true;
    }
    return listed_;
}

int32_t TFormulaBook::DefinedNamePosition(int32_t index) const
{
    const std::vector<int32_t>& listed = Listed();
    const auto count = static_cast<int32_t>(listed.size());
    if (index < 0 || index >= count)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {index, u"Index", 0, count - 1});
    return listed[static_cast<size_t>(index)];
}

int32_t TFormulaBook::AddLink(TBook book)
{
    Changed();
    books_.push_back(std::move(book));
    return static_cast<int32_t>(books_.size());
}

TDefinedNameView TFormulaBook::DefinedNameAt(int32_t index) const
{
    static const TParsedTokenList empty;
    const TName& n = names_[static_cast<size_t>(DefinedNamePosition(index))];
    return {n.Text, n.Sheet - 1, n.Options, n.Comment, n.Formula ? n.Formula.get() : &empty, n.Texts};
}

int32_t TFormulaBook::ExternalLinkCount() const
{
    int32_t count = 0;
    for (const TBook& b : books_)
        count += b.AddIn ? 0 : 1;
    return count;
}

int32_t TFormulaBook::LinkBook(int32_t link) const
{
    int32_t left = link;
    for (size_t i = 0; i < books_.size(); ++i)
        if (!books_[i].AddIn && left-- == 0)
            return static_cast<int32_t>(i);
    RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {link, u"Index", 0, ExternalLinkCount() - 1});
}

void TFormulaBook::SetBookFileName(int32_t book, std::u16string fileName)
{
    ForgetNameReadings();
    books_.at(static_cast<size_t>(book)).FileName = std::move(fileName);
    bookByName_.Clear();
}

TExternalLinkView TFormulaBook::ExternalLinkAt(int32_t index) const
{
    const TBook& b = books_[static_cast<size_t>(LinkBook(index))];
    return {b.Kind, b.FileName, b.SheetNames, b.Names, b.Cells};
}

int32_t TFormulaBook::AddExternalBook(std::u16string fileName, std::vector<std::u16string> sheetNames)
{
    Changed();
    TBook b;
    b.FileName = std::move(fileName);
    b.SheetNames = std::move(sheetNames);
    books_.push_back(std::move(b));
    return static_cast<int32_t>(books_.size());
}

void TFormulaBook::AddTable(TTableDefinition table, int32_t sheetIndex)
{
    Changed();
    TTableEntry entry;
    entry.Table = std::move(table);
    if (sheetIndex >= 1 && sheetIndex <= SheetCount())
        entry.SheetId = sheetIds_[static_cast<size_t>(sheetIndex - 1)];
    else
        entry.Sheet = sheetIndex;
    tables_.push_back(std::move(entry));
    FileTable(static_cast<int32_t>(tables_.size()) - 1);
}

void TFormulaBook::FileTable(int32_t place)
{
    const TTableEntry& entry = tables_[static_cast<size_t>(place)];
    if (entry.SheetId >= 0)
        tablesOfSheet_[entry.SheetId].push_back(place);
    else
        tablesByNumber_.push_back(place);
}

void TFormulaBook::ReplaceTable(std::u16string_view name, TTableDefinition table)
{
    Changed();
    const int32_t at = TablePlace(name);
    if (at < 0)
        return;
    TTableDefinition& entry = tables_[static_cast<size_t>(at)].Table;
    const std::u16string before = entry.Name;
    entry = std::move(table);
    tableIndex_.Retext(at, before, entry.Name);
}

void TFormulaBook::RemoveTable(std::u16string_view name)
{
    Changed();
    // Every table of the name goes.
    for (int32_t at = TablePlace(name); at >= 0; at = TablePlace(name))
        RemoveTableAt(at);
    if (removedTables_ * 2 > tables_.size())
        DropRemovedTables();
}

// The index by name must cover the place.
void TFormulaBook::RemoveTableAt(int32_t place)
{
    TTableEntry& entry = tables_[static_cast<size_t>(place)];
    tableIndex_.Forget(place, entry.Table.Name);
    entry.Table = TTableDefinition();
    entry.SheetId = -1;
    entry.Sheet = RemovedTable;
    ++removedTables_;
}

void TFormulaBook::DropRemovedTables()
{
    std::erase_if(tables_, [](const TTableEntry& entry) { return entry.Removed(); });
    removedTables_ = 0;
    tableIndex_.Clear();
    tablesOfSheet_.clear();
    tablesByNumber_.clear();
    for (size_t i = 0; i < tables_.size(); ++i)
        FileTable(static_cast<int32_t>(i));
}

void TFormulaBook::CatchUpTables() const
{
    tableIndex_.CatchUp(tables_.size(), [this](size_t i) -> std::u16string_view { return tables_[i].Table.Name; });
}

int32_t TFormulaBook::TableSheet(const TTableEntry& entry) const
{
    if (entry.SheetId < 0)
        return entry.Sheet;
    FreshSheetPositions();
    return sheetAtId_[static_cast<size_t>(entry.SheetId)] + 1;
}

int32_t TFormulaBook::TablePlace(std::u16string_view name) const
{
    CatchUpTables();
    const std::vector<int32_t>* found = tableIndex_.Find(name);
    for (size_t i = 0; found && i < found->size(); ++i)
        if (!tables_[static_cast<size_t>((*found)[i])].Removed())
            return (*found)[i];
    return -1;
}

int32_t TFormulaBook::FindName(std::u16string_view name, int32_t sheetIndex) const
{
    int32_t global = -1, invented = -1;
    // The sheet's own names, then the workbook's: the names of the text on
    // other sheets are not walked.
    const std::vector<int32_t>* local = sheetIndex > 0 ? PositionsOfScopedText(name, sheetIndex) : nullptr;
    for (size_t k = 0; local && k < local->size(); ++k) {
        const int32_t i = (*local)[k];
        const TName& n = names_[static_cast<size_t>(i)];
        if (n.Deleted || n.SameAs >= 0 || !SpellsText(n, name))
            continue;
        if (!n.Implicit)
            return i;
        invented = i;
    }
    const std::vector<int32_t>* book = PositionsOfScopedText(name, 0);
    for (size_t k = 0; book && k < book->size() && global < 0; ++k) {
        const int32_t i = (*book)[k];
        const TName& n = names_[static_cast<size_t>(i)];
        if (!n.Deleted && n.SameAs < 0 && SpellsText(n, name))
            global = i;
    }
    // A word the parser invented for the sheet gives way to a workbook name
    // defined since.
    if (invented >= 0 && (global < 0 || names_[static_cast<size_t>(global)].Implicit))
        return invented;
    return global;
}

int32_t TFormulaBook::AddNameForFormula(std::u16string_view name, int32_t sheetIndex, int32_t)
{
    return AddImplicitName(name, sheetIndex > 0 ? sheetIndex : 0);
}

int32_t TFormulaBook::AddImplicitName(std::u16string_view text, int32_t sheet)
{
    // Not listed: appended without touching the list of defined names.
    const bool wasValid = listedValid_;
    listedValid_ = false;
    const int32_t index = AddName(std::u16string(text), sheet);
    names_[static_cast<size_t>(index)].Implicit = true;
    listedValid_ = wasValid;
    return index;
}

size_t TFormulaBook::TExternHash::operator()(const TExtern& e) const
{
    const std::hash<int64_t> h;
    return h((static_cast<int64_t>(e.Book) << 32) ^ static_cast<uint32_t>(e.First)) ^ (h(e.Last) * 31);
}

void TFormulaBook::FileExtern(int32_t at) const
{
    const auto [found, added] = externIndex_.try_emplace(externs_[static_cast<size_t>(at)], TExternSlots{at, {}});
    if (added)
        return;
    TExternSlots& slots = found->second;
    if (at < slots.First)
        std::swap(at, slots.First);
    slots.Others.insert(std::lower_bound(slots.Others.begin(), slots.Others.end(), at), at);
}

void TFormulaBook::UnfileExtern(const TExtern& key, int32_t at) const
{
    const auto found = externIndex_.find(key);
    if (found == externIndex_.end())
        return;
    TExternSlots& slots = found->second;
    if (slots.First == at) {
        if (slots.Others.empty()) {
            externIndex_.erase(found);
            return;
        }
        slots.First = slots.Others.front();
        slots.Others.erase(slots.Others.begin());
    } else if (const auto other = std::lower_bound(slots.Others.begin(), slots.Others.end(), at);
               other != slots.Others.end() && *other == at) {
        slots.Others.erase(other);
    }
}

void TFormulaBook::FreshExternIndex() const
{
    if (!externIndexStale_)
        return;
    // The first entry of equal ones stays the one found, as when read.
    externIndex_.clear();
    for (size_t i = 0; i < externs_.size(); ++i)
        FileExtern(static_cast<int32_t>(i));
    externIndexStale_ = false;
    ++externIndexReads;
}

void TFormulaBook::ExternsMoved(const std::vector<std::pair<int32_t, TExtern>>& moved)
{
    if (moved.empty() || externIndexStale_)
        return;
    // The entries that moved are filed under their new keys, unless most
    // moved: then the whole list is read at the next look-up.
    if (moved.size() * 2 > externs_.size()) {
        externIndexStale_ = true;
        return;
    }
    for (const auto& [at, before] : moved)
        UnfileExtern(before, at);
    for (const auto& [at, before] : moved)
        FileExtern(at);
}

void TFormulaBook::FileMovable(int32_t at)
{
    const TExtern& e = externs_[static_cast<size_t>(at)];
    const bool firstIn = e.First >= 0 && e.First < UnknownSheetBase;
    const bool lastIn = e.Last >= 0 && e.Last < UnknownSheetBase;
    // An entry of another book, or of no sheet of this one, stays as it is.
    if (e.Book >= 0 || (!firstIn && !lastIn))
        return;
    if (firstIn && lastIn && e.First <= e.Last && static_cast<size_t>(e.Last) < externsByLast_.size())
        externsByLast_[static_cast<size_t>(e.Last)].push_back(at);
    else
        oddExterns_.push_back(at);
}

void TFormulaBook::CatchUpMovable()
{
    // Sheets added at the end since have no entries filed yet.
    if (externsByLast_.size() < sheets_.size())
        externsByLast_.resize(sheets_.size());
    for (; movableCovered_ < externs_.size(); ++movableCovered_)
        FileMovable(static_cast<int32_t>(movableCovered_));
}

int32_t TFormulaBook::ExternFor(TExtern e)
{
    FreshExternIndex();
    if (const auto found = externIndex_.find(e); found != externIndex_.end())
        return found->second.First;
    Changed();
    externs_.push_back(e);
    FileExtern(static_cast<int32_t>(externs_.size()) - 1);
    return static_cast<int32_t>(externs_.size()) - 1;
}

int32_t TFormulaBook::AppendExternSheet(int32_t book, int32_t firstSheet, int32_t lastSheet)
{
    const TExtern e{book >= 0 && book < static_cast<int32_t>(books_.size()) ? book : -1, firstSheet, lastSheet};
    FreshExternIndex();
    Changed();
    externs_.push_back(e);
    FileExtern(static_cast<int32_t>(externs_.size()) - 1);
    return static_cast<int32_t>(externs_.size()) - 1;
}

int32_t TFormulaBook::FindExternSheet(int32_t book, int32_t firstSheet, int32_t lastSheet) const
{
    FreshExternIndex();
    const auto found = externIndex_.find(TExtern{book, firstSheet, lastSheet});
    return found == externIndex_.end() ? -1 : found->second.First;
}

TExternSheetView TFormulaBook::ExternSheetAt(int32_t index) const
{
    const TExtern& e = Entry(index);
    auto stored = [](int32_t sheet) {
        if (sheet == BookItself)
            return TExternSheetView::BookItself;
        return sheet < 0 || sheet >= UnknownSheetBase ? TExternSheetView::DeletedSheet : sheet;
    };
    TExternSheetView view;
    view.FirstSheet = stored(e.First);
    view.LastSheet = stored(e.Last);
    if (e.Book >= 0) {
        const TBook& b = books_[static_cast<size_t>(e.Book)];
        view.External = true;
        view.AddIn = b.AddIn;
        view.BookName = b.AddIn ? std::u16string() : b.FileName;
    }
    return view;
}

void TFormulaBook::RenameSheet(int32_t sheet, std::u16string name)
{
    Changed();
    if (sheet < 0 || sheet >= SheetCount())
        return;
    std::u16string& slot = sheets_[static_cast<size_t>(sheet)];
    // One entry of the index moves: renaming each of many sheets does not
    // index every name again.
    sheetIndex_.Retext(sheetIds_[static_cast<size_t>(sheet)], slot, name);
    slot = std::move(name);
}

void TFormulaBook::InsertSheets(int32_t position, const std::vector<std::u16string>& names)
{
    ForgetNameReadings();
    if (position < 0 || position > SheetCount() || names.empty())
        return;
    // Filed under the sheets as they stand: the tokens stay valid through
    // the insert.
    CatchUpScopes();
    const std::vector<int32_t> movedNames = NamesOfSheetsFrom(position);
    CatchUpMovable();
    const auto count = static_cast<int32_t>(names.size());
    sheets_.insert(sheets_.begin() + position, names.begin(), names.end());
    std::vector<int32_t> ids;
    for (int32_t i = 0; i < count; ++i)
        ids.push_back(NewSheetId(position + i));
    sheetIds_.insert(sheetIds_.begin() + position, ids.begin(), ids.end());
    sheetsStaleFrom_ = std::min(sheetsStaleFrom_, static_cast<size_t>(position));
    const auto shift = [position, count](int32_t& sheet) {
        if (sheet >= position && sheet < UnknownSheetBase)
            sheet += count;
    };
    // The entries of the sheets from the insert on move up with their lists;
    // the odd ones are filed again.
    std::vector<int32_t> visit = std::exchange(oddExterns_, {});
    const size_t odd = visit.size();
    for (size_t b = static_cast<size_t>(position); b < externsByLast_.size(); ++b)
        visit.insert(visit.end(), externsByLast_[b].begin(), externsByLast_[b].end());
    externsByLast_.insert(externsByLast_.begin() + position, static_cast<size_t>(count), {});
    sheetEditVisits.fetch_add(static_cast<int64_t>(visit.size()));
    std::vector<std::pair<int32_t, TExtern>> moved;
    for (size_t k = 0; k < visit.size(); ++k) {
        const int32_t i = visit[k];
        TExtern& e = externs_[static_cast<size_t>(i)];
        const TExtern before = e;
        shift(e.First);
        shift(e.Last);
        if (!(e == before))
            moved.emplace_back(i, before);
        if (k < odd)
            FileMovable(i);
    }
    ExternsMoved(moved);
    // Their scope tokens stay: a sheet's id, or how far past the last sheet.
    for (const int32_t i : movedNames)
        if (TName& name = names_[static_cast<size_t>(i)]; name.Sheet > position)  // 1-based scope
            name.Sheet += count;
    // Tables on the book's sheets stay with them; those kept by number
    // move as names do.
    sheetEditVisits.fetch_add(static_cast<int64_t>(tablesByNumber_.size()));
    for (const int32_t place : tablesByNumber_)
        if (TTableEntry& entry = tables_[static_cast<size_t>(place)]; !entry.Removed() && entry.Sheet > position)
            entry.Sheet += count;
}

void TFormulaBook::DeleteSheets(int32_t first, int32_t count, const std::vector<bool>* used)
{
    // What name formulas name stays (positions do not move, and deleted
    // names take their uses out); what holders use is read again, but the
    // uses by sheet, which the caller brings up to date (see
    // MakeGlobalNamesUnique for names made global).
    Changed();
    tablesNamed_.reset();
    if (nameRefs_) {
        nameRefs_->HasCellUses = false;
        nameRefs_->HasHolderUses = false;
    }
    if (count <= 0 || first < 0 || first >= SheetCount())
        return;
    count = std::min(count, SheetCount() - first);
    // Filed under the sheets as they stand: the names that stay keep their
    // tokens, those made global move to the workbook's.
    CatchUpScopes();
    // The names of the deleted sheets (in order, as the ones made global
    // take their texts in that order) and those of the sheets after them.
    std::vector<int32_t> ofDeleted;
    for (int32_t k = first; k < first + count; ++k) {
        const auto found = byScope_.find(static_cast<int64_t>(sheetIds_[static_cast<size_t>(k)]) * 4 + SheetIdScope);
        if (found != byScope_.end())
            ofDeleted.insert(ofDeleted.end(), found->second.begin(), found->second.end());
    }
    std::sort(ofDeleted.begin(), ofDeleted.end());
    sheetEditVisits.fetch_add(static_cast<int64_t>(ofDeleted.size()));
    const std::vector<int32_t> later = NamesOfSheetsFrom(first + count);
    CatchUpMovable();
    // The index of the sheet names forgets the deleted ones alone (those it
    // has not read yet are read first: an id is read in its turn).
    CatchUpSheetIndex();
    std::vector<int32_t> goneIds;
    for (int32_t k = first; k < first + count; ++k) {
        const int32_t id = sheetIds_[static_cast<size_t>(k)];
        goneIds.push_back(id);
        sheetIndex_.Forget(id, sheets_[static_cast<size_t>(k)]);
        sheetAtId_[static_cast<size_t>(id)] = -1;
    }
    sheets_.erase(sheets_.begin() + first, sheets_.begin() + first + count);
    sheetIds_.erase(sheetIds_.begin() + first, sheetIds_.begin() + first + count);
    sheetsStaleFrom_ = std::min(sheetsStaleFrom_, static_cast<size_t>(first));

    // The entries ending on a deleted sheet, and the odd ones, are filed
    // again; those of the later sheets move down with their lists.
    std::vector<int32_t> visit = std::exchange(oddExterns_, {});
    for (size_t b = static_cast<size_t>(first); b < static_cast<size_t>(first + count); ++b)
        visit.insert(visit.end(), externsByLast_[b].begin(), externsByLast_[b].end());
    const size_t refiled = visit.size();
    for (size_t b = static_cast<size_t>(first + count); b < externsByLast_.size(); ++b)
        visit.insert(visit.end(), externsByLast_[b].begin(), externsByLast_[b].end());
    externsByLast_.erase(externsByLast_.begin() + first, externsByLast_.begin() + first + count);
    sheetEditVisits.fetch_add(static_cast<int64_t>(visit.size()));
    std::vector<std::pair<int32_t, TExtern>> moved;
    for (size_t k = 0; k < visit.size(); ++k) {
        const int32_t i = visit[k];
        TExtern& e = externs_[static_cast<size_t>(i)];
        // Sheets the book lacks (named only in formulas) stay as they are.
        if (e.Book < 0 && e.First >= 0 && e.First < UnknownSheetBase && e.Last < UnknownSheetBase) {
            const TExtern before = e;
            if (!SheetSpanAfterDeletion(e.First, e.Last, first, count))
                e.First = e.Last = DeletedSheet;
            if (!(e == before))
                moved.emplace_back(i, before);
        }
        if (k < refiled)
            FileMovable(i);
    }
    ExternsMoved(moved);

    // A deleted sheet's name that goes was found by no text left (nothing
    // used it), so what each sheet's holders use stands through its
    // deletion: the deletion does not ask about other names of its text.
    const bool sheetUses = nameRefs_ && nameRefs_->HasSheetUses;
    if (nameRefs_)
        nameRefs_->HasSheetUses = false;
    for (const int32_t i : later)
        if (TName& name = names_[static_cast<size_t>(i)]; name.Sheet > first + count)
            name.Sheet -= count;
    std::vector<size_t> madeGlobal;
    for (const int32_t at : ofDeleted) {
        const auto i = static_cast<size_t>(at);
        TName& name = names_[i];
        if (name.Sheet <= first || name.Sheet > first + count)
            continue;
        if (used && !name.Deleted && !name.Implicit && !IsNameUsed(at, *used)) {
            MarkDeleted(at);
            // Its sheet is gone: it leaves for the workbook's scope rather
            // than come to name whichever sheet takes the number.
            const std::u16string text = name.Text;
            name.Sheet = 0;
            Rescope(at, text, name);
            continue;
        }
        name.Sheet = 0;
        madeGlobal.push_back(i);
    }
    if (nameRefs_)
        nameRefs_->HasSheetUses = sheetUses;
    // With no name made global, no text changes and the index by text and
    // the list of names (which deletions keep up to date) stand.
    if (!madeGlobal.empty())
        MakeGlobalNamesUnique(madeGlobal);

    // The deleted sheets' tables go; those kept by number move as the
    // sheet being read counts it.
    CatchUpTables();
    for (const int32_t id : goneIds) {
        const auto found = tablesOfSheet_.find(id);
        if (found == tablesOfSheet_.end())
            continue;
        sheetEditVisits.fetch_add(static_cast<int64_t>(found->second.size()));
        for (const int32_t place : found->second)
            if (tables_[static_cast<size_t>(place)].SheetId == id)
                RemoveTableAt(place);
        tablesOfSheet_.erase(found);
    }
    sheetEditVisits.fetch_add(static_cast<int64_t>(tablesByNumber_.size()));
    std::vector<int32_t> byNumber;
    for (const int32_t place : tablesByNumber_) {
        TTableEntry& entry = tables_[static_cast<size_t>(place)];
        if (entry.Removed())
            continue;
        if (entry.Sheet > first && entry.Sheet <= first + count) {
            RemoveTableAt(place);
            continue;
        }
        if (entry.Sheet > first + count)
            entry.Sheet -= count;
        byNumber.push_back(place);
    }
    tablesByNumber_ = std::move(byNumber);
    if (removedTables_ * 2 > tables_.size())
        DropRemovedTables();
}

// A name that became a workbook name while one of its text exists takes
// "ref?", a number, "_" and its text: the first such text no workbook name has.
void TFormulaBook::MakeGlobalNamesUnique(const std::vector<size_t>& madeGlobal)
{
    // What name formulas name stays: they name by position. What each
    // sheet's holders use stays too: a text that finds a name made global
    // now finds a workbook name, which no deletion asks about, and the texts
    // that named it through its sheet are read again by the caller when
    // they change. Readings by text and of the tables go.
    tablesNamed_.reset();
    ++nameChanges_;
    Changed();
    // The workbook's names through the scoped index: those made global join
    // it one by one, each after its text is settled, so that a name takes a
    // text neither the workbook's names nor those made global before it hold.
    // A name made global before holds its text whatever it is.
    CatchUpScopes();
    const int64_t book = ScopeToken(0);
    std::set<size_t> joined;
    auto isTaken = [&](std::u16string_view text) {
        const std::vector<int32_t>* found = scopedNameIndex_.Find(ScopedNameKey(text, book));
        for (size_t k = 0; found && k < found->size(); ++k) {
            const auto at = static_cast<size_t>((*found)[k]);
            if ((!names_[at].Deleted && !names_[at].Implicit) || joined.contains(at))
                return true;
        }
        return false;
    };
    for (size_t i : madeGlobal) {
        TName& name = names_[i];
        const std::u16string before = name.Text;
        if (isTaken(name.Text)) {
            // The lowest number free: those below the kept one are taken.
            int32_t& next = nextMadeGlobal_.try_emplace(FoldText(name.Text), 0).first->second;
            std::u16string renamed;
            for (int32_t n = next; renamed.empty() || isTaken(renamed); ++n) {
                renamed = u"ref?" + IntToText(n) + u"_" + name.Text;
                next = n + 1;
                ++madeGlobalTextsTried;
            }
            name.Text = std::move(renamed);
            nameIndex_.Retext(static_cast<int32_t>(i), before, name.Text);
        }
        Rescope(static_cast<int32_t>(i), before, name);
        joined.insert(i);
    }
}

void TFormulaBook::SetKeepSpellings(bool value)
{
    keepSpellings_ = value;
    unknownSheetIndex_.KeepSpellings(value);
    bookByName_.KeepSpellings(value);
    for (TBookIndex& index : bookIndexes_)
        index.Sheets.KeepSpellings(value);
}

void TFormulaBook::FreshSheetPositions() const
{
    for (size_t p = sheetsStaleFrom_; p < sheetIds_.size(); ++p)
        sheetAtId_[static_cast<size_t>(sheetIds_[p])] = static_cast<int32_t>(p);
    sheetsStaleFrom_ = sheetIds_.size();
}

void TFormulaBook::CatchUpSheetIndex()
{
    FreshSheetPositions();
    indexedSheetEntries.fetch_add(static_cast<int64_t>(sheetAtId_.size() - sheetIndex_.Covered()));
    // Every id not read yet is a sheet of the book.
    sheetIndex_.CatchUp(sheetAtId_.size(), [this](size_t id) -> std::u16string_view {
        return sheets_[static_cast<size_t>(sheetAtId_[id])];
    });
}

int32_t TFormulaBook::KnownSheet(std::u16string_view name)
{
    CatchUpSheetIndex();
    // The first position among the sheets of the name.
    const std::vector<int32_t>* ids = sheetIndex_.Find(name);
    int32_t first = -1;
    for (size_t i = 0; ids && i < ids->size(); ++i)
        if (const int32_t at = sheetAtId_[static_cast<size_t>((*ids)[i])]; at >= 0 && (first < 0 || at < first))
            first = at;
    return first;
}

int32_t TFormulaBook::OwnSheet(std::u16string_view name)
{
    if (const int32_t own = KnownSheet(name); own >= 0)
        return own;
    if (rejectUnknownSheets_)
        RaiseZuraVezError(ZvErr::SheetDoesNotExist, {std::u16string(name)});
    unknownSheetIndex_.CatchUp(unknownSheets_.size(),
                               [this](size_t i) -> std::u16string_view { return unknownSheets_[i]; });
    if (const int32_t unknown = FirstOf(unknownSheetIndex_, name); unknown >= 0)
        return UnknownSheetBase + unknown;
    unknownSheets_.emplace_back(name);
    return UnknownSheetBase + static_cast<int32_t>(unknownSheets_.size()) - 1;
}

TFormulaBook::TBookIndex& TFormulaBook::BookIndex(size_t book)
{
    while (bookIndexes_.size() < books_.size()) {
        bookIndexes_.emplace_back();
        bookIndexes_.back().Sheets.KeepSpellings(keepSpellings_);
    }
    TBookIndex& index = bookIndexes_[book];
    const TBook& b = books_[book];
    index.Sheets.CatchUp(b.SheetNames.size(), [&b](size_t i) -> std::u16string_view { return b.SheetNames[i]; });
    index.Names.CatchUp(b.Names.size(), [&b](size_t i) -> std::u16string_view { return b.Names[i]; });
    return index;
}

int32_t TFormulaBook::BookSheet(size_t book, std::u16string_view name)
{
    if (const int32_t found = FirstOf(BookIndex(book).Sheets, name); found >= 0)
        return found;
    NoteBookGrowth(book);
    std::vector<std::u16string>& sheets = books_[book].SheetNames;
    sheets.emplace_back(name);
    return static_cast<int32_t>(sheets.size()) - 1;
}

// -1 for the own book ("[0]"), else the index of the book.
bool TFormulaBook::IsOwnFileName(std::u16string_view bookPart) const
{
    if (ownFileName_.empty() || bookPart.empty())
        return false;
    const TZvIStringComparer& same = GetOrdinalIgnoreCaseComparer();
    const std::u16string_view name = std::u16string_view(ownFileName_).substr(FileNameStart(ownFileName_));
    return same.Equals(bookPart, ownFileName_) || same.Equals(bookPart, name);
}

int32_t TFormulaBook::BookByPrefix(std::u16string_view bookPart, bool fileLoad, bool booksByName)
{
    if (IsOwnFileName(bookPart))
        return -1;
    if (AllDigits(bookPart)) {
        int32_t n = 0;
        for (char16_t c : bookPart)
            n = n * 10 + (c - u'0');
        if (n == 0)
            return -1;
        if (n <= static_cast<int32_t>(books_.size()))
            return n - 1;
        if (fileLoad && !booksByName && fileLinksKnown_)
            return MissingBook;
        // Links the file did not list still get their place, as far as a
        // link number of the binary form reaches: a hostile "[999999]" must
        // not make a million empty books. A larger number is a file name.
        if (n <= MaxLinkNumber) {
            while (static_cast<int32_t>(books_.size()) < n)
                books_.push_back({});
            return n - 1;
        }
    }
    bookByName_.CatchUp(books_.size(), [this](size_t i) -> std::u16string_view { return books_[i].FileName; });
    if (const int32_t found = FirstOf(bookByName_, bookPart); found >= 0)
        return found;
    TBook b;
    b.FileName = std::u16string(bookPart);
    books_.push_back(std::move(b));
    return static_cast<int32_t>(books_.size()) - 1;
}

TFormulaBook::TExtern TFormulaBook::ParsePrefix(std::u16string_view prefix, bool fileLoad, bool booksByName,
                                                bool& valid)
{
    valid = true;
    int32_t book = -1;
    std::u16string_view sheets = prefix;
    // The book in brackets, after its folder in the display form
    // ("C:\dir\[Book.xls]Sheet1"); sheet names hold no brackets, a folder may.
    const size_t close = prefix.rfind(u']');
    if (close == std::u16string_view::npos && !prefix.empty() && prefix[0] == u'[') {
        valid = false;
        return {-1, NoSheet, NoSheet};
    }
    const size_t open = close == std::u16string_view::npos ? close : prefix.rfind(u'[', close);
    // A hostile file may give one of its sheets brackets: that sheet wins.
    if (open != std::u16string_view::npos && KnownSheet(prefix) < 0) {
        std::u16string bookPart(prefix.substr(0, open));
        bookPart += prefix.substr(open + 1, close - open - 1);
        book = BookByPrefix(bookPart, fileLoad, booksByName);
        if (book == MissingBook) {
            if (raiseOnMissingLinks_)
                RaiseXlsAdapterError(XlsErr::InvalidFile);
            return {-1, DeletedSheet, DeletedSheet};
        }
        sheets = prefix.substr(close + 1);
    }
    if (sheets.empty())
        return {book, book < 0 && prefix.empty() ? NoSheet : BookItself, book < 0 && prefix.empty() ? NoSheet : BookItself};
    const size_t colon = sheets.find(u':');
    const std::u16string_view first = sheets.substr(0, colon);
    const std::u16string_view last = colon == std::u16string_view::npos ? first : sheets.substr(colon + 1);
    // Typed in, a range is two sheets and ends at a sheet there is; a file's
    // formulas keep what they name by its text.
    if (!fileLoad && last.find(u':') != std::u16string_view::npos)
        RaiseZuraVezError(ZvErr::InvalidCell, {std::u16string(sheets)});
    if (book < 0) {
        if (!fileLoad && colon != std::u16string_view::npos && KnownSheet(last) < 0)
            RaiseZuraVezError(ZvErr::SheetDoesNotExist, {std::u16string(last)});
        return {book, OwnSheet(first), OwnSheet(last)};
    }
    const int32_t f = BookSheet(static_cast<size_t>(book), first);
    return {book, f, BookSheet(static_cast<size_t>(book), last)};
}

int32_t TFormulaBook::GetExternSheetForRange(std::u16string_view prefix, bool fileLoad, bool, bool booksByName)
{
    bool valid = false;
    const TExtern e = ParsePrefix(prefix, fileLoad, booksByName, valid);
    return valid ? ExternFor(e) : -1;
}

bool TFormulaBook::IsPlainBookName(std::u16string_view prefix)
{
    if (prefix.empty() || prefix.find_first_of(u"[]") != std::u16string_view::npos || KnownSheet(prefix) >= 0)
        return false;
    if (prefix.find_first_of(u"\\/") != std::u16string_view::npos || IsOwnFileName(prefix))
        return true;  // no sheet name holds a slash
    bookByName_.CatchUp(books_.size(), [this](size_t i) -> std::u16string_view { return books_[i].FileName; });
    return bookByName_.First(prefix) >= 0;
}

void TFormulaBook::GetExternSheetForPrefix(std::u16string_view prefix, bool fileLoad, bool, bool booksByName,
                                           int32_t& externSheet, int32_t& sheetIndex, bool& ownBook)
{
    bool valid = true;
    // A book's own name is written after the book's plain file name.
    const TExtern e = IsPlainBookName(prefix) ? TExtern{BookByPrefix(prefix, false, true), BookItself, BookItself}
                                              : ParsePrefix(prefix, fileLoad, booksByName, valid);
    externSheet = -1;
    sheetIndex = -1;
    ownBook = false;
    // A link the file lacks has no names to reach.
    if (!valid || e.First == DeletedSheet || e.First != e.Last)
        return;
    externSheet = ExternFor(e);
    if (e.Book < 0) {
        ownBook = true;
        sheetIndex = e.First >= 0 && e.First < SheetCount() ? e.First : -1;
    }
}

int32_t TFormulaBook::GetExternNameIndex(int32_t externSheet, std::u16string_view name)
{
    const TExtern& e = Entry(externSheet);
    if (e.Book < 0)
        return FindName(name, 0);
    // A name reached through one sheet is that sheet's name of the book;
    // through the book itself (or a range) the book's.
    const int32_t sheet = e.First >= 0 && e.First == e.Last ? e.First + 1 : 0;
    TBook& b = books_[static_cast<size_t>(e.Book)];
    b.NameSheets.resize(b.Names.size(), 0);
    if (const std::vector<int32_t>* found = BookIndex(static_cast<size_t>(e.Book)).Names.Find(name))
        for (const int32_t at : *found)
            if (b.NameSheets[static_cast<size_t>(at)] == sheet)
                return at;
    NoteBookGrowth(static_cast<size_t>(e.Book));
    b.Names.emplace_back(name);
    b.NameSheets.push_back(sheet);
    return static_cast<int32_t>(b.Names.size()) - 1;
}

void TFormulaBook::BeginParse()
{
    if (parseDepth_++ > 0)
        return;
    parseMark_ = {books_.size(), externs_.size(), names_.size(), unknownSheets_.size()};
    grownBooks_.clear();
}

void TFormulaBook::NoteBookGrowth(size_t book)
{
    if (parseDepth_ > 0 && book < parseMark_.Books)
        grownBooks_.try_emplace(book, books_[book].SheetNames.size(), books_[book].Names.size());
}

void TFormulaBook::EndParse(bool failed)
{
    if (--parseDepth_ > 0)
        return;
    // A parse may have added links, their sheets and names, and sheets the
    // book lacks.
    Changed();
    if (failed) {
        ForgetNameReadings();
        for (const auto& [book, sizes] : grownBooks_) {
            TBook& b = books_[book];
            b.SheetNames.resize(sizes.first);
            b.Names.resize(sizes.second);
            b.NameSheets.resize(std::min(b.NameSheets.size(), sizes.second));
        }
        if (!grownBooks_.empty() || books_.size() > parseMark_.Books) {
            books_.resize(parseMark_.Books);
            bookIndexes_.clear();
            bookByName_.Clear();
        }
        if (externs_.size() > parseMark_.Externs) {
            externs_.resize(parseMark_.Externs);
            externIndexStale_ = true;
            if (movableCovered_ > externs_.size()) {
                externsByLast_.clear();
                oddExterns_.clear();
                movableCovered_ = 0;
            }
        }
        if (names_.size() > parseMark_.Names) {
            names_.resize(parseMark_.Names);
            nextMadeGlobal_.clear();
            nameIndex_.Clear();
            ForgetScopes();
            listedValid_ = false;
        }
        if (unknownSheets_.size() > parseMark_.UnknownSheets) {
            unknownSheets_.resize(parseMark_.UnknownSheets);
            unknownSheetIndex_.Clear();
        }
    }
    grownBooks_.clear();
}

int32_t TFormulaBook::GetOwnBookExternSheet() { return ExternFor({-1, BookItself, BookItself}); }

int32_t TFormulaBook::GetNameIndexForFunction(std::u16string_view name, int32_t)
{
    const int32_t index = FindName(name, 0);
    if (index >= 0)
        return index;
    return AddImplicitName(name, 0);
}

void TFormulaBook::GetAddInFunctionRef(std::u16string_view name, int32_t& externSheet, int32_t& nameIndex)
{
    int32_t addIn = -1;
    for (size_t i = 0; i < books_.size() && addIn < 0; ++i)
        if (books_[i].AddIn)
            addIn = static_cast<int32_t>(i);
    if (addIn < 0) {
        TBook b;
        b.AddIn = true;
        b.Kind = TExternalLinkView::AddIn;
        books_.push_back(std::move(b));
        addIn = static_cast<int32_t>(books_.size()) - 1;
    }
    externSheet = ExternFor({addIn, BookItself, BookItself});
    nameIndex = GetExternNameIndex(externSheet, name);
}

const TTableDefinition* TFormulaBook::GetTable(std::u16string_view name) const
{
    const int32_t found = TablePlace(name);
    return found < 0 ? nullptr : &tables_[static_cast<size_t>(found)].Table;
}

int32_t TFormulaBook::GetTableSheetIndex(std::u16string_view name) const
{
    const int32_t found = TablePlace(name);
    return found < 0 ? -1 : TableSheet(tables_[static_cast<size_t>(found)]);
}

std::u16string TFormulaBook::GetTableNameAtCell(int32_t sheetIndex, int32_t row, int32_t col) const
{
    // The first of the sheet's tables and of those kept by number.
    int32_t first = -1;
    if (sheetIndex >= 1 && sheetIndex <= SheetCount()) {
        const int32_t id = sheetIds_[static_cast<size_t>(sheetIndex - 1)];
        if (const auto found = tablesOfSheet_.find(id); found != tablesOfSheet_.end())
            for (const int32_t place : found->second)
                if (const TTableEntry& e = tables_[static_cast<size_t>(place)];
                    e.SheetId == id && e.Table.Range.HasCell(row + 1, col + 1)) {
                    first = place;
                    break;
                }
    }
    for (const int32_t place : tablesByNumber_)
        if (const TTableEntry& e = tables_[static_cast<size_t>(place)]; (first < 0 || place < first) && !e.Removed() &&
                                                                        e.Sheet == sheetIndex &&
                                                                        e.Table.Range.HasCell(row + 1, col + 1)) {
            first = place;
            break;
        }
    return first < 0 ? std::u16string() : tables_[static_cast<size_t>(first)].Table.Name;
}

bool TFormulaBook::IsOwnBookExternSheet(int32_t externSheet) const
{
    return externSheet < 0 ||
           (externSheet < static_cast<int32_t>(externs_.size()) && externs_[static_cast<size_t>(externSheet)].Book < 0);
}

const TFormulaBook::TExtern& TFormulaBook::Entry(int32_t externSheet) const
{
    const int32_t count = static_cast<int32_t>(externs_.size());
    if (externSheet < 0 || externSheet >= count)
        RaiseXlsAdapterError(XlsErr::PropertyIndexOutOfRange, {externSheet, u"Sheet Reference", 0, count - 1});
    return externs_[static_cast<size_t>(externSheet)];
}

std::u16string TFormulaBook::SheetText(const TExtern& e, int32_t sheet) const
{
    if (e.Book >= 0) {
        const TBook& b = books_[static_cast<size_t>(e.Book)];
        return sheet >= 0 && sheet < static_cast<int32_t>(b.SheetNames.size()) ? b.SheetNames[static_cast<size_t>(sheet)]
                                                                               : ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
    }
    if (sheet >= UnknownSheetBase)
        return unknownSheets_[static_cast<size_t>(sheet - UnknownSheetBase)];
    return sheet >= 0 && sheet < SheetCount() ? sheets_[static_cast<size_t>(sheet)]
                                              : ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
}

std::u16string TFormulaBook::GetSheetPrefix(int32_t externSheet, bool storageForm) const
{
    const TExtern& e = Entry(externSheet);
    // A reference into a sheet of this workbook that was deleted.
    if (e.First == NoSheet)
        return {};
    if (e.First == DeletedSheet || e.Last == DeletedSheet)
        return ErrorCodeToString(TZvFormulaErrorValue::ErrRef);
    std::u16string sheets;
    if (e.First != BookItself) {
        sheets = SheetText(e, e.First);
        if (e.Last != e.First)
            sheets += u":" + SheetText(e, e.Last);
    }
    if (e.Book < 0)
        return sheets.empty() ? u"[0]!" : QuoteSheetRange(sheets) + u"!";
    const TBook& b = books_[static_cast<size_t>(e.Book)];
    if (b.AddIn)
        return {};
    // The display form names the book as the application does: its folder,
    // then the file name in brackets.
    std::u16string book;
    if (storageForm || b.FileName.empty()) {
        book = u"[" + IntToText(e.Book + 1) + u"]";
    } else {
        // The book itself is named by its path as it stands.
        book = sheets.empty() ? b.FileName : BracketedBook(b.FileName);
    }
    return TCellAddress::QuoteSheetName(book + sheets) + u"!";
}

bool TFormulaBook::IsDeletedExternSheet(int32_t externSheet) const
{
    const int32_t first = Entry(externSheet).First;
    return first == NoSheet || first == DeletedSheet;
}

std::u16string NameTextForFormula(std::u16string_view text)
{
    bool builtIn = false;
    if (IsValidRangeName(text, builtIn))
        return std::u16string(text);
    return TCellAddress::QuoteSheetName(text);
}

std::u16string TFormulaBook::GetNameText(int32_t index, bool storageForm) const
{
    CheckNameIndex(index, static_cast<int32_t>(names_.size()));
    const std::u16string& text = JoinedName(names_, index).Text;
    if (text.size() == 1 && text[0] < BuiltInNameCount)
    {
        const std::u16string written = InternalNameToBuiltIn(text);
        return storageForm || !written.starts_with(u"_xlnm.") ? written : written.substr(6);
    }
    return NameTextForFormula(text);
}

std::u16string TFormulaBook::GetNameXText(int32_t externSheet, int32_t nameIndex, bool storageForm) const
{
    const TExtern& e = Entry(externSheet);
    if (e.Book < 0) {
        const std::u16string text = GetNameText(nameIndex, storageForm);
        // A sheet the formula's text gave stays with the name it reached.
        if (e.First >= 0)
            return GetSheetPrefix(externSheet, storageForm) + text;
        // A name quoted without a prefix is the plain name: no "[0]".
        return OwnBookNameText(JoinedName(names_, nameIndex).Sheet, text, storageForm && e.First != NoSheet,
                               [this, &e](int32_t sheet) { return SheetText(e, sheet); });
    }
    const TBook& b = books_[static_cast<size_t>(e.Book)];
    CheckNameIndex(nameIndex, static_cast<int32_t>(b.Names.size()));
    const std::u16string& name = b.Names[static_cast<size_t>(nameIndex)];
    if (b.AddIn)
        return name;
    // A name is shown with its own sheet when it has one, else after the
    // book's plain file name, as the application shows it; the entry's
    // sheets are not the name's.
    const size_t at = static_cast<size_t>(nameIndex);
    const int32_t sheet = at < b.NameSheets.size() ? b.NameSheets[at] : 0;
    const std::u16string scope = sheet > 0 ? SheetText(e, sheet - 1) : std::u16string();
    std::u16string prefix;
    if (storageForm || b.FileName.empty()) {
        prefix = u"[" + IntToText(e.Book + 1) + u"]" + scope;
    } else if (scope.empty()) {
        prefix = b.FileName;
    } else {
        prefix = BracketedBook(b.FileName) + scope;
    }
    return TCellAddress::QuoteSheetName(prefix) + u"!" + name;
}

} // namespace zv
