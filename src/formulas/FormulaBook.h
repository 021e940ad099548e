#pragma once
// What formula text refers to in a workbook read from text: its sheets, its
// defined names, the external books ("[1]Sheet1") and their names, the
// EXTERNSHEET entries made for them, and its tables. Serves the parser and
// the tokens-to-text printer alike, so a parsed formula prints back.
#include <climits>
#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "formulas/ChartLinkPlace.h"
#include "formulas/FoldedTextIndex.h"
#include "formulas/FormulaParser.h"
#include "formulas/FormulaToText.h"
#include "formulas/FunctionCache.h"
#include "formulas/WorkbookNames.h"

namespace zv {

// Names (process-wide, since start) the books walked to index their
// names: by text, by text and scope, and the list of defined names. Tests
// read it to show that adding and finding names, and changing the sheets
// beside them, costs no walk over every name.
int64_t IndexedNameEntries();
// "ref?" texts (process-wide, since start) tried for names made workbook
// names beside one of their text: tests read it to show that many such
// names of one text do not try every number each.
int64_t MadeGlobalTextsTried();
// Sheet names (process-wide, since start) the books indexed: tests read it
// to show that a run of sheet edits makes no book of every sheet per edit.
int64_t IndexedSheetEntries();
// Times (process-wide, since start) a book hashed all its extern-sheet
// entries again: tests read it to show that sheets added at the end of the
// book leave the entries' index standing.
int64_t ExternIndexReads();
// Names and extern-sheet entries (process-wide, since start) the books
// looked at to move them with sheets inserted or deleted: tests read it to
// show that an edit at the end of the book moves no name of the others.
int64_t SheetEditVisits();

class TFormulaBook final : public IFormulaParserWorkbook, public IFormulaGlobals, public IWorkbookNames {
public:
    TFormulaBook();
    // Token lists made elsewhere that this book takes over point into cache.
    explicit TFormulaBook(std::shared_ptr<TFunctionCache> cache);
    // Sheets of an extern-sheet entry besides the 0-based ones.
    static constexpr int32_t BookItself = -2, NoSheet = -1;
    // A sheet of this workbook that was deleted: references to it read #REF!.
    static constexpr int32_t DeletedSheet = -3;
    ~TFormulaBook() override;

    // A mark of the book as it stands, unique over the process: it moves at
    // every change of the names, sheets, links, extern entries and tables,
    // and no two books share one, so what is read of a book may be kept
    // under its address and mark while both stand.
    uint64_t Stamp() const { return stamp_; }

    void AddSheet(std::u16string name)
    {
        Changed();
        sheets_.push_back(std::move(name));
        sheetIds_.push_back(NewSheetId(SheetCount() - 1));
        // A scope past the sheets is one nearer their end now.
        if (!scopesPastSheets_.empty())
            ForgetScopes();
    }
    // A sheet (0-based) of this workbook took a new name; formulas show it.
    void RenameSheet(int32_t sheet, std::u16string name);
    // Sheets inserted at the position (0-based): the extern sheets, names
    // and tables of the sheets from there on move up with them.
    void InsertSheets(int32_t position, const std::vector<std::u16string>& names);
    // Sheets first..first+count-1 (0-based) went: references to them read
    // #REF! (a 3-D range losing one end keeps the sheets left), later sheets
    // move down, names local to them become workbook names (renamed when a
    // workbook name has their text) and their tables go. With used (by
    // stored position), the local names of those sheets that no formula
    // left uses are deleted instead.
    void DeleteSheets(int32_t first, int32_t count, const std::vector<bool>* used = nullptr);
    int32_t SheetCount() const { return static_cast<int32_t>(sheets_.size()); }
    // sheet: 1-based, 0 for the workbook. The 0-based index. Appended, the
    // name keeps the lists of the book valid: loading thousands of names
    // never renumbers them.
    int32_t AddName(std::u16string name, int32_t sheet);
    // An external book, numbered from 1 in order of adding.
    int32_t AddExternalBook(std::u16string fileName, std::vector<std::u16string> sheetNames);
    void AddTable(TTableDefinition table, int32_t sheetIndex);
    // The table of that name (case ignored) takes the definition, or goes;
    // nothing happens when no table has the name.
    void ReplaceTable(std::u16string_view name, TTableDefinition table);
    void RemoveTable(std::u16string_view name);
    // An extern-sheet entry as a file stores it, duplicates kept; book -1 is
    // this workbook, else a 0-based index into Books(). Its index.
    int32_t AppendExternSheet(int32_t book, int32_t firstSheet, int32_t lastSheet);
    // The entry of exactly those sheets, or -1.
    int32_t FindExternSheet(int32_t book, int32_t firstSheet, int32_t lastSheet) const;
    // The entry of those sheets of this workbook (0-based), found or added.
    int32_t LocalExternSheet(int32_t firstSheet, int32_t lastSheet) { return ExternFor({-1, firstSheet, lastSheet}); }

