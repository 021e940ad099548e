/*
 * Writes code page 1252 text so that a regular target changes only when everything has been
 * written, and reads the first line of such a file. Rewrite opens a temporary file beside the
 * target, Write and WriteLn collect converted bytes that Flush hands to the system, and Close
 * renames the result over the target. An open descriptor and a non-empty temporary_ mark what is
 * still unfinished, and Abandon, which also runs on destruction and before each Rewrite, cleans up
 * by them. Failures leave as EInOutError, with errno values translated to the library's codes.
 */
#include "app/TextFile.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "core/CodePage1252.h"
#include "platform/Utf.h"

namespace zv {

namespace {

// A threshold and not a limit: Write appends the whole text first and flushes afterwards, so the
// buffer can grow beyond it.
constexpr size_t kWriteBuffer = 64 * 1024;
constexpr size_t kFirstLineLimit = 64 * 1024;
// Bytes of the target's name kept in the temporary file's name: with its
// prefix and suffix it must stay within the longest name a folder holds.
constexpr size_t kTemporaryNameKept = 160;

// The folder for the temporary file: "a/b" gives "a", "/b" gives "/" and a bare name gives the
// current folder.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name beside the target that nobody else uses: ".~NAME.vf~" and a random
// number, created exclusively with the process's default permissions.
int CreateTemporaryBeside(const std::string& target, std::string& temporary)
{
    // The file must lie in the target's own folder, since rename cannot move a file to another
    // file system.
    std::random_device seed;
    std::mt19937_64 random((uint64_t{seed()} << 32) ^ seed() ^ static_cast<uint64_t>(::getpid()));
    const std::string stem = FolderOf(target) + "/.~" + NameOf(target).substr(0, kTemporaryNameKept) + "~";
    for (int attempt = 0; attempt < 100; ++attempt) {
        char digits[24];
        // Numbers below 100000000 take at most six digits in base 36, so the whole name stays
        // under 170 bytes.
        const auto res = std::to_chars(digits, digits + sizeof digits, random() % 100000000, 36);
        temporary = stem + std::string(digits, res.ptr);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name already taken is worth another try; any other error would come back each
        // time, so it is returned with errno intact.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace

std::u16string InOutErrorMessage(int errorCode, std::u16string_view fileName)
{
    switch (errorCode) {
    case 2: return u"The specified file was not found";
    case 3: return u"Invalid file name - " + std::u16string(fileName);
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

void RaiseInOutError(int errorCode, std::u16string_view fileName)
{
    throw EInOutError(errorCode, InOutErrorMessage(errorCode, fileName));
}

TAnsiTextWriter::~TAnsiTextWriter()
{
    Abandon();
}

// Reports the path as the caller gave it, not the resolved target, so path_ must be set before
// anything can fail.
void TAnsiTextWriter::Fail(int err) const
{
    RaiseInOutError(InOutErrorCodeFromErrno(err), Utf8ToUtf16(path_));
}

void TAnsiTextWriter::Rewrite(const std::string& utf8Path)
{
    Abandon();
    path_ = utf8Path;
    target_ = utf8Path;
    // Zeroed, so that for a new file the S_ISREG test before fchmod is false and the default
    // permissions stay.
    struct stat st {};
    if (::stat(utf8Path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            Fail(EISDIR);
        // temporary_ stays empty on this branch, which later tells Close to skip fsync and rename,
        // and Abandon to delete nothing.
        if (!S_ISREG(st.st_mode)) {
            // A device or a pipe takes the text itself; there is nothing to replace.
            const int fd = ::open(utf8Path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd < 0)
                Fail(errno);
            fd_ = fd;
            buffer_.clear();
            return;
        }
        // A file that may not be written is not replaced behind its back.
        if (::access(utf8Path.c_str(), W_OK) != 0)
            Fail(errno);
        // Through a link the file it names is replaced, the link stays.
        if (char* real = ::realpath(utf8Path.c_str(), nullptr)) {
            // realpath allocated this string with malloc, hence the free after the copy.
            target_ = real;
            std::free(real);
        }
    }
    // Kept in a local until the file is created: after a failure it holds a name that may belong
    // to somebody else, and Abandon would delete that file if it stood in temporary_.
    std::string temporary;
    const int fd = CreateTemporaryBeside(target_, temporary);
    if (fd < 0)
        Fail(errno);
    fd_ = fd;
    temporary_ = std::move(temporary);
    // The replaced file keeps its permissions.
    if (S_ISREG(st.st_mode))
        (void)::fchmod(fd_, st.st_mode & 07777);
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
    // Raises when no file is open, before the line end reaches the buffer.
    Write(text);
    buffer_ += "\r\n";
}

void TAnsiTextWriter::Flush()
{
    size_t done = 0;
    // write may take only part of the data, so the loop goes on from done: if 4096 of 65536 bytes
    // were taken, the next call offers the other 61440.
    while (done < buffer_.size()) {
        ssize_t n = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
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
    // The data is on the disk before the name points at it.
    if (!temporary_.empty() && ::fsync(fd_) != 0 && errno != EINVAL)
        Fail(errno);
    // Forgotten before the close, so that a failure cannot make Abandon close the same number
    // again, which may by then belong to another file. temporary_ is still set, so Abandon can
    // remove the file.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR)
        Fail(errno);
    if (!temporary_.empty()) {
        if (::rename(temporary_.c_str(), target_.c_str()) != 0)
            Fail(errno);
        // The temporary name is gone after the rename; clearing it leaves Abandon nothing to
        // unlink.
        temporary_.clear();
    }
    path_.clear();
    target_.clear();
}

void TAnsiTextWriter::Abandon() noexcept
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty())
        ::unlink(temporary_.c_str());
    temporary_.clear();
    path_.clear();
    target_.clear();
    buffer_.clear();
}

std::u16string ReadAnsiFirstLine(const std::string& utf8Path)
{
    int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    // Here ENOENT means that the file is missing, code 2, whereas the general translation gives 3
    // for it.
    if (fd < 0)
        RaiseInOutError(errno == ENOENT ? 2 : InOutErrorCodeFromErrno(errno), Utf8ToUtf16(utf8Path));
    std::string bytes;
    char chunk[4096];
    int err = 0;
    while (bytes.size() < kFirstLineLimit) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // Saved because the close below may change errno, and raised only after the descriptor
            // is released.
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
        RaiseInOutError(InOutErrorCodeFromErrno(err), Utf8ToUtf16(utf8Path));
    // CR LF is cut at its CR, and an empty file or an empty first line gives an empty text.
    // Without a line end the text is cut at the limit, which the last chunk may have passed.
    size_t end = bytes.find_first_of("\r\n");
    if (end == std::string::npos)
        end = std::min(bytes.size(), kFirstLineLimit);
    return Cp1252ToUtf16(std::string_view(bytes).substr(0, end));
}

} // namespace zv
