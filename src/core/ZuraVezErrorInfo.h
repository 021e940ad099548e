#pragma once
// Reports of recoverable problems met while reading a workbook (an over-long
// number format, unreadable formula tokens, a defined name that does not
// parse, a missing optional part...). The reader repairs the item, hands a
// report to the process-wide listener and goes on.
//
//   if (IsZuraVezTraceActive())
//       TZuraVezErrorInfo::NotifyAndFree(std::make_unique<TRecoveryInvalidFormat>(
//           GetXlsMessage(XlsErr::InvalidFormat), fileName, formatString));
#include "core/ZuraVezObject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zv {

enum class ZuraVezError : int32_t {
    XlsTooManyPageBreaks = 256,
    XlsxInvalidName = 258,
    XlsxMissingPart = 259,
    RecoveryInvalidName = 1536,
    RecoveryInvalidFormulaTokens = 1537,
    RecoveryInvalidFormat = 1538,
    RecoveryInvalidDrawing = 1539,
    RecoveryInvalidValue = 1540,
};

class TZuraVezErrorInfo : public TZuraVezObject {
public:
    TZuraVezErrorInfo(ZuraVezError kind, std::u16string message)
        : ErrorKind(kind), Message(std::move(message)) {}

    // Delivers the report when reporting is enabled and a listener is set,
    // then frees it, also when the listener raises (the exception goes on to
    // the caller).
    static void NotifyAndFree(std::unique_ptr<TZuraVezErrorInfo> report);

    ZuraVezError ErrorKind;
    std::u16string Message;
};

class TXlsTooManyPageBreaksError : public TZuraVezErrorInfo {
public:
    TXlsTooManyPageBreaksError(std::u16string message, std::u16string fileName)
        : TZuraVezErrorInfo(ZuraVezError::XlsTooManyPageBreaks, std::move(message)), FileName(std::move(fileName)) {}
    std::u16string FileName;
};

class TXlsxInvalidNameError : public TZuraVezErrorInfo {
public:
    TXlsxInvalidNameError(std::u16string message, std::u16string fileName, std::u16string name,
                          std::u16string formula)
        : TZuraVezErrorInfo(ZuraVezError::XlsxInvalidName, std::move(message)), FileName(std::move(fileName)),
          Name(std::move(name)), Formula(std::move(formula)) {}
    std::u16string FileName;
    std::u16string Name;
    std::u16string Formula;
};

class TXlsxMissingPartError : public TZuraVezErrorInfo {
public:
    TXlsxMissingPartError(std::u16string message, std::u16string fileName, std::u16string partName)
        : TZuraVezErrorInfo(ZuraVezError::XlsxMissingPart, std::move(message)), FileName(std::move(fileName)),
          PartName(std::move(partName)) {}
    std::u16string FileName;
    std::u16string PartName;
};

class TRecoveryInvalidNameError : public TZuraVezErrorInfo {
public:
    TRecoveryInvalidNameError(std::u16string message, std::u16string fileName, int32_t nameIndex,
                              std::u16string errorMessage)
        : TZuraVezErrorInfo(ZuraVezError::RecoveryInvalidName, std::move(message)), FileName(std::move(fileName)),
          NameIndex(nameIndex), ErrorMessage(std::move(errorMessage)) {}
    std::u16string FileName;
    int32_t NameIndex;  // 1-based
    std::u16string ErrorMessage;
};

class TRecoveryInvalidFormulaTokens : public TZuraVezErrorInfo {
public:
    TRecoveryInvalidFormulaTokens(std::u16string message, std::u16string fileName)
        : TZuraVezErrorInfo(ZuraVezError::RecoveryInvalidFormulaTokens, std::move(message)),
          FileName(std::move(fileName)) {}
    // Where the formula stood and its text, when the reader knows them; the
    // message stays the table's own.
    TRecoveryInvalidFormulaTokens(std::u16string message, std::u16string fileName, std::u16string cell,
                                  std::u16string formula)
        : TRecoveryInvalidFormulaTokens(std::move(message), std::move(fileName))
    {
        Cell = std::move(cell);
        Formula = std::move(formula);
    }
    std::u16string FileName;
    std::u16string Cell;     // A1 reference, empty when unknown
    std::u16string Formula;  // the text that did not parse, empty when unknown
};

class TRecoveryInvalidFormat : public TZuraVezErrorInfo {
public:
    TRecoveryInvalidFormat(std::u16string message, std::u16string fileName, std::u16string formatString)
        : TZuraVezErrorInfo(ZuraVezError::RecoveryInvalidFormat, std::move(message)), FileName(std::move(fileName)),
          FormatString(std::move(formatString)) {}
    std::u16string FileName;
    std::u16string FormatString;
};

// A drawing or theme value that does not read (a colour, a gradient stop, a
// geometry formula) and the value put in its place.
class TRecoveryInvalidDrawing : public TZuraVezErrorInfo {
public:
    TRecoveryInvalidDrawing(std::u16string message, std::u16string fileName)
        : TZuraVezErrorInfo(ZuraVezError::RecoveryInvalidDrawing, std::move(message)),
          FileName(std::move(fileName)) {}
    std::u16string FileName;
};

// A record or attribute that does not read (a number attribute holding
// text, a record shorter than its fields, a value out of its range) and was
// dropped or replaced by its default.
class TRecoveryInvalidValue : public TZuraVezErrorInfo {
public:
    TRecoveryInvalidValue(std::u16string message, std::u16string fileName)
        : TZuraVezErrorInfo(ZuraVezError::RecoveryInvalidValue, std::move(message)), FileName(std::move(fileName)) {}
    std::u16string FileName;
};

// Hands a TRecoveryInvalidValue to the listener when reporting is active.
void ReportInvalidValue(std::u16string message, std::u16string fileName = {});

using TZuraVezErrorEvent = std::function<void(const TZuraVezErrorInfo&)>;

// The process-wide report switch and listener. Reporting is on from start-up;
// with no listener a report is dropped. A listener may be called on any thread
// that reads a workbook; it must copy what it wants to keep.
class ZuraVezTrace {
public:
    static bool Enabled();
    static void SetEnabled(bool enabled);
    // An empty function removes the listener.
    static void SetOnError(TZuraVezErrorEvent handler);
    static bool HasOnError();
};

bool IsZuraVezTraceActive();

} // namespace zv