    struct TName {
        std::u16string Text;  // built-in names as their one-character code
        int32_t Sheet = 0;
        uint32_t Options = 0;
        std::u16string Comment;
        TNameExtraTexts Texts;
        // Set once the name formulas are read; nil reads as an empty list.
        std::shared_ptr<TParsedTokenList> Formula;
        // Added by the parser for a word that named nothing: no name of the
        // file, left out of the defined names.
        bool Implicit = false;
        // Deleted through the workbook object: formulas keep naming it by
        // its position, lookups and the defined names leave it out.
        bool Deleted = false;
        // An invented slot whose word a defined name was renamed to: the
        // formulas naming it show and use that name (a position); lookups
        // leave the slot out.
        int32_t SameAs = -1;
    };
    struct TBook {
        std::u16string FileName;
        std::vector<std::u16string> SheetNames;
        std::vector<std::u16string> Names;
        bool AddIn = false;
        TExternalLinkView::TKind Kind = TExternalLinkView::Workbook;
        std::vector<int32_t> NameSheets;  // 1-based sheet of each name, 0 for the book
        TExternalCells Cells;
    };
    const std::vector<TName>& Names() const { return names_; }
    // Its text and scope stay: lookups index the names as they were added.
    // The caller may change the formula: the kept name references go.
    TName& NameAt(int32_t index)
    {
        ForgetNameReadings();
        return names_.at(static_cast<size_t>(index));
    }
    const std::vector<TBook>& Books() const { return books_; }
    // An external link of any kind, numbered from 1 in order of adding.
    int32_t AddLink(TBook book);
    // The position in Books() of the index-th (0-based) external link, add-in
    // books left out; outside them: XlsErr 31.
    int32_t LinkBook(int32_t link) const;
    // A linked book's new file name; its sheets, names and cells stay.
    void SetBookFileName(int32_t book, std::u16string fileName);

    // Replaces a name (0-based) in its place. A defined name that takes
    // the text and scope of a slot the parser invented joins that slot's
    // formulas (see TName::SameAs).
    void ReplaceName(int32_t index, TName name);
    // A definition takes the slot of its text and scope: a name defined
    // before, one deleted while formulas still use it, or the one the
    // parser added for a word that named nothing, so every formula naming
    // it reaches the definition. Appended when there is none; its position.
    int32_t DefineName(TName name);
    // The listed names (positions, ascending) whose formula has a 3D
    // reference through an extern sheet of another book (external names
    // are no such reference).
    std::vector<int32_t> NamesWithExternalRefs() const;
    // Every deletion of a name (0-based) passes here. A name that used
    // flags (by stored position) keeps its slot without a definition, so
    // the formulas naming it reach the next definition of its text; any
    // other leaves the list (see TName::Deleted). True when it left.
    bool DeleteName(int32_t index, const std::vector<bool>& used);
    // A name (0-based) that formulas still use stays in its place without a
    // definition: defining its text again reaches them.
    void ClearFormula(int32_t index);
    // The position of the index-th defined name; outside them: XlsErr 31.
    int32_t DefinedNamePosition(int32_t index) const;

