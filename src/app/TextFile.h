#pragma once
// Text files as the run-time library keeps them: text in the ANSI code page
// (1252), CR LF line ends, buffered writes, and its input/output errors.
#include <string>
#include <string_view>

#include "platform/Exception.h"

namespace zv {

// The run-time library's input/output error. Codes follow its numbering:
// 2 not found, 3 invalid name (also a missing folder), 4 too many open files,
// 5 access denied, 100 read past the end, 101 disk full, 106 bad numeric input.
class EInOutError : public Exception {
public:
    EInOutError(int errorCode, std::u16string message)
        : Exception(std::move(message)), errorCode_(errorCode) {}
    int ErrorCode() const noexcept { return errorCode_; }

private:
    int errorCode_;
};

// The message the run-time library gives for an input/output error code;
// the file name fills the "%s" of code 3.
std::u16string InOutErrorMessage(int errorCode, std::u16string_view fileName = {});
// The run-time library's code for an operating-system errno.
int InOutErrorCodeFromErrno(int err);
[[noreturn]] void RaiseInOutError(int errorCode, std::u16string_view fileName = {});

// An output text file. Text is converted to code page 1252 (characters it
// lacks become '?'); WriteLn ends the line with CR LF.
//
// A regular file (or a new one) is written to a temporary file beside it and
// renamed into place by Close, so that a run that fails leaves the file that
// was there and no partial one. What exists and is no regular file (a
// device, a pipe) is written as it is and never removed.
class TAnsiTextWriter {
public:
    TAnsiTextWriter() = default;
    // A file that nobody closed is given up (Abandon).
    ~TAnsiTextWriter();
    TAnsiTextWriter(const TAnsiTextWriter&) = delete;
    TAnsiTextWriter& operator=(const TAnsiTextWriter&) = delete;

    // Opens the file to replace its content (UTF-8 path). Raises EInOutError.
    void Rewrite(const std::string& utf8Path);
    void Write(std::u16string_view text);
    void WriteLn(std::u16string_view text = {});
    // Flushes, closes and puts the file in place; raises EInOutError when the
    // data did not reach the file (the temporary file stays for Abandon).
    void Close();
    // Closes without raising and removes the temporary file: the target keeps
    // what it held before.
    void Abandon() noexcept;
    bool IsOpen() const { return fd_ >= 0; }

private:
    void Flush();
    [[noreturn]] void Fail(int err) const;

    int fd_ = -1;
    std::string path_;      // as given, for messages
    std::string target_;    // where the file lands (a link followed)
    std::string temporary_; // empty when written in place
    std::string buffer_;
};

// The first line of an ANSI text file, without its line end (CR, LF or CR LF).
// Raises EInOutError when the file cannot be read. Only the first 64 KiB are
// looked at: the settings file holds one folder name.
std::u16string ReadAnsiFirstLine(const std::string& utf8Path);

} // namespace zv
