#pragma once
// The data validations of a sheet: each entry is a rule (kind, operator, up
// to two formulas, the prompts and the error box) and the cell ranges it
// covers; the list also keeps the DVAL data (input box position, flags and
// the drop-down object).
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/ByteArray.h"
#include "core/XlsCellRange.h"
#include "core/ZuraVezObject.h"
#include "model/FormulaHolderChanges.h"
#include "model/RangeEdit.h"
#include "model/RangeValuesList.h"

namespace zv {

class TMergedCellIndex;

// A validation formula as the formula layer holds it. Entries share their
// formulas: a formula is never changed once built.
class TDvFormula {
public:
    virtual ~TDvFormula() = default;
    virtual bool SameFormula(const TDvFormula& other) const = 0;
    // A 3-D reference or area: the formula reads another sheet.
    virtual bool UsesOtherSheets() const = 0;
    // A token that names a sheet through the extern-sheet list, of any kind:
    // an edit of another sheet may reach the formula.
    virtual bool NamesExternSheets() const { return UsesOtherSheets(); }
    // The BIFF8 form (tokens, then their extra data); empty when the formula
    // came from text and has none.
    virtual TByteSpan Biff8Bytes() const = 0;
    // Equal for formulas that are the same formula.
    virtual size_t SameFormulaHash() const { return 0; }
    // A reference of any kind: a range edit may change the formula. One
    // without may be passed by.
    virtual bool HoldsReferences() const { return false; }
};

// One rule as the workbook interface exchanges it.
struct TDataValidationInfo {
    int32_t Kind = 0;      // 0 any, 1 whole, 2 decimal, 3 list, 4 date, 5 time, 6 text length, 7 custom
    int32_t Operator = 0;  // 0 between .. 7 less or equal
    std::u16string FirstFormula;
    std::u16string SecondFormula;
    bool AllowBlank = false;
    bool ShowDropDown = false;
    bool ExplicitList = false;
    bool ShowError = false;
    std::u16string ErrorTitle;
    std::u16string ErrorMessage;
    bool ShowInput = false;
    std::u16string InputTitle;
    std::u16string InputMessage;
    int32_t ErrorStyle = 0;
    int32_t ImeMode = 0;

    static TDataValidationInfo CreateDefault() { return {}; }
    // Every field but the IME mode, which stays 0.
    static TDataValidationInfo Create(int32_t kind, int32_t op, std::u16string firstFormula,
                                      std::u16string secondFormula, bool allowBlank, bool showDropDown,
                                      bool explicitList, bool showError, std::u16string errorTitle,
                                      std::u16string errorMessage, bool showInput, std::u16string inputTitle,
                                      std::u16string inputMessage, int32_t errorStyle);
    void Clear() { *this = {}; }
    friend bool operator==(const TDataValidationInfo&, const TDataValidationInfo&) = default;
};

class TDataValidation final : public TZuraVezObject {
public:
    static constexpr int32_t RangesPerRecord = 432;
    static constexpr size_t TitleLimit = 32;
    static constexpr size_t InputMessageLimit = 255;
    static constexpr size_t ErrorMessageLimit = 225;
    // The values of Kind and Operator.
    enum TRuleKind : int32_t { AnyValue, WholeNumber, DecimalNumber, ListOfItems, DateValue, TimeValue, TextLength, Custom };
    enum TRuleOperator : int32_t { Between, NotBetween, Equal, NotEqual, Greater, Less, GreaterOrEqual, LessOrEqual };

    TDataValidation();
    void Reset();
    // A copy sharing the formulas, with its own ranges.
    std::unique_ptr<TDataValidation> Clone() const;

    // Every field but the ranges and the kept extra words; formulas by their tokens.
    bool SameRule(const TDataValidation& other) const;
    // Equal for entries of the same rule.
    size_t RuleHash() const;
    // 1-based range of the last range holding the cell (0-based), or the null range.
    TXlsCellRange ContainsCell(int32_t row, int32_t col) const;
    // XlsErr 77 without a first formula where the kind needs one, 78
    // without a second one where the operator needs one.
    void Validate() const;
    // A 1-based range, stored 0-based and joined to a neighbour it touches.
    void AddRange(const TXlsCellRange& range);
    // A list whose first formula reads another sheet.
    bool UsesOtherSheets() const;
    // The rule's fields (formula texts are the formula layer's).
    void FillInfo(TDataValidationInfo& info) const;
    // The rule's fields from an info (not the formulas).
    void SetFromInfo(const TDataValidationInfo& info);