    // What the formula of each listed name names (stored positions, once
    // per use), and how many uses of each position those formulas hold. The
    // usage scan reads it once and the book keeps it across deletions of
    // names, which take their uses out; any other change of the names drops
    // it. Deleting names one by one then reads each name formula once.
    struct TNameReferences {
        std::vector<std::vector<int32_t>> Of;  // by stored position of the naming name
        std::vector<int32_t> Count;            // by stored position of the named name
        // The names the formulas of cells use (by stored position, joined
        // slots marked too), read when the count of cell formula changes
        // stood at CellsAt. Deleting names changes no cell; any other change
        // of the names drops the whole.
        std::vector<bool> CellUses;
        uint64_t CellsAt = 0;
        bool HasCellUses = false;
        // The same for every other holder (validations, conditional formats,
        // tables, objects, chart links, pivot sources), read when the count
        // of formula holder changes stood at HoldersAt. Those holding text
        // find a name by its text: a deletion that leaves another listed
        // name of the same text drops them.
        std::vector<bool> HolderUses;
        uint64_t HoldersAt = 0;
        bool HasHolderUses = false;
        // What the holders of each sheet use (cells and the others, as
        // above; by the sheet's address while it lives), and how often each
        // stored position is used over all sheets, read when the two counts
        // stood at SheetUsesCellsAt and SheetUsesHoldersAt. A deletion of
        // sheets that leaves the names' texts finding what they found takes
        // the freed sheets' uses out and keeps the rest, so that deleting
        // sheets one by one reads each sheet's holders once. Only the names
        // local to sheets being deleted are asked about: uses of workbook
        // names may stay counted after a text lost them.
        std::unordered_map<const void*, std::vector<int32_t>> SheetUses;
        std::vector<int32_t> SheetUseCount;
        uint64_t SheetUsesCellsAt = 0, SheetUsesHoldersAt = 0;
        bool HasSheetUses = false;
        // The sheet prefixes (folded) of text words that named no sheet when
        // read, with the sheets whose texts spell them: a sheet given such a
        // name later makes those texts find its names. Sheets gone may stay
        // listed; only those SheetUses holds are asked.
        using TSheetsSpelling = std::unordered_map<std::u16string, std::vector<const void*>>;
        TSheetsSpelling SheetsSpellingUnknown;
        // Whether a name formula other than that of position uses position.
        bool NamedByOthers(int32_t position) const;
    };
    const TNameReferences* KeptNameReferences() const
    {
        return nameRefs_ && nameRefs_->Of.size() == names_.size() ? nameRefs_.get() : nullptr;
    }
    TNameReferences* KeptNameReferences()
    {
        return nameRefs_ && nameRefs_->Of.size() == names_.size() ? nameRefs_.get() : nullptr;
    }
    void KeepNameReferences(TNameReferences references)
    {
        nameRefs_ = std::make_unique<TNameReferences>(std::move(references));
    }
    // Taken out (nil when none matches the names) around an edit whose
    // changes of the names the caller follows itself, and put back once they
    // match the names again.
    std::unique_ptr<TNameReferences> TakeNameReferences()
    {
        return KeptNameReferences() ? std::move(nameRefs_) : nullptr;
    }
    void PutNameReferences(std::unique_ptr<TNameReferences> references) { nameRefs_ = std::move(references); }
    // The formulas of names, cells, tables' columns and charts that name
    // each table (by its name upper-cased), read when the counts of cell and
    // holder formula changes stood at CellsAt and HoldersAt: a renamed table
    // rewrites only its own. Any change of the names drops it.
    struct TTablesNamed {
        struct THolders {
            std::vector<int32_t> Names;  // stored positions
            // Of cells and tables' columns; they live while the counts stand.
            std::vector<const TParsedTokenList*> Formulas;
            std::vector<TChartLinkPlace> Charts;
        };
        std::unordered_map<std::u16string, THolders> Tables;
        uint64_t CellsAt = 0, HoldersAt = 0;
        size_t NameCount = 0;
    };
    const TTablesNamed* KeptTablesNamed() const
    {
        return tablesNamed_ && tablesNamed_->NameCount == names_.size() ? tablesNamed_.get() : nullptr;
    }
    TTablesNamed* KeptTablesNamed()
    {
        return tablesNamed_ && tablesNamed_->NameCount == names_.size() ? tablesNamed_.get() : nullptr;
    }
    // Moves whenever the formulas of the names may have changed otherwise
    // than by deletion or by names being appended: what is read from them
    // may be kept while it and the count of names stand still.
    uint64_t NameChanges() const { return nameChanges_; }
    void KeepTablesNamed(TTablesNamed named) { tablesNamed_ = std::make_unique<TTablesNamed>(std::move(named)); }

