#include "app/TextFile.h"

#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <unistd.h>

#include "core/CodePage1252.h"

namespace zv {

namespace {

constexpr size_t kWriteBuffer = 64 * 1024;
constexpr size_t kFirstLineLimit = 64 * 1024;

} // namespace

std::u16string InOutErrorMessage(int errorCode)
{
    switch (errorCode) {
    case 2: return u"The specified file was not found";
    case 3: return u"Invalid file name - %s";
    case 4: return u"Too many open files";
    case 5: return u"File access denied";
    case 100: return u"Read beyond end of file";
    case 101: return u"Disk full";
    case 106: return u"Invalid numeric input";
    default: break;
    }
    char digits[16];
    auto res = std::to_chars(digits, digits + sizeof digits, errorCode);
    std::u16string msg = u"I/O error ";
    for (const char* p = digits; p != res.ptr; ++p)
        msg.push_back(static_cast<char16_t>(*p));
    return msg;
}

int InOutErrorCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT: return 3; // on creation a missing folder; readers check existence first
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return 3;
    case EMFILE:
    case ENFILE: return 4;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: return 5;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return 101;
    default: return err;
    }
}

void RaiseInOutError(int errorCode)
{
    throw EInOutError(errorCode, InOutErrorMessage(errorCode));
}

TAnsiTextWriter::~TAnsiTextWriter()
{
    Abandon();
}

void TAnsiTextWriter::Rewrite(const std::string& utf8Path)
{
    Abandon();
    int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        RaiseInOutError(InOutErrorCodeFromErrno(errno));
    fd_ = fd;
    path_ = utf8Path;
    buffer_.clear();
}

void TAnsiTextWriter::Write(std::u16string_view text)
{
    if (fd_ < 0)
        RaiseInOutError(103); // file not open
    buffer_ += Utf16ToCp1252(text);
    if (buffer_.size() >= kWriteBuffer)
        Flush();
}

void TAnsiTextWriter::WriteLn(std::u16string_view text)
{
    Write(text);
    buffer_ += "\r\n";
}

void TAnsiTextWriter::Flush()
{
    size_t done = 0;
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            RaiseInOutError(InOutErrorCodeFromErrno(errno));
        }
        done += static_cast<size_t>(n);
    }
    buffer_.clear();
}

void TAnsiTextWriter::Close()
{
    if (fd_ < 0)
        return;
    Flush();
    int fd = fd_;
    fd_ = -1;
    path_.clear();
    if (::close(fd) != 0 && errno != EINTR)
        RaiseInOutError(InOutErrorCodeFromErrno(errno));
}

void TAnsiTextWriter::Abandon() noexcept
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    fd_ = -1;
    ::unlink(path_.c_str());
    path_.clear();
    buffer_.clear();
}

std::u16string ReadAnsiFirstLine(const std::string& utf8Path)
{
    int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        RaiseInOutError(errno == ENOENT ? 2 : InOutErrorCodeFromErrno(errno));
    std::string bytes;
    char chunk[4096];
    int err = 0;
    while (bytes.size() < kFirstLineLimit) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        if (n == 0)
            break;
        bytes.append(chunk, static_cast<size_t>(n));
        if (bytes.find_first_of("\r\n") != std::string::npos)
            break;
    }
    ::close(fd);
    if (err != 0)
        RaiseInOutError(InOutErrorCodeFromErrno(err));
    size_t end = bytes.find_first_of("\r\n");
    if (end == std::string::npos)
        end = std::min(bytes.size(), kFirstLineLimit);
    return Cp1252ToUtf16(std::string_view(bytes).substr(0, end));
}

} // namespace zv