    int32_t Kind = 0;
    int32_t Operator = 0;
    std::shared_ptr<const TDvFormula> Formula1, Formula2;
    bool AllowBlank = false;
    bool ShowDropDown = false;
    bool ExplicitList = false;
    bool ShowError = false;
    std::u16string ErrorTitle;
    std::u16string ErrorMessage;
    bool ShowInput = false;
    std::u16string InputTitle;
    std::u16string InputMessage;
    int32_t ErrorStyle = 2;
    int32_t ImeMode = 0;
    uint16_t Formula1Extra = 0, Formula2Extra = 0;
    TRangeValuesList Ranges;
};

class TDataValidationList final : public TZuraVezObject {
public:
    static constexpr size_t DvalBytes = 14;

    TDataValidationList();
    ~TDataValidationList() override;

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    // Outside the list: "Index out of bounds".
    const TDataValidation& GetItem(int32_t index) const;
    // For changes of the entry's rule or ranges: the list's indexes are
    // built again on their next use. Formulas alone change through
    // SetFormulas, which keeps them.
    TDataValidation& GetItem(int32_t index);
    // The entry's formulas replaced (ranges and the rest stay).
    void SetFormulas(int32_t index, std::shared_ptr<const TDvFormula> first, std::shared_ptr<const TDvFormula> second);
    // The ranges of the entries follow a range edit of the sheet; entries
    // left without ranges go. Only the entries the edit may reach are
    // looked at.
    void FollowRangeEdit(const TRangeEdit& edit);
    // The positions (ascending) of the entries that may have a range
    // meeting any of the areas (0-based).
    std::vector<int32_t> EntriesMeeting(const std::vector<TExcelRange>& areas) const;
    // The entry's ranges without the area, then the pieces added; the
    // list keeps its indexes. An entry left without ranges stays until
    // RemoveEmptyAt.
    void CutAndAddRanges(int32_t index, const TExcelRange& area, const std::vector<TExcelRange>& pieces);
    // The entries at the positions (ascending) that have no range left go.
    void RemoveEmptyAt(const std::vector<int32_t>& positions);
    // The positions (ascending) of the entries that may have a formula
    // holding references; the others no range edit changes.
    std::vector<int32_t> EntriesWithReferences() const;
    // False when no entry's formula names a sheet through the extern-sheet
    // list: an edit of another sheet leaves every formula as it is.
    bool MayNameExternSheets() const;

    // What the references of an entry's formulas reach on its own sheet
    // (0-based; empty for none), read at its base cell: a range edit that
    // meets neither that nor the entry's ranges leaves its formulas as they
    // are. Unbounded: every edit looks at the entry.
    struct TFormulaReach {
        bool Unbounded = false;
        TExcelRange Area{0, -1, 0, -1};
    };
    // What the reaches were read against (the book's sheets and extern
    // sheets, which tell which references name the edited sheet, and that
    // sheet, 0-based): another one forgets every reach kept. OwnSheet: the
    // edited sheet is the list's, whose cells move with the edit.
    struct TFormulaReachContext {
        const void* Book = nullptr;
        uint64_t SheetsAt = 0;
        int32_t ExternSheets = -1;
        int32_t Sheet = -1;
        bool OwnSheet = true;
        bool operator==(const TFormulaReachContext&) const = default;
    };
    // The positions (ascending) of the entries holding references whose
    // formulas an edit meeting the areas may change: those whose formulas'
    // reach, or on their own sheet whose ranges, meet an area. An entry whose reach is not kept (added,
    // or its ranges or formulas changed since it was read) is read by read
    // first, and the reach kept until it changes.
    std::vector<int32_t> EntriesFormulasMayMeet(const std::vector<TExcelRange>& areas,
                                                const TFormulaReachContext& context,
                                                const std::function<TFormulaReach(const TDataValidation&)>& read) const;

    // The first 14 bytes of a DVAL body (a shorter body: XlsErr 14).
    void LoadDval(TByteSpan body);
    bool HasDval() const { return dval_.has_value(); }
    // A loaded entry, appended; its index.
    int32_t Add(std::unique_ptr<TDataValidation> entry);
    // The range (0-based) leaves every entry, then the built entry joins one
    // with the same rule or is appended. The entry is built and checked by
    // the caller first, so a failure leaves the list as it was.
    void AddValidation(const TExcelRange& range, std::unique_ptr<TDataValidation> built, bool clearEmpty);
    // The range (0-based) leaves every entry; entries left without ranges
    // go, and with clearEmpty the DVAL data when no entry is left.
    void ClearRange(const TExcelRange& range, bool clearEmpty);
    void Clear();
    void RemoveEmpty();
    // The first entry holding the cell (0-based) and its range, or -1.
    int32_t FindAt(int32_t row, int32_t col, TXlsCellRange* range = nullptr) const;
    // Entries with a range meeting the area (0-based).
    int32_t CountInRange(const TExcelRange& area) const;
    int32_t CountOtherSheetLists() const;
    bool HasOtherSheetLists() const { return CountOtherSheetLists() > 0; }

