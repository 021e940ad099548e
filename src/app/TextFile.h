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

// The message the run-time library gives for an input/output error code.
std::u16string InOutErrorMessage(int errorCode);
// The run-time library's code for an operating-system errno.
int InOutErrorCodeFromErrno(int err);
[[noreturn]] void RaiseInOutError(int errorCode);

// An output text file. Text is converted to code page 1252 (characters it
// lacks become '?'); WriteLn ends the line with CR LF.
class TAnsiTextWriter {
public:
    TAnsiTextWriter() = default;
    // An open file that nobody closed is removed: a file that a failure
    // interrupted must not look like a finished one.
    ~TAnsiTextWriter();
    TAnsiTextWriter(const TAnsiTextWriter&) = delete;
    TAnsiTextWriter& operator=(const TAnsiTextWriter&) = delete;

    // Creates or truncates the file (UTF-8 path). Raises EInOutError.
    void Rewrite(const std::string& utf8Path);
    void Write(std::u16string_view text);
    void WriteLn(std::u16string_view text = {});
    // Flushes and closes; raises EInOutError when the data did not reach the file.
    void Close();
    // Closes without raising and removes the file.
    void Abandon() noexcept;
    bool IsOpen() const { return fd_ >= 0; }

private:
    void Flush();

    int fd_ = -1;
    std::string path_;
    std::string buffer_;
};

// The first line of an ANSI text file, without its line end (CR, LF or CR LF).
// Raises EInOutError when the file cannot be read. Only the first 64 KiB are
// looked at: the settings file holds one folder name.
std::u16string ReadAnsiFirstLine(const std::string& utf8Path);

} // namespace zv
