#pragma once
// The workbook object's protection settings that opening a file reads: the
// password to open it and the handler asked for one when that password does
// not open the file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CoreExcelFile.h"
#include "core/XlsCellRange.h"
#include "core/ZuraVezObject.h"

namespace zv {

// Arguments of the password request: the workbook object that asks, and the
// password the handler answers (empty at creation; empty stands for the
// default password).
class TOnPasswordEventArgs : public EventArgs {
public:
    explicit TOnPasswordEventArgs(TCoreExcelFile* workbookFile) : WorkbookFile(workbookFile) {}
    TCoreExcelFile* WorkbookFile;
    std::u16string Password;
};

using TOnPasswordEvent = std::function<void(TOnPasswordEventArgs&)>;

// What the owning workbook object answers about the protection stored in
// its workbook; the workbook object implements it.
class IStoredProtection {
public:
    // The file-sharing record recommends opening read-only.
    virtual bool GetReadOnlyRecommended() const = 0;
    // A workbook password with window or structure protection set.
    virtual bool IsWorkbookPasswordProtected() const = 0;
    // A shared-workbook password with the change history protected.
    virtual bool IsSharedWorkbookPasswordProtected() const = 0;

protected:
    ~IStoredProtection() = default;
};

// The engine a workbook would be written encrypted with.
enum : int32_t {
    EncryptionKindXor = 0,
    EncryptionKindStandard = 1,
    EncryptionKindStrong = 2,
};

class TProtection {
public:
    explicit TProtection(TCoreExcelFile* owner = nullptr) : Owner(owner) {}
    // The password to open the file; empty when none was given.
    std::u16string OpenPassword;
    TCoreExcelFile* Owner;
    // Asked when the password does not open an encrypted file.
    TOnPasswordEvent OnPassword;

    const std::u16string& GetOpenPassword() const { return OpenPassword; }
    int32_t GetEncryptionKind() const { return encryptionKind_; }
    // A kind the engines do not know: XlsErr 54, the kind kept.
    void SetEncryptionKind(int32_t kind);

    // Answered by the owner's workbook (false without an owner that keeps
    // one); the owner's own checks apply: ZvErr 2 when no file is open.
    bool GetReadOnlyRecommended() const;
    bool GetWorkbookHasPassword() const;
    bool GetSharedWorkbookHasPassword() const;

    bool HasPasswordEvent() const { return static_cast<bool>(OnPassword); }
    // Calls the handler when one is assigned.
    void DoPassword(TOnPasswordEventArgs& args) const
    {
        if (OnPassword)
            OnPassword(args);
    }

private:
    const IStoredProtection* Stored() const;

    int32_t encryptionKind_ = EncryptionKindStandard;
};

// What a protected sheet protects (Contents, Objects, Scenarios) and the
// operations it still allows.
struct TSheetProtectionOptions {
    bool Contents = false;
    bool Objects = false;
    bool Scenarios = false;
    bool FormatCells = false;
    bool FormatColumns = false;
    bool FormatRows = false;
    bool InsertColumns = false;
    bool InsertRows = false;
    bool InsertHyperlinks = false;
    bool DeleteColumns = false;
    bool DeleteRows = false;
    bool SelectLockedCells = false;
    bool Sort = false;
    bool AutoFilter = false;
    bool PivotTables = false;
    bool SelectUnlockedCells = false;

    static TSheetProtectionOptions Empty() { return {}; }
    bool operator==(const TSheetProtectionOptions&) const = default;
};

struct TWorkbookProtectionOptions {
    bool Window = false;
    bool Structure = false;

    static TWorkbookProtectionOptions Empty() { return {}; }
    bool operator==(const TWorkbookProtectionOptions&) const = default;
};

struct TSharedWorkbookProtectionOptions {
    bool SharingWithTrackChanges = false;

    static TSharedWorkbookProtectionOptions Empty() { return {}; }
    bool operator==(const TSharedWorkbookProtectionOptions&) const = default;
};

// The options of the BOOKEXT record (workbookPr of an Open XML file).
struct TBookExtOptions {
    bool HidePivotFieldList = false;
    bool FilterPrivacy = false;
    bool PromptedSolutions = false;
    bool ShowInkAnnotation = true;
    bool PublishItems = false;
    bool ShowPivotChartFilter = false;

    bool operator==(const TBookExtOptions&) const = default;
};

// A password stored as an iterated salted hash (Open XML): the names and
// texts as the file wrote them; HashValue empty when the file stores none.
struct TPasswordHash {
    std::u16string AlgorithmName;
    std::u16string HashValue;
    std::u16string SaltValue;
    uint32_t SpinCount = 0;

    bool IsEmpty() const { return HashValue.empty(); }
    bool operator==(const TPasswordHash&) const = default;
};

// A range of a protected sheet that a password (or a security descriptor)
// unlocks for editing.
struct TProtectedRange {
    // Given in clear by a program; cleared when a stored hash is set.
    std::u16string Password;
    std::vector<TXlsCellRange> Ranges;
    std::u16string Name;
    // The stored 16-bit hash as upper-case hexadecimal text (at least four
    // digits), or the Open XML password attribute; empty when none.
    std::u16string PasswordHash;
    std::u16string ExtraText;
    std::u16string SecurityDescriptorText;
    std::vector<uint8_t> SecurityDescriptor;
    TPasswordHash Hash;

    void Clear() { *this = TProtectedRange(); }
    void SetPasswordHash(std::u16string hash)
    {
        PasswordHash = std::move(hash);
        Password.clear();
    }
    // A missing array: ZvErr 168 naming "aRanges"; a range that is not set:
    // the same naming "aRanges[i]". Nothing changes then.
    void SetRanges(const std::vector<TXlsCellRange>* ranges);
    // Copies the bytes; a missing array empties the field.
    void SetSecurityDescriptor(const std::vector<uint8_t>* bytes)
    {
        SecurityDescriptor = bytes ? *bytes : std::vector<uint8_t>();
    }
    bool operator==(const TProtectedRange&) const = default;
};

} // namespace zv