    // DVAL fields; the setters create the default data when missing and
    // take 0..65535 (else ZvErr 5 naming "xyWindow").
    int32_t GetWindowLeft() const;
    void SetWindowLeft(int32_t value);
    int32_t GetWindowTop() const;
    void SetWindowTop(int32_t value);
    bool GetInputBoxClosed() const;
    void SetInputBoxClosed(bool value);
    void ResetDropDownObject();
    const std::optional<std::array<uint8_t, DvalBytes>>& Dval() const { return dval_; }

    // Copies another list's DVAL data and entries; the list itself: XlsErr 0.
    void CopyFrom(const TDataValidationList& other);

private:
    std::array<uint8_t, DvalBytes>& EnsureDval();
    void SetDvalWord(size_t offset, int32_t value);

    // The entry of the same rule, or -1.
    int32_t FindSameRule(const TDataValidation& built);
    // Entries (ascending) that may have a range meeting the area.
    std::vector<int32_t> EntriesNear(const TExcelRange& area) const;
    // Makes the index of places when the list is long enough for one;
    // false when it is not.
    bool EnsurePlaces() const;
    void FilePlace(int32_t entry);
    // An entry at the end, with the next id.
    void Append(std::unique_ptr<TDataValidation> entry);
    // The place of the entry of that id, or -1 when it left.
    int32_t PositionOf(int32_t id) const;
    // The entries at these places (ascending) leave; the indexes keep
    // their ids, and drop the ones that left on their next use.
    void RemoveAt(const std::vector<int32_t>& places);
    void DropIndexes();

    std::vector<std::unique_ptr<TDataValidation>> items_;
    // Entries come and go through Append, RemoveAt, RemoveEmpty and Clear;
    // their formulas change through the mutable GetItem and SetFormulas.
    // Each moves the count of formula holder changes, as the list's own
    // making and freeing do.
    TFormulaHolderMark holderMark_;
    // The id of each entry, ascending as entries are appended only: an
    // entry's place is where its id stands. The indexes hold ids, so an
    // entry leaving moves no other entry's place in them.
    std::vector<int32_t> ids_;
    int32_t nextId_ = 0;
    std::optional<std::array<uint8_t, DvalBytes>> dval_;
    // Ids of entries by rule, in list order; dropped when an entry may have
    // changed, built again on the next search.
    std::unordered_map<size_t, std::vector<int32_t>> byRule_;
    bool byRuleValid_ = false;
    size_t ruleEntries_ = 0;
    // Ids of entries by the bounds of their ranges; an entry whose ranges
    // grow is filed again, so the bounds on file hold the entry's ranges.
    mutable std::unique_ptr<TMergedCellIndex> byPlace_;
    mutable size_t placeEntries_ = 0;
    // An entry's range is reversed (as a file may have it): the index of
    // places cannot tell which edits reach it.
    mutable bool oddPlaces_ = false;
    // Ids (ascending) of the entries that may have formulas holding
    // references, while known; ids of entries gone stay until too many do.
    mutable std::vector<int32_t> referring_;
    mutable bool referringKnown_ = false;
    // An entry may have no range left (loaded so, or reached through GetItem).
    bool maybeEmpty_ = false;
    // Whether a formula names extern sheets: -1 not known, else 0 or 1 (1
    // may stay after such formulas went).
    mutable int8_t namesSheets_ = -1;
    void NoteFormulas(const TDataValidation& entry);

    // The kept reach of each entry's formulas, by position; an entry whose
    // reach is not known, or unbounded, has its id in unsettled_ (ids of
    // entries settled or gone stay until the next question).
    struct TKeptReach {
        enum : uint8_t { Unknown, Bounded, Unbounded } State = Unknown;
        // A formula holds a reference: else no range edit changes them.
        bool Refers = false;
        // A range without cells: ArrangeRect does not answer for it.
        bool OddRanges = false;
        TExcelRange Area{0, -1, 0, -1};
    };
    mutable std::vector<TKeptReach> reaches_;
    mutable std::vector<int32_t> unsettled_;
    mutable TFormulaReachContext reachContext_;
    // Ids of the entries by their kept reach, while the list is long enough
    // for an index; an entry read again is filed again.
    mutable std::unique_ptr<TMergedCellIndex> byReach_;
    mutable size_t reachEntries_ = 0;
    // The entry at the position changed its formulas or ranges.
    void ForgetReach(int32_t position);
    // The unsettled ids once each, without those settled or gone.
    void SettleReaches(const std::function<TFormulaReach(const TDataValidation&)>* read) const;
};

} // namespace zv