    // IWorkbookNames
    // The names the file defines and those added since, without the names
    // the parser added for words that named nothing and the deleted ones.
    int32_t DefinedNameCount() const override { return static_cast<int32_t>(Listed().size()); }
    TDefinedNameView DefinedNameAt(int32_t index) const override;
    int32_t ExternalLinkCount() const override;
    TExternalLinkView ExternalLinkAt(int32_t index) const override;
    int32_t ExternSheetCount() const override { return static_cast<int32_t>(externs_.size()); }
    TExternSheetView ExternSheetAt(int32_t index) const override;
    int32_t StoredNamePosition(int32_t index) const override { return DefinedNamePosition(index); }
    int32_t DefinedNameOfStored(int32_t position) const override;
    bool ExternNameAt(int32_t externSheet, int32_t nameIndex, std::u16string& name, int32_t& sheet) const override;
    // Deletes, last to first, every listed name that used does not flag (by
    // stored position) and whose formula is empty; answers how many.
    int32_t DeleteUnusedNames(const std::vector<bool>& used);
    // Through the index of the names by text: the listed names of that
    // stored text, ignoring case (a built-in name as its code matches only
    // its code).
    std::vector<int32_t> DefinedNamesWithText(std::u16string_view text) const override;
    // The first defined name (0-based, as DefinedNamesWithText lists them)
    // of the text local to the sheet (1-based); -1 when none. Costs the
    // names of that text and scope alone.
    int32_t FirstDefinedNameOfScope(std::u16string_view text, int32_t sheet) const;
    // The same for the names that show as the workbook's: scope 0, or a
    // sheet outside 1..sheetCount. Costs the names of the text in those
    // scopes alone.
    int32_t FirstWorkbookDefinedName(std::u16string_view text, int32_t sheetCount) const;
    // The first defined name of the text in any scope; -1 when none.
    int32_t FirstDefinedNameWithText(std::u16string_view text) const;
    // Stored positions (ascending) of the names of the scope (1-based sheet,
    // 0 the workbook), deleted and invented ones among them: the names of
    // one sheet cost no walk over the others.
    std::vector<int32_t> NamesOfScope(int32_t sheet) const;

    // IFormulaParserWorkbook
    TFunctionCache& GetFunctionCache() override { return *cache_; }
    // Token lists of the book point into it: records keep it alive.
    const std::shared_ptr<TFunctionCache>& SharedCache() const { return cache_; }
    int32_t FindName(std::u16string_view name, int32_t sheetIndex) const override;
    int32_t AddNameForFormula(std::u16string_view name, int32_t sheetIndex, int32_t options) override;
    int32_t GetExternSheetForRange(std::u16string_view prefix, bool fileLoad, bool macroSheet,
                                   bool booksByName) override;
    void GetExternSheetForPrefix(std::u16string_view prefix, bool fileLoad, bool macroSheet, bool booksByName,
                                 int32_t& externSheet, int32_t& sheetIndex, bool& ownBook) override;
    int32_t GetExternNameIndex(int32_t externSheet, std::u16string_view name) override;
    int32_t GetOwnBookExternSheet() override;
    int32_t GetNameIndexForFunction(std::u16string_view name, int32_t flag) override;
    void GetAddInFunctionRef(std::u16string_view name, int32_t& externSheet, int32_t& nameIndex) override;
    const TTableDefinition* GetTable(std::u16string_view name) const override;
    std::u16string GetTableNameAtCell(int32_t sheetIndex, int32_t row, int32_t col) const override;
    int32_t GetTableSheetIndex(std::u16string_view name) const override;
    bool IsOwnBookExternSheet(int32_t externSheet) const override;
    void BeginParse() override;
    void EndParse(bool failed) override;

