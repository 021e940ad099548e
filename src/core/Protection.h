#pragma once
// The workbook object's protection settings that opening a file reads: the
// password to open it and the handler asked for one when that password does
// not open the file.
#include <functional>
#include <string>

#include "core/CoreExcelFile.h"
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

class TProtection {
public:
    explicit TProtection(TCoreExcelFile* owner = nullptr) : Owner(owner) {}
    // The password to open the file; empty when none was given.
    std::u16string OpenPassword;
    TCoreExcelFile* Owner;
    // Asked when the password does not open an encrypted file.
    TOnPasswordEvent OnPassword;
};

} // namespace zv
