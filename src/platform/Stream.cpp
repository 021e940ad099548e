/*
 * Implements a growable memory stream and a read-only file stream with the same position rules:
 * seeking before the start raises, seeking past the end is allowed, and reading there gives 0
 * bytes. The file stream's Seek only records the position; the next Read moves the C stream if it
 * stands elsewhere.
 */
#include "platform/Stream.h"

#include "platform/Exception.h"
#include "platform/Utf.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

int64_t TMemoryStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= Size())
        return 0;
    int64_t n = std::min(count, Size() - pos_);
    std::memcpy(buffer, data_.data() + pos_, static_cast<size_t>(n));
    pos_ += n;
    return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count)
{
    if (count <= 0)
        return 0;
    // Writing past the end fills the gap with zeros: with 4 bytes held and the position at 6,
    // writing 2 grows the data to 8 and bytes 4 and 5 become zero.
    const size_t end = static_cast<size_t>(pos_ + count);
    if (end > data_.size())
        data_.resize(end);
    std::memcpy(data_.data() + pos_, buffer, static_cast<size_t>(count));
    pos_ += count;
    return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? pos_ : Size();
    int64_t p = base + offset;
    if (p < 0)
        throw EReadError(u"Stream seek error");
    pos_ = p;
    return pos_;
}

TFileStream::TFileStream(const std::string& utf8Path) : path_(utf8Path)
{
    // Throws, and the destructor does not run for a half-built object, so the descriptor must be
    // closed before each call once it is open.
    auto fail = [&](const char* reason) {
        throw EFOpenError(u"Cannot open file \"" + Utf8ToUtf16(utf8Path) + u"\". " + Utf8ToUtf16(reason));
    };
    // Without O_NONBLOCK, opening a pipe would wait for a writer.
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        fail(std::strerror(errno));
    // Zeroed so that a mode of 0 below means fstat itself failed and err holds the reason.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        const bool directory = S_ISDIR(st.st_mode);
        ::close(fd);
        // A directory or a device has no size to read to: taking the
        // stream's end for one gives a nonsense length.
        fail(directory ? std::strerror(EISDIR) : st.st_mode != 0 ? "Not a regular file" : std::strerror(err));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "rb");
    if (!file_) {
        // Saved first, because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        fail(std::strerror(err));
    }
    // Taken once at opening; Read's end test and seeks from the end rely on it.
    size_ = static_cast<int64_t>(st.st_size);
}

TFileStream::~TFileStream()
{
    if (file_)
        std::fclose(file_);
}

int64_t TFileStream::Read(void* buffer, int64_t count)
{
    if (count <= 0 || pos_ >= size_)
        return 0;
    if (pos_ != filePos_) {
        if (std::fseek(file_, static_cast<long>(pos_), SEEK_SET) != 0) {
            // No valid position equals -1, so the next Read is forced to seek again.
            filePos_ = -1;
            RaiseStreamReadError();
        }
        filePos_ = pos_;
    }
    size_t n = std::fread(buffer, 1, static_cast<size_t>(count), file_);
    pos_ += static_cast<int64_t>(n);
    filePos_ = n == static_cast<size_t>(count) ? pos_ : -1;  // after a short read, seek again next time
    return static_cast<int64_t>(n);
}

int64_t TFileStream::Write(const void*, int64_t)
{
    RaiseStreamWriteError();
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin)
{
    int64_t base = origin == TSeekOrigin::Begin ? 0 : origin == TSeekOrigin::Current ? pos_ : size_;
    int64_t p = base + offset;
    if (p < 0)
        throw EReadError(u"Stream seek error");
    pos_ = p;
    return pos_;
}

} // namespace zv