    // The workbook object's functions (may be nil), for the parser and the
    // text of stored calls.
    void SetUserFunctions(const TCustomFormulaList* functions) { userFunctions_ = functions; }
    const TCustomFormulaList* UserFunctions() const override { return userFunctions_; }
    // As the workbook's error actions ask; off by default.
    void SetRaiseOnLongStrings(bool value) { raiseOnLongStrings_ = value; }
    bool GetRaiseOnLongStrings() const override { return raiseOnLongStrings_; }
    // The workbook object's settings for formulas entered as text: their
    // notation (1 R1C1) and whether unknown names and functions are taken.
    void SetReferenceStyle(int32_t value) { referenceStyle_ = value; }
    int32_t GetReferenceStyle() const override { return referenceStyle_; }
    void SetAcceptUnknownIdentifiers(bool value) { acceptUnknownIdentifiers_ = value; }
    bool GetAcceptUnknownIdentifiers() const override { return acceptUnknownIdentifiers_; }
    // The workbook's own file: a book prefix naming it (the whole path or
    // the file's name) is this workbook, as [0] is.
    void SetOwnFileName(std::u16string fileName) { ownFileName_ = std::move(fileName); }
    // While on, a sheet this workbook lacks and a linked book's file and
    // sheet names are told apart by their spelling, case too: texts read
    // through the book write back each reference as it was spelled (texts
    // kept as written, read and written again when one of their references
    // changes). Set before the first reading.
    void SetKeepSpellings(bool value);
    // While on, a prefix naming a sheet this workbook lacks raises ZvErr 9
    // (a stored name must not point at a sheet that is not there); off, the
    // sheet is remembered by its text.
    void SetRejectUnknownSheets(bool value) { rejectUnknownSheets_ = value; }
    // Every link of the file being read is in the list: a file's formula
    // naming one past it reads #REF!, or raises XlsErr 4 with raise set.
    void SetFileLinksKnown(bool raise)
    {
        fileLinksKnown_ = true;
        raiseOnMissingLinks_ = raise;
    }
    bool GetRaiseOnMissingLinks() const { return raiseOnMissingLinks_; }

    // IFormulaGlobals
    std::u16string GetSheetPrefix(int32_t externSheet, bool storageForm) const override;
    bool IsDeletedExternSheet(int32_t externSheet) const override;
    std::u16string GetNameText(int32_t index, bool storageForm) const override;
    std::u16string GetNameXText(int32_t externSheet, int32_t nameIndex, bool storageForm) const override;

private:
    struct TExtern {
        int32_t Book;  // -1 own book, else index into books_
        int32_t First, Last;  // 0-based sheets; -2 the book itself, -1 none (#REF!)
        friend bool operator==(const TExtern&, const TExtern&) = default;
    };
    struct TExternHash {
        size_t operator()(const TExtern& e) const;
    };
    // The sheet and name texts of one linked book by folded text.
    struct TBookIndex {
        TFoldedTextIndex Sheets, Names;
    };
    TBookIndex& BookIndex(size_t book);
    int32_t ExternFor(TExtern e);
    void MakeGlobalNamesUnique(const std::vector<size_t>& madeGlobal);
    void MarkDeleted(int32_t index);
    void JoinInventedSlots(int32_t index);
    // Whether used (a usage scan's, joined slots folded) flags the name.
    bool IsNameUsed(int32_t index, const std::vector<bool>& used) const;
    int32_t AddImplicitName(std::u16string_view text, int32_t sheet);
    // The slot of exactly that text and scope, implicit ones too; -1.
    int32_t NameSlot(std::u16string_view text, int32_t sheet) const;
    // Positions of the names of that text (deleted ones too); nil for none.
    const std::vector<int32_t>* PositionsOfText(std::u16string_view text) const;
    // Positions of the names of that text and scope (deleted ones too).
    const std::vector<int32_t>* PositionsOfScopedText(std::u16string_view text, int32_t sheet) const;
    // For a change of the names' scopes in place.
    void ForgetScopes()
    {
        scopedNameIndex_.Clear();
        scopeOf_.clear();
        byScope_.clear();
        scopesBeforeBook_.clear();
        scopesPastSheets_.clear();
    }
    // A scope (1-based sheet, 0 the workbook) as the scoped index files it:
    // a sheet of the book by its id, a scope past the sheets by how far past
    // the last it is, any other by its number. Inserts and deletions of
    // sheets leave the token of every name that stays where it was.
    int64_t ScopeToken(int32_t sheet) const;
    // Indexes the names appended since the last look-up under their scopes.
    void CatchUpScopes() const;
    // The names (positions) whose scope is a sheet at or after position
    // (0-based) or past the sheets: those a sheet edit there moves. The
    // scopes must be caught up.
    std::vector<int32_t> NamesOfSheetsFrom(int32_t position) const;
    // The name at index changed its scope or text: its entries move.
    void Rescope(int32_t index, const std::u16string& oldText, const TName& now);
    // A sheet of this book by its name (0-based), or -1.
    int32_t KnownSheet(std::u16string_view name);
    int32_t OwnSheet(std::u16string_view name);
    int32_t BookSheet(size_t book, std::u16string_view name);
    // The book a bracketed prefix names, found or added; -1 this workbook. A
    // number is a place in the list of links. While a file whose links are
    // all known is read, a number past the list in its cell, name and table
    // formulas is MissingBook. Elsewhere (typed text, and the engine's own
    // texts read by a book without the links) the link gets its place.
    static constexpr int32_t MissingBook = -2;
    int32_t BookByPrefix(std::u16string_view bookPart, bool fileLoad, bool booksByName);
    TExtern ParsePrefix(std::u16string_view prefix, bool fileLoad, bool booksByName, bool& valid);
    // Whether a name's prefix is a book's file name without brackets, as the
    // printer writes a name of a whole book ("C:\dir\Book.xls"), and no sheet.
    bool IsPlainBookName(std::u16string_view prefix);
    std::u16string SheetText(const TExtern& e, int32_t sheet) const;
    const TExtern& Entry(int32_t externSheet) const;

    // Before the names and tables: their tokens point into it.
    std::shared_ptr<TFunctionCache> cache_;
    // A deque: sheets deleted or inserted at the front, one after another,
    // move no other name.
    std::deque<std::u16string> sheets_;
    std::vector<std::u16string> unknownSheets_;  // sheets named in formulas that the book lacks
    const std::vector<int32_t>& Listed() const;
    // The defined name at exactly that stored position, or -1.
    int32_t ListedIndex(int32_t position) const;

    std::vector<TName> names_;
    // Positions of the defined names; rebuilt after a change of the list.
    mutable std::vector<int32_t> listed_;
    mutable bool listedValid_ = false;
    std::unique_ptr<TNameReferences> nameRefs_;
    std::unique_ptr<TTablesNamed> tablesNamed_;
    uint64_t stamp_ = NewStamp();
    static uint64_t NewStamp();
    void Changed() { stamp_ = NewStamp(); }
    void ForgetNameReadings()
    {
        Changed();
        nameRefs_.reset();
        tablesNamed_.reset();
        ++nameChanges_;
        // A workbook name may have been renamed or deleted: a lower number
        // may be free again.
        nextMadeGlobal_.clear();
    }
    // By folded text, the number after which the "ref?" texts of names made
    // global are all taken, while no workbook name was renamed or deleted
    // since: a run of such names of one text does not try every number again.
    std::unordered_map<std::u16string, int32_t> nextMadeGlobal_;
    uint64_t nameChanges_ = 0;
    // A name's formula is gone: its uses leave the kept references.
    void DropReferencesOf(int32_t index);
    std::vector<TBook> books_;
    std::vector<TExtern> externs_;
    // Tables in order of adding. One that goes leaves a hole (sheet
    // RemovedTable), so the places the index by name holds stay and
    // removing tables one by one costs no walk; the holes leave together
    // once they are half the list.
    // A table on a sheet of the book knows the sheet by its id, which sheets
    // going in or out leave standing; one given a number the book has no
    // sheet for keeps the number (1-based) and moves with the edits as it.
    static constexpr int32_t RemovedTable = INT32_MIN;
    struct TTableEntry {
        TTableDefinition Table;
        int32_t SheetId = -1;
        int32_t Sheet = 0;  // when SheetId is -1
        bool Removed() const { return SheetId < 0 && Sheet == RemovedTable; }
    };
    std::vector<TTableEntry> tables_;
    size_t removedTables_ = 0;
    // The places of the tables of each sheet id (holes among them), in
    // order, and of those kept by number.
    std::unordered_map<int32_t, std::vector<int32_t>> tablesOfSheet_;
    std::vector<int32_t> tablesByNumber_;
    // The first table of that name (case ignored) still there, or -1.
    int32_t TablePlace(std::u16string_view name) const;
    void CatchUpTables() const;
    int32_t TableSheet(const TTableEntry& entry) const;
    void FileTable(int32_t place);
    void RemoveTableAt(int32_t place);
    void DropRemovedTables();
    const TCustomFormulaList* userFunctions_ = nullptr;
    bool rejectUnknownSheets_ = false;
    bool keepSpellings_ = false;
    // The position of a text in an index: by its spelling while spellings
    // are kept, else the first of its text ignoring case.
    int32_t FirstOf(const TFoldedTextIndex& index, std::u16string_view text) const
    {
        return keepSpellings_ ? index.Spelled(text) : index.First(text);
    }
    bool fileLinksKnown_ = false;
    bool raiseOnMissingLinks_ = false;
    bool raiseOnLongStrings_ = false;
    int32_t referenceStyle_ = 0;
    bool acceptUnknownIdentifiers_ = false;
    std::u16string ownFileName_;
    bool IsOwnFileName(std::u16string_view bookPart) const;
    // Lookups by text: a hostile package may hold thousands of names, sheets
    // or tables and refer to them a million times.
    mutable TFoldedTextIndex nameIndex_;
    // The names by text and scope together: many sheets each holding a
    // name of one text (a print area, a filter) cost no walk over the
    // others when a name of a sheet is looked up or defined.
    // Its keys hold scope tokens (ScopeToken), so that sheets going in or
    // out leave it standing: copying or deleting sheets one by one beside
    // many local names indexes each name once.
    mutable TFoldedTextIndex scopedNameIndex_;
    // The token each name covered was filed under, and the names of each token.
    mutable std::vector<int64_t> scopeOf_;
    mutable std::unordered_map<int64_t, std::vector<int32_t>> byScope_;
    // The scopes below the workbook's, and how far past the last sheet the
    // others outside the sheets are, of the names covered (perhaps more): a
    // workbook look-up asks only the scopes outside the book's sheets.
    mutable std::set<int32_t> scopesBeforeBook_, scopesPastSheets_;
    mutable TFoldedTextIndex tableIndex_;
    TFoldedTextIndex sheetIndex_, unknownSheetIndex_, bookByName_;
    // sheetIndex_ holds the sheets by ids that stay through inserts and
    // deletions of others (given in order, never again): a deletion forgets
    // its sheets' entries and an insert adds its own, where renumbering
    // positions would walk every entry. The position of each id (-1 gone)
    // is written again from sheetsStaleFrom_ on at the next look-up.
    std::vector<int32_t> sheetIds_;
    mutable std::vector<int32_t> sheetAtId_;
    mutable size_t sheetsStaleFrom_ = 0;
    int32_t NewSheetId(int32_t position)
    {
        sheetAtId_.push_back(position);
        return static_cast<int32_t>(sheetAtId_.size()) - 1;
    }
    void FreshSheetPositions() const;
    void CatchUpSheetIndex();
    std::vector<TBookIndex> bookIndexes_;
    // Made again at the first look-up after sheets went in or out, so that
    // a run of such edits hashes the entries once.
    // The positions of the entries of one key: the first, which a look-up
    // finds, and the later ones in order.
    struct TExternSlots {
        int32_t First = 0;
        std::vector<int32_t> Others;
    };
    mutable std::unordered_map<TExtern, TExternSlots, TExternHash> externIndex_;
    // The entries of this workbook a sheet edit may change, covering the
    // first movableCovered_ entries: a plain span of the book's sheets
    // under its last sheet (one list per sheet), any other (a span that
    // ends before it starts, or reaches past the sheets) in the odd list,
    // which every sheet edit looks at. A sheet inserted or deleted at the
    // end of the book looks at the entries of its sheet alone, and the
    // lists of the sheets after an edit move with them.
    std::vector<std::vector<int32_t>> externsByLast_;
    std::vector<int32_t> oddExterns_;
    size_t movableCovered_ = 0;
    // Files the entries added since, the lists sized to the sheets.
    void CatchUpMovable();
    void FileMovable(int32_t at);
    mutable bool externIndexStale_ = false;
    void FileExtern(int32_t at) const;
    void UnfileExtern(const TExtern& key, int32_t at) const;
    void FreshExternIndex() const;
    // The entries at those positions held those keys before sheets went in
    // or out.
    void ExternsMoved(const std::vector<std::pair<int32_t, TExtern>>& moved);

    // What the book held when the outermost parse began, and the sheet and
    // name counts of the books before it that the parse added to: a failed
    // parse goes back to them.
    struct TParseMark {
        size_t Books = 0, Externs = 0, Names = 0, UnknownSheets = 0;
    };
    void NoteBookGrowth(size_t book);
    int32_t parseDepth_ = 0;
    TParseMark parseMark_;
    std::unordered_map<size_t, std::pair<size_t, size_t>> grownBooks_;
};

} // namespace zv
